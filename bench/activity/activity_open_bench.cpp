// Opening the activity window on a job, end to end through a server on 127.0.0.1: the
// step and its process read in client mode, the guide's data asked of the server agent
// ("GetUserActivityData"), the window built with its guide, then closed. Beside it, a bare
// round trip: one client-mode read of the step's row through the same server. The figure
// is the ratio: how many round trips' time a user waits for the window.

#include "agents/agent.h"
#include "bench/support/loopback_server.h"
#include "bench/support/ratio_reporter.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "services/query_services.h"
#include "storage/query/zquery_client.h"
#include "workflow/activity/activity_agent.h"
#include "workflow/activity/activity_guide.h"
#include "workflow/activity/activity_window.h"
#include "workflow/workflow_ports.h"
#include "workflow/workflow_tables.h"

#include <benchmark/benchmark.h>

using namespace zentra;

namespace {

struct ActivityServer : bench::LoopbackServer {
    ActivityServer()
    {
        // The client's reads go to the server agent's query services, as a client's do.
        RegisterQueryServices();
        clientApplication->State<ServerAgentLink>().Send = SendToServerAgent;
        QDir().mkpath(dir.filePath(QStringLiteral("RESOURCES/AGENTS")));
        for (const WorkflowTable& table : WorkflowTables())
            execute(QString::fromLatin1(table.definition));
        execute(QStringLiteral("INSERT INTO OV_USER (UNAME, NUNAME) VALUES ('Maria', 'maria')"));
        execute(QStringLiteral("INSERT INTO OV_PROCESS (USER_OWNER, FINISHED, AGENT_NAME, AGENT_ID) VALUES "
                               "('Maria', 0, 'ORDERS_FLOW', '1')"));
        execute(QStringLiteral("INSERT INTO OV_STEP (OV_PROCESS, STEP_DESCR, STEP_CODE, UNAME, STEP_ID, FINISHED, "
                               "PARAMS) VALUES (1, 'Approve order', 'Approve order', 'Maria', 1, 0, 'first')"));
        for (int job = 1; job <= 3; ++job)
            execute(QStringLiteral("INSERT INTO OV_JOB (OV_STEP, JOB_NO, REC_ID, REC_NAME) VALUES (1, %1, %1, "
                                   "'ORDERS')")
                        .arg(job));
    }
    ~ActivityServer() { UnregisterQueryServices(); }
};

ActivityServer& server()
{
    static ActivityServer instance;
    return instance;
}

void BareRoundTrip(benchmark::State& state)
{
    ActivityServer& s = server();
    for (auto _ : state) {
        const QList<ServiceRow> rows =
            ClientRows(s.client, QStringLiteral("SELECT OV_STEP FROM OV_STEP WHERE (OV_STEP = :S)"), {"1"});
        if (rows.size() != 1)
            state.SkipWithError("the step was not read");
    }
}

void OpenActivityWindowOnAJob(benchmark::State& state)
{
    ActivityServer& s = server();
    for (auto _ : state) {
        TActivityWindow* window =
            OpenActivityWindow(s.appl.State<WorkflowPorts>(), s.client, LoadActivityAgent("1", "assignee", s.client),
                               QStringLiteral("UserView"), {QStringLiteral("UserActivities")});
        if (!window || !window->Guide() || window->Agent().GetVar(QStringLiteral("RecCount"), 0) != u"3") {
            state.SkipWithError("the window did not open on the job with its three job rows");
            break;
        }
        window->CloseWindow();
        ui::ProcessReleases();
    }
}

BENCHMARK(BareRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenActivityWindowOnAJob)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunAndPrintRatio(argc, argv, "OpenActivityWindowOnAJob", "BareRoundTrip",
                                   "time of opening the activity window on a job / one bare round trip, over loopback");
}
