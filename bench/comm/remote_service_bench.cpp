// What the HTTP transport adds to one command: a "standard1" request answered by a page of
// 100 query rows, sent through a pooled client to a server on loopback, against the same
// request handed to the receiver in process (decode, execute, encode: everything but the
// network). The ratio is the price of the hop a client-mode instance pays per page.

#include "bench/support/ratio_reporter.h"
#include "comm/command_codec.h"
#include "comm/remote_client.h"
#include "comm/remote_server.h"
#include "comm/remote_service.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace zentra;

namespace {

TCommand pageOfRows()
{
    TCommand reply = NewCommand(0);
    AddCommandString(reply, QStringLiteral("ok"));
    for (int row = 1; row <= 100; ++row) {
        AddCommandString(reply, QString::number(row));
        AddCommandString(reply, QStringLiteral("IT-%1").arg(row * 37 % 10000, 5, 10, QLatin1Char('0')));
        AddCommandString(reply, QStringLiteral("Προϊόν αριθμός %1 σειρά %2").arg(row).arg(row % 7));
        AddCommandString(reply, QString::number(45000 + row * 3));
        AddCommandString(reply, row % 3 ? QStringLiteral("Κεντρική αποθήκη") : QStringLiteral("Θεσσαλονίκη"));
    }
    return reply;
}

QByteArray pageRequest()
{
    TCommand request = NewCommand(0);
    for (const char* p : {"agent_execute", "SERVER_AG", "", "user;host", "ExecuteQuery", "SELECT * FROM ITEM", "100"})
        AddCommandString(request, QString::fromLatin1(p));
    return EncodeCommand(kEncodingStandard1, QStringLiteral("SHOP"), request, 1, 0);
}

struct Receiver {
    Receiver()
    {
        service.SetHandler(
            [page = pageOfRows()](TCommand&, const TRemoteCall&) -> std::optional<TCommand> { return page; });
    }
    TZentraService service;
};

void InProcess(benchmark::State& state)
{
    Receiver receiver;
    const QByteArray request = pageRequest();
    for (auto _ : state) {
        const QByteArray reply = receiver.service.Send(request, {}).reply.Bytes();
        TCommand decoded;
        int replyFlag = 0, queueFlag = 0;
        DecodeCommand(reply, decoded, replyFlag, queueFlag);
        benchmark::DoNotOptimize(decoded.payload.constData());
    }
}

void OverLoopback(benchmark::State& state)
{
    Receiver receiver;
    TROServer server(receiver.service);
    TROServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    server.Setup(options);
    const TRemoteEndpoint endpoint(QStringLiteral("127.0.0.1"), server.Port());
    TROClientPool pool(4);
    const QByteArray request = pageRequest();
    for (auto _ : state) {
        const QByteArray reply = pool.Acquire(endpoint)->Call(endpoint, request, true, 30);
        TCommand decoded;
        int replyFlag = 0, queueFlag = 0;
        DecodeCommand(reply, decoded, replyFlag, queueFlag);
        benchmark::DoNotOptimize(decoded.payload.constData());
    }
}

BENCHMARK(InProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(OverLoopback)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunAndPrintRatio(argc, argv, "OverLoopback", "InProcess",
                                   "page of 100 rows over loopback HTTP / in process");
}
