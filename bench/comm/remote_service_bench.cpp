// What the HTTP transport adds to one command: a "standard1" request answered by a page of
// 100 query rows, sent through a pooled client to a server on loopback, against the same
// request handed to the receiver in process (decode, execute, encode: everything but the
// network). Printed as pages per second over loopback over pages per second in process
// (a rate, as the other over-loopback figures), once both sides are seen to decode the
// same page: what a client-mode instance keeps of the in-process rate.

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

// The receiver behind a server listening on loopback, and the endpoint a client calls.
struct LoopbackReceiver {
    Receiver receiver;
    TROServer server{receiver.service};
    TRemoteEndpoint endpoint;
    LoopbackReceiver()
    {
        TROServerOptions options;
        options.listenAddress = QStringLiteral("127.0.0.1");
        server.Setup(options);
        endpoint = TRemoteEndpoint(QStringLiteral("127.0.0.1"), server.Port());
    }
};

void OverLoopback(benchmark::State& state)
{
    LoopbackReceiver loopback;
    TROClientPool pool(4);
    const QByteArray request = pageRequest();
    for (auto _ : state) {
        const QByteArray reply = pool.Acquire(loopback.endpoint)->Call(loopback.endpoint, request, true, 30);
        TCommand decoded;
        int replyFlag = 0, queueFlag = 0;
        DecodeCommand(reply, decoded, replyFlag, queueFlag);
        benchmark::DoNotOptimize(decoded.payload.constData());
    }
}

// One page each way outside the timing, for the check in main().
TCommand decodeReply(const QByteArray& reply)
{
    TCommand decoded;
    int replyFlag = 0, queueFlag = 0;
    DecodeCommand(reply, decoded, replyFlag, queueFlag);
    return decoded;
}

// The same rows: every parameter after the message number alike.
bool samePage(const TCommand& decoded, const TCommand& expected)
{
    if (decoded.count != expected.count)
        return false;
    for (qint32 i = 2; i <= expected.count; ++i)
        if (GetCommandBytes(decoded, i) != GetCommandBytes(expected, i))
            return false;
    return true;
}

TCommand decodedInProcess()
{
    Receiver receiver;
    return decodeReply(receiver.service.Send(pageRequest(), {}).reply.Bytes());
}

TCommand decodedOverLoopback()
{
    LoopbackReceiver loopback;
    TROClientPool pool(1);
    return decodeReply(pool.Acquire(loopback.endpoint)->Call(loopback.endpoint, pageRequest(), true, 30));
}

BENCHMARK(InProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(OverLoopback)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The page both sides decode must be the one the receiver answers.
    const TCommand expected = pageOfRows();
    const bool same = samePage(decodedInProcess(), expected) && samePage(decodedOverLoopback(), expected);
    if (!same)
        std::printf("not compared: a side decoded another page than the receiver's\n");
    return bench::RunAndPrintRatio(argc, argv, "InProcess", "OverLoopback",
                                   "pages of 100 rows per second over loopback HTTP / in process", same);
}
