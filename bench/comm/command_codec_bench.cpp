// The cost of the "standard1" wire form of a 100-row query reply (encode plus decode)
// against bare NRV2B compression and decompression of the same bytes with the protocol's
// own level and match offsets. The protocol's own work (fields, tables, copies) should
// stay under a tenth of the compressor's. The bare stream must equal the one in the
// protocol's frame, or the figure is not printed. Both sides run single-threaded and are
// timed by the thread's CPU clock; the figure pairs them (pairedRatio), since on a busy
// machine the least times of separate runs differed by more than the protocol's own work.
// The compressor's work memory, which the protocol keeps per thread between calls, is
// kept alike for the bare calls.

#include "bench/support/paired_ratio.h"
#include "bench/support/ratio_reporter.h"
#include "comm/command_codec.h"

#include <benchmark/benchmark.h>
#include <ucl/ucl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

using namespace zentra;

namespace {

const QString kApplication = QStringLiteral("SHOP");

// "ok", the column descriptions, the row count and a page of 100 rows of 8 columns.
TCommand queryReply()
{
    TCommand reply = NewCommand(1);
    AddCommandString(reply, QStringLiteral("ok"));
    const char* columns[][3] = {{"3", "ItemId", "10"},    {"1", "Code", "12"},     {"1", "Name", "40"},
                                {"6", "Price", "12"},     {"6", "Quantity", "10"}, {"9", "Delivered", "10"},
                                {"1", "Warehouse", "20"}, {"16", "Notes", "60"}};
    AddCommandString(reply, QStringLiteral("8"));
    for (const auto& c : columns)
        for (const char* field : c)
            AddCommandString(reply, QString::fromLatin1(field));
    AddCommandString(reply, QStringLiteral("2500"));
    AddCommandString(reply, QStringLiteral("101"));
    AddCommandString(reply, QStringLiteral("200"));
    for (int row = 101; row <= 200; ++row) {
        AddCommandString(reply, QString::number(row));
        AddCommandString(reply, QStringLiteral("IT-%1").arg(row * 37 % 10000, 5, 10, QLatin1Char('0')));
        AddCommandString(reply, QStringLiteral("Προϊόν αριθμός %1 σειρά %2").arg(row).arg(row % 7));
        AddCommandString(reply, QStringLiteral("%1_ds_%2").arg(row * 13 % 997).arg(row % 100, 2, 10, QLatin1Char('0')));
        AddCommandString(reply, QString::number(row % 50));
        AddCommandString(reply, QStringLiteral("%1").arg(45000 + row * 3));
        AddCommandString(reply, row % 3 ? QStringLiteral("Κεντρική αποθήκη") : QStringLiteral("Θεσσαλονίκη"));
        AddCommandString(reply, row % 4 ? QString() : QStringLiteral("Παράδοση με πιστοποιητικό ποιότητας"));
    }
    return reply;
}

void ProtocolStandard1(benchmark::State& state)
{
    TCommand reply = queryReply();
    for (auto _ : state) {
        const TCommunicationData wire = EncodeCommand(kEncodingStandard1, kApplication, reply, 0, 0);
        TCommand decoded;
        int replyFlag = 0, queueFlag = 0;
        DecodeCommand(wire, decoded, replyFlag, queueFlag);
        benchmark::DoNotOptimize(decoded.payload.constData());
    }
}

// The bytes "standard1" hands to the compressor: everything after the plain first 50.
QByteArray compressedPart()
{
    TCommand reply = queryReply();
    const QByteArray standard0 = EncodeCommand(kEncodingStandard0, kApplication, reply, 0, 0);
    return ("standard1" + standard0.mid(9)).mid(50);
}

// The bare compressor with the protocol's settings; returns the compressed size.
ucl_uint bareCompress(const QByteArray& rest, QByteArray& packed)
{
    ucl_compress_config_t config;
    std::memset(&config, 0xff, sizeof config);  // every field -1: the library's default
    config.max_offset = kFrameMaxMatchOffset;
    ucl_uint packedSize = ucl_uint(packed.size());
    ucl_nrv2b_99_compress(reinterpret_cast<const ucl_bytep>(rest.constData()), ucl_uint(rest.size()),
                          reinterpret_cast<ucl_bytep>(packed.data()), &packedSize, nullptr, kFrameCompressionLevel,
                          &config, nullptr);
    return packedSize;
}

QByteArray packedBuffer(const QByteArray& rest)
{
    return QByteArray(rest.size() + rest.size() / 4 + 256, Qt::Uninitialized);
}

void BareNrv2b(benchmark::State& state)
{
    ucl_init();
    // One message through the protocol first: the compressor then keeps its work memory
    // between calls on both sides, as it does in the program.
    TCommand first = queryReply();
    EncodeCommand(kEncodingStandard1, kApplication, first, 0, 0);
    const QByteArray rest = compressedPart();
    const ucl_uint size = ucl_uint(rest.size());
    QByteArray packed = packedBuffer(rest);
    QByteArray unpacked(rest.size(), Qt::Uninitialized);
    for (auto _ : state) {
        const ucl_uint packedSize = bareCompress(rest, packed);
        ucl_uint unpackedSize = size;
        ucl_nrv2b_decompress_safe_8(reinterpret_cast<const ucl_bytep>(packed.constData()), packedSize,
                                    reinterpret_cast<ucl_bytep>(unpacked.data()), &unpackedSize, nullptr);
        benchmark::DoNotOptimize(unpacked.constData());
    }
    state.counters["bytes"] = double(size);
}

// Whether the bare compressor makes the very stream the protocol's frame carries.
bool sameStream()
{
    ucl_init();
    TCommand reply = queryReply();
    const QByteArray wire = EncodeCommand(kEncodingStandard1, kApplication, reply, 0, 0);
    const QByteArray rest = compressedPart();
    QByteArray packed = packedBuffer(rest);
    packed.truncate(bareCompress(rest, packed));
    if (wire.mid(50 + 4) == packed)
        return true;
    std::printf("the bare compressor's stream (%lld bytes) differs from the protocol's frame (%lld bytes): "
                "not compared\n",
                static_cast<long long>(packed.size()), static_cast<long long>(wire.size() - 54));
    return false;
}

// The figure itself, paired (bench/support/paired_ratio.h): the protocol's messages over the
// bare compressions.
double pairedRatio(int rounds, int batch)
{
    TCommand reply = queryReply();
    const QByteArray rest = compressedPart();
    const ucl_uint size = ucl_uint(rest.size());
    QByteArray packed = packedBuffer(rest);
    QByteArray unpacked(rest.size(), Qt::Uninitialized);
    return zentra::bench::PairedMedianRatio(
        rounds, batch,
        [&] {
            const ucl_uint packedSize = bareCompress(rest, packed);
            ucl_uint unpackedSize = size;
            ucl_nrv2b_decompress_safe_8(reinterpret_cast<const ucl_bytep>(packed.constData()), packedSize,
                                        reinterpret_cast<ucl_bytep>(unpacked.data()), &unpackedSize, nullptr);
            benchmark::DoNotOptimize(unpacked.constData());
            return true;
        },
        [&] {
            const TCommunicationData wire = EncodeCommand(kEncodingStandard1, kApplication, reply, 0, 0);
            TCommand decoded;
            int replyFlag = 0, queueFlag = 0;
            DecodeCommand(wire, decoded, replyFlag, queueFlag);
            benchmark::DoNotOptimize(decoded.payload.constData());
            return true;
        });
}

// Each side runs twenty short times, the two sides' runs interleaved in random order, and
// the least CPU time of each is compared: on a busy machine the other work comes and goes,
// and a side whose runs all fell into a busy spell no longer decides the figure.
constexpr int kRepetitions = 20;
BENCHMARK(BareNrv2b)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(false);
BENCHMARK(ProtocolStandard1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(false);

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);  // a later flag of the caller's still wins
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.leastCpuTimes["BareNrv2b"];
    const double protocol = reporter.leastCpuTimes["ProtocolStandard1"];
    if (bare > 0 && protocol > 0 && sameStream()) {
        std::printf("standard1 encode+decode / bare NRV2B (least CPU time of %d runs each): %.3f\n", kRepetitions,
                    protocol / bare);
        constexpr int kRounds = 400, kBatch = 4;
        const double paired = pairedRatio(kRounds, kBatch);
        const double own = paired - 1;
        std::printf("standard1 encode+decode / bare NRV2B (median of %d paired rounds): %.3f\n", kRounds, paired);
        std::printf("protocol's own cost / compressor's: %.3f (aim < 0.100) %s\n", own, own < 0.1 ? "ok" : "OVER");
    }
    benchmark::Shutdown();
    return 0;
}
