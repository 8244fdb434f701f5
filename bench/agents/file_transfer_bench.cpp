// A file of 50 MB sent to the server and fetched back ("SendFile", then "GetFile") by a
// client over loopback, against a bare HTTP upload and download of the same bytes between
// the same library's client and server in the same run. The figure is the throughput of
// the transfer as a share of the bare one (1 = as fast).

#include "bench/support/loopback_server.h"
#include "bench/support/ratio_reporter.h"
#include "services/file_transfer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace zentra;

namespace {

// 50 * 1024 * 1024 is 52,428,800 bytes, a multiple of four, so filling the buffer by 32-bit words
// leaves no byte at its end unset. A new size must keep that.
constexpr qsizetype kBytes = 50 * 1024 * 1024;

struct TransferServer : bench::LoopbackServer {
    TransferServer()
    {
        remote->Host().Service().SetLimits({80 * 1024 * 1024, 256 * 1024});
        QDir().mkpath(dir.filePath(QStringLiteral("RESOURCES/TEMP")));
        bytes = QByteArray(kBytes, Qt::Uninitialized);
        QRandomGenerator generator(11);
        // The fixed seed gives every run the same bytes, 13,107,200 random words. Random data
        // hardly compresses, so neither side can gain by shrinking it.
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        local = dir.filePath(QStringLiteral("local.bin"));
        QFile file(local);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);

        // The bare baseline: the same bytes up and down through plain HTTP on loopback.
        bare.Post("/up", [this](const httplib::Request& request, httplib::Response& response) {
            received = qsizetype(request.body.size());
            response.set_content("ok", "text/plain");
        });
        bare.Get("/down", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(bytes.constData(), size_t(bytes.size()), "application/octet-stream");
        });
        // The port is bound before the thread starts, so barePort is known to the clients.
        // listen_after_bind blocks until stop(), hence the thread of its own.
        barePort = bare.bind_to_any_port("127.0.0.1");
        bareThread = std::thread([this] { bare.listen_after_bind(); });
        // Waiting here keeps the first timed request from racing the server's start.
        while (!bare.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() ends the listening loop, and only then can join() return. The handlers use bytes and
    // received through this, so the thread must be gone before the members are destroyed.
    ~TransferServer()
    {
        bare.stop();
        bareThread.join();
    }

    QByteArray bytes;
    QString local;
    httplib::Server bare;
    int barePort = 0;
    std::thread bareThread;
    qsizetype received = 0;
};

TransferServer& server()
{
    // Built on the first call and shared by both benchmarks, which call server() before their
    // loops, so the setup is not timed.
    static TransferServer instance;
    return instance;
}

void BareHttp(benchmark::State& state)
{
    TransferServer& s = server();
    for (auto _ : state) {
        // A new client each round, so the cost of connecting is part of the bare time.
        httplib::Client client("127.0.0.1", s.barePort);
        client.set_read_timeout(120, 0);
        client.set_write_timeout(120, 0);
        const auto up = client.Post("/up", s.bytes.constData(), size_t(s.bytes.size()), "application/octet-stream");
        const auto down = client.Get("/down");
        // The results are tested before down->body is read, since a failed request has no response
        // to look into.
        if (!up || !down || s.received != kBytes || qsizetype(down->body.size()) != kBytes)
            state.SkipWithError("the bare transfer failed");
    }
    // Each round moves the file twice, up and down: three rounds count 3 * 2 * 52,428,800 =
    // 314,572,800 bytes.
    state.SetBytesProcessed(state.iterations() * 2 * kBytes);
}

void SendAndGetFile(benchmark::State& state)
{
    TransferServer& s = server();
    const QString back = s.dir.filePath(QStringLiteral("back.bin"));
    for (auto _ : state) {
        // An exception is turned into a benchmark error here, so it does not end the program and
        // the results of the other benchmark are still reported.
        try {
            SendFileToServer(s.client, QStringLiteral("Temp"), s.local, QStringLiteral("large.bin"));
            if (!GetFileFromServer(s.client, QStringLiteral("Temp"), QStringLiteral("large.bin"), back))
                state.SkipWithError("GetFile failed");
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
    state.SetBytesProcessed(state.iterations() * 2 * kBytes);
}

BENCHMARK(BareHttp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SendAndGetFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double transfer = reporter.times["SendAndGetFile"];
    const double bare = reporter.times["BareHttp"];
    // Both sides move the same bytes, so the share of throughput is the inverse of the times: 100
    // ms bare and 125 ms for the transfer give 0.80. A time of zero prints nothing and never
    // becomes a divisor.
    if (transfer > 0 && bare > 0)
        std::printf("throughput of SendFile + GetFile of 50 MB over loopback / bare HTTP of the same bytes "
                    "(aim >= 0.5): %.2f\n",
                    bare / transfer);
    benchmark::Shutdown();
    return 0;
}
