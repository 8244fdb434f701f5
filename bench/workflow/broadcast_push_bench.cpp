// A broadcast reaching 50 idle clients: an administrator's "broadcast_users" queues a
// pop-up for each of 50 logged-in users on a server on loopback, and each client's next
// idle poll ("get_client_messages", with its own session token) collects it. The clients
// are simulated in one process and poll one after the other at once, so what is measured
// is what the server adds to the poll interval a real client waits (it polls only after
// 4 seconds without input). Printed: the latency from the broadcast to each client's
// collected pop-up (median and worst, in milliseconds and as a share of the 4 seconds),
// and the broadcast with its 50 polls over 50 polls that find nothing.

#include "remote/request_identity.h"
#include "remote/session_tokens.h"
#include "services/query_services.h"

#include "bench/support/loopback_server.h"
#include "bench/support/ratio_reporter.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace zentra;

namespace {

constexpr int kClients = 50;
constexpr double kIdleBeforePollMs = 4000;

struct PushServer : bench::LoopbackServer {
    QStringList logins, tokens;
    QString adminToken;
    PushServer()
    {
        execute(QStringLiteral("CREATE TABLE OV_USER (OV_USER COUNTER PRIMARY KEY, UNAME TEXT(40), NUNAME TEXT(40), "
                               "HOST TEXT(40), USTATUS TEXT(20))"));
        for (int i = 1; i <= kClients; ++i) {
            const QString login = QStringLiteral("user%1").arg(i, 2, 10, QChar(u'0'));
            execute(QStringLiteral("INSERT INTO OV_USER (UNAME, NUNAME, HOST, USTATUS) VALUES ('%1', '%1', "
                                   "'127.0.0.1', 'Logged In')")
                        .arg(login));
            logins << login;
            tokens << remote->Tokens().Issue(
                {QString(), QStringLiteral("DEMO"), login, login, false, false, QString::number(i)});
        }
        adminToken = remote->Tokens().Issue(
            {QString(), QStringLiteral("DEMO"), QStringLiteral("admin"), QStringLiteral("admin"), true, false, "0"});
    }
    QStringList poll(int client)
    {
        remote->SetClientToken(QStringLiteral("DEMO"), tokens[client]);
        return SendToServerAgent(this->client, QStringLiteral("get_client_messages"), {logins[client]});
    }

    // Broadcasts and lets every client poll once; the time from the broadcast to each
    // client's pop-up, in milliseconds, or nothing when one did not get it.
    QList<double> broadcastAndPoll()
    {
        QElapsedTimer clock;
        clock.start();
        remote->SetClientToken(QStringLiteral("DEMO"), adminToken);
        SendToServerAgent(client, QStringLiteral("broadcast_users"), {QString(), QStringLiteral("Closing at 6")});
        QList<double> latencies;
        for (int i = 0; i < kClients; ++i) {
            if (!poll(i).join(u'|').contains(QStringLiteral("Closing at 6")))
                return {};
            latencies << clock.nsecsElapsed() / 1e6;
        }
        return latencies;
    }
};

PushServer& server()
{
    static PushServer instance;
    return instance;
}

void BroadcastTo50(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(server().broadcastAndPoll());
}

void FiftyEmptyPolls(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < kClients; ++i)
            benchmark::DoNotOptimize(server().poll(i));
}

BENCHMARK(BroadcastTo50)->Unit(benchmark::kMillisecond);
BENCHMARK(FiftyEmptyPolls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The first broadcast also opens the connections and prepares the statements.
    server().broadcastAndPoll();
    QList<double> latencies = server().broadcastAndPoll();
    const bool reached = latencies.size() == kClients;
    if (reached) {
        std::sort(latencies.begin(), latencies.end());
        const double median = latencies[kClients / 2], worst = latencies.last();
        std::printf("push latency to %d clients: median %.2f ms, worst %.2f ms (%.3f%% of the %.0f ms idle wait "
                    "before a poll)\n",
                    kClients, median, worst, 100 * worst / kIdleBeforePollMs, kIdleBeforePollMs);
    } else {
        std::printf("the broadcast did not reach every client\n");
    }
    return bench::RunAndPrintRatio(argc, argv, "BroadcastTo50", "FiftyEmptyPolls",
                                   "time of a broadcast collected by 50 clients / 50 polls finding nothing", reached);
}
