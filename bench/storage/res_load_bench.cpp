// Loading a form file through TRes and the reading pattern (typed primitives, handlers,
// unknown items skipped) as a ratio to a bare walk over the same bytes with no stream
// object, both measured in the same run. The walk reads what the loader reads and skips
// what it skips (the unknown record, the nested label); the ratio is printed only when
// both sum the same values.

#include "bench/support/ratio_reporter.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <benchmark/benchmark.h>

#include <QtEndian>

#include <cstdio>

using namespace zentra;

namespace {

// A form with `fields` data-entry fields of seven records each, one unknown record per
// field and a nested label in every tenth.
QByteArray formFile(int fields)
{
    TRes res;
    res.WriteVersionByte(4);
    res.WriteKindWord(10000);
    res.WriteString(1, QStringLiteral("ORDERS"));
    for (int i = 0; i < fields; ++i) {
        res.WriteKindWord(10003);
        res.WriteString(1, QStringLiteral("FIELD%1").arg(i));
        for (quint16 tag = 2; tag <= 5; ++tag)
            res.WriteInt(tag, i * tag);
        res.WriteLongint(6, 0x00FFFFFF);
        res.WriteByte(7, 1);
        res.WriteString(99, QStringLiteral("unknown to the loader"));
        if (i % 10 == 0) {
            res.WriteKindWord(10017);
            res.WriteString(1, QStringLiteral("Label"));
            res.WriteEndTag();
        }
        res.WriteEndTag();
    }
    res.WriteEndTag();
    return res.Memory();
}

constexpr int kFields = 1000;
constexpr quint16 kFieldKind = 10003;

// The baseline: the same walk with raw pointer reads, texts decoded likewise. Inside an
// object other than a field (the label) everything is skipped, as the loader skips it.
qint64 bareWalk(const QByteArray& file)
{
    const uchar* p = reinterpret_cast<const uchar*>(file.constData()) + 3;  // version byte, kind word
    const uchar* end = reinterpret_cast<const uchar*>(file.constData()) + file.size();
    qint64 sum = 0;
    int depth = 1, skippedFrom = 0;  // the depth of the object being skipped, 0 for none
    while (depth > 0 && p + 2 <= end) {
        const quint16 tag = qFromLittleEndian<quint16>(p);
        p += 2;
        if (tag == 0) {
            if (depth-- == skippedFrom)
                skippedFrom = 0;
            continue;
        }
        if (tag >= 10000) {
            ++depth;
            if (skippedFrom == 0 && tag != kFieldKind)
                skippedFrom = depth;
            continue;
        }
        const quint32 size = qFromLittleEndian<quint32>(p);
        p += 4;
        if (skippedFrom == 0) {
            if (tag == 1)
                sum += QString::fromLatin1(reinterpret_cast<const char*>(p) + 1, qMin<int>(p[0], int(size) - 1)).size();
            else if (tag >= 2 && tag <= 6)
                sum += qFromLittleEndian<qint32>(p);
            else if (tag == 7)
                sum += p[0];
        }
        p += size;
    }
    return sum;
}

qint64 loadThroughTRes(const QByteArray& file)
{
    TRes res(file);
    qint64 sum = 0;
    res.ReadVersionByte();
    res.ReadKindWord();
    ResItemHandlers handlers;
    handlers.record = [&](quint16 tag, qint32 size) {
        switch (tag) {
        case 1: sum += res.ReadString(size).size(); return true;
        case 2:
        case 3:
        case 4:
        case 5: sum += res.ReadInt(); return true;
        case 6: sum += res.ReadLongint(); return true;
        case 7: sum += res.ReadByte(); return true;
        default: return false;
        }
    };
    handlers.object = [&](quint16 kind) {
        if (kind != 10003)
            return false;
        ReadResObject(res, handlers);
        return true;
    };
    ReadResObject(res, handlers);
    return sum;
}

const QByteArray& form()
{
    static const QByteArray file = formFile(kFields);
    return file;
}

void BM_LoadThroughTRes(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(loadThroughTRes(form()));
    state.SetBytesProcessed(state.iterations() * form().size());
}

void BM_BareWalk(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareWalk(form()));
    state.SetBytesProcessed(state.iterations() * form().size());
}

// Each side's least CPU time of five runs: a walk of a few tens of microseconds is easily
// disturbed on a busy machine.
BENCHMARK(BM_LoadThroughTRes)->Repetitions(5);
BENCHMARK(BM_BareWalk)->Repetitions(5);

}  // namespace

int main(int argc, char** argv)
{
    const qint64 loaded = loadThroughTRes(form()), walked = bareWalk(form());
    if (loaded != walked)
        std::printf("not compared: the loader summed %lld, the bare walk %lld\n", static_cast<long long>(loaded),
                    static_cast<long long>(walked));
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double tres = reporter.leastCpuTimes["BM_LoadThroughTRes"], bare = reporter.leastCpuTimes["BM_BareWalk"];
    if (loaded == walked && tres > 0 && bare > 0)
        std::printf("form file of 1,000 fields loaded through TRes / bare walk of the same bytes (least CPU "
                    "time): %.2f\n",
                    tres / bare);
    benchmark::Shutdown();
    return 0;
}
