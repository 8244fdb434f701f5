// Loading a form file through TRes and the reading pattern (typed primitives, handlers,
// unknown items skipped) as a ratio to a bare walk over the same bytes with no stream
// object, both measured in the same run.

#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <benchmark/benchmark.h>

#include <QtEndian>

#include <chrono>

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

// The baseline: the same walk with raw pointer reads, texts decoded likewise.
qint64 bareWalk(const QByteArray& file)
{
    const uchar* p = reinterpret_cast<const uchar*>(file.constData()) + 3;
    const uchar* end = reinterpret_cast<const uchar*>(file.constData()) + file.size();
    qint64 sum = 0;
    int depth = 1;
    while (depth > 0 && p + 2 <= end) {
        const quint16 tag = qFromLittleEndian<quint16>(p);
        p += 2;
        if (tag == 0) {
            --depth;
        } else if (tag >= 10000) {
            ++depth;
        } else {
            const quint32 size = qFromLittleEndian<quint32>(p);
            p += 4;
            if (tag == 1)
                sum += QString::fromLatin1(reinterpret_cast<const char*>(p) + 1, p[0]).size();
            else if (size == 4)
                sum += qFromLittleEndian<qint32>(p);
            else
                sum += p[0];
            p += size;
        }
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

void BM_LoadForm(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QByteArray file = formFile(int(state.range(0)));
    Clock::duration bare{}, tres{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(bareWalk(file));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(loadThroughTRes(file));
        const auto t2 = Clock::now();
        bare += t1 - t0;
        tres += t2 - t1;
    }
    state.counters["ratio_to_bare_walk"] = double(tres.count()) / double(bare.count());
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_LoadForm)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
