// Requests per second of the web pages over loopback with keep-alive: the main menu page
// and a form page (20 rows read from SQLite through the form file), each as a ratio to a
// minimal static reply served by the same daemon over the same connection loop in the
// same run. The ratios are the pages' own cost on top of the daemon's.

#include "application/appl.h"
#include "bench/support/ratio_reporter.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/form_builder.h"
#include "forms/form_runtime.h"
#include "platform/db/connection.h"
#include "script/engine.h"
#include "script/host.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_ddl.h"
#include "tests/comm/http_raw_client.h"
#include "tests/storage/schema_fixture.h"
#include "web/web_page_service.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace zentra {
namespace {

// An application hosted here with 200 customers, its browse form, a menu of one item and
// the daemon serving its pages beside a static reply.
struct PagesWorld {
    // The steps build on each other: the application and its server context, then the schema, the
    // pool and its session, the table filled through that session, then the form file, the page
    // service and last the daemon. The daemon starts only when everything its handler reaches is
    // in place.
    PagesWorld()
    {
        server = appl.AddServer(QStringLiteral("DEMO"));
        server->Local = true;
        server->HostedHere = true;
        server->ResourceFolder = dir.path();
        server->DbConnection =
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.filePath(QStringLiteral("data.mdb"));
        server->ServerContext = std::make_unique<TZThread>();
        appl.MainContext = server->ServerContext.get();
        schema = std::make_shared<TRdb>();
        const QList<test::TableSpec> tables = {{"CUSTOMER",
                                                "CUST_ID",
                                                {{"CUST_ID", 14}, {"NAME", 1, 40}, {"CITY", 1, 30}},
                                                {{"CUSTOMER_KEY", "CUST_ID"}}}};
        test::BuildSchema(*schema, tables);
        server->Schema = schema;
        pool = std::make_unique<TSessionPool>(appl);
        // run() works on this session, so no SQL can go through it before this line.
        main = pool->AcquireSessionContext(QStringLiteral("DEMO"), QStringLiteral("exe"), server->ServerContext.get());
        TSTable* table = schema->FindTable(QStringLiteral("CUSTOMER"));
        // The table is created from the same schema object the server holds, so the columns in the
        // database and those the schema describes come from one definition.
        run(ddl::CreateTableLines(main->SqlFlavour, *table, table->keyField->name));
        // The names run from Customer 0 to Customer 199; the insert leaves CUST_ID out.
        for (int i = 0; i < 200; ++i)
            run({QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY) VALUES ('Customer %1', 'Αθήνα')").arg(i)});

        engine = std::make_unique<ScriptEngine>(&host);
        forms = std::make_unique<FormRuntime>(appl, *engine);
        FormSpec form;
        form.Title = QStringLiteral("Customers");
        FormGroupSpec group;
        group.Table = QStringLiteral("CUSTOMER");
        group.Key = QStringLiteral("CUST_ID");
        group.Mode = TTask::ptBrowse;
        group.Fields = {{QStringLiteral("NAME"), {}, {}, QStringLiteral("Name"), -1, 100, 10, 200, 21, 90, 0},
                        {QStringLiteral("CITY"), {}, {}, QStringLiteral("City"), -1, 100, 40, 200, 21, 90, 1}};
        form.Groups.push_back(group);
        // Written into the folder set as ResourceFolder, under the file name that the menu items'
        // call passes to OpenFormTop.
        WriteFormFile(*forms, form, dir.filePath(QStringLiteral("CUSTOMER_B.FM")));

        // The service gets raw pointers: the pool, engine and form runtime stay owned by this
        // struct and are declared before pages, so they are destroyed after it.
        TWebPageServices services;
        services.sessions = pool.get();
        services.engine = engine.get();
        services.forms = forms.get();
        services.mainApplication = QStringLiteral("DEMO");
        services.allowedHosts = {QStringLiteral("bench")};  // the Host its requests name
        services.menu = [](TZThread&) {
            std::vector<TWebMenuItem> menu;
            for (int i = 1; i <= 30; ++i)
                menu.push_back({i,
                                QStringLiteral("Item %1").arg(i),
                                QStringLiteral("call OpenFormTop(\"ptBrowse\",\"CUSTOMER_B.FM\",\"WORK.CUSTOMER\")"),
                                {}});
            return menu;
        };
        pages = std::make_unique<TWebPages>(services);
        THttpDaemonOptions options;
        // Port 0 lets the system pick a free port; Serve asks the daemon for the one it got.
        options.port = 0;
        // The handler captures this, so the struct must stay where it is while the daemon runs.
        daemon.Start(options, [this](const THttpRequest& request, const std::string& peer) {
            // Only this exact target gets the fixed reply; every other one goes to the page
            // service.
            if (request.target == "/static") {
                THttpReply reply;
                reply.headers.push_back("Content-type: Text/Html");
                reply.body = "<html></html>\r\n";
                return reply;
            }
            return pages->Handle(request, peer);
        });
    }
    // The daemon stops first, so that no request is using the pages while the rest goes; the
    // session goes back while its pool still exists, as members are destroyed only after this
    // body.
    ~PagesWorld()
    {
        daemon.Stop();
        pool->ReleaseSessionContext(main);
    }
    void run(const QStringList& sql)
    {
        TZQuery query(main);
        query.SQL = sql;
        query.Execute();
    }

    // Declared first and so destroyed last: the database and form files stay on disk until the
    // members using them are gone.
    QTemporaryDir dir;
    TDAppl appl;
    TZServer* server = nullptr;
    std::shared_ptr<TRdb> schema;
    std::unique_ptr<TSessionPool> pool;
    TZThread* main = nullptr;
    ScriptHost host;
    std::unique_ptr<ScriptEngine> engine;
    std::unique_ptr<FormRuntime> forms;
    std::unique_ptr<TWebPages> pages;
    THttpDaemon daemon;
};

PagesWorld& World()
{
    // Built at the first call and shared by all three benchmarks. Serve makes that call before its
    // timed loop, so filling the table is in no figure.
    static PagesWorld world;
    return world;
}

void Serve(benchmark::State& state, const std::string& target)
{
    // One connection for the whole loop, so connecting is not timed.
    test::RawHttpClient client(World().daemon.Port());
    // HTTP/1.1 keeps a connection open unless told otherwise, so no Connection header is needed.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: bench\r\n\r\n";
    for (auto _ : state) {
        client.Send(request);
        const std::string reply = client.ReadReply();
        // rfind from position 0 can match only at the start, which makes this a prefix test. The
        // line must end right after 200: a status line with a reason phrase would fail.
        if (reply.rfind("HTTP/1.1 200\r\n", 0) != 0) {
            state.SkipWithError("no page");
            break;
        }
        benchmark::DoNotOptimize(reply.size());
    }
    // One item per iteration makes the items per second the requests per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_StaticReply(benchmark::State& state)
{
    Serve(state, "/static");
}
void BM_MainMenuPage(benchmark::State& state)
{
    Serve(state, "/DEMO/MAINMENU");
}
void BM_FormPage(benchmark::State& state)
{
    Serve(state, "/DEMO/MAINMENUITEM/1");
}
// Wall time is used because this thread mostly waits for replies, and its own CPU time would leave
// that out.
BENCHMARK(BM_StaticReply)->UseRealTime();
BENCHMARK(BM_MainMenuPage)->UseRealTime();
BENCHMARK(BM_FormPage)->UseRealTime();

}  // namespace
}  // namespace zentra

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    zentra::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.times["BM_StaticReply"];
    // Without a time for the static reply there is nothing to divide by, and no ratio is printed.
    // The ratios are of times, so lower is better: 60 against 20 prints 3.00.
    if (bare > 0) {
        std::printf("main menu page over static reply: %.2f\n", reporter.times["BM_MainMenuPage"] / bare);
        std::printf("form page over static reply: %.2f\n", reporter.times["BM_FormPage"] / bare);
    }
    benchmark::Shutdown();
    return 0;
}
