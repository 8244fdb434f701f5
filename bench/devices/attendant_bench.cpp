// The call attendant's step from a key press to the next node's prompts, on a SQLite file
// laid out as the demo's node tree: the digit's log lines, the step row, the key query
// and the five-way UNION of the prompts. Printed: the step's time over one bare SELECT of
// the same rows (the two nodes and their prompts) through SQLite in the same run, and the
// step's own time (aim under 10 ms).

#include "bench/support/ratio_reporter.h"
#include "bench/support/sqlite_baseline.h"
#include "core/context/zthread.h"
#include "devices/simulated_telephony.h"
#include "devices/tapi_engine.h"
#include "platform/db/connection.h"
#include "script/object_registry.h"
#include "storage/sql/db_connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

namespace zentra::devices {
namespace {

// Builds a working call attendant in a temporary folder and times it against plain SQLite reads.
// The constructor fills the database, writes the line setup, starts the engine and offers one
// call, so the setup is done before any timed loop. KeyToNextPrompt presses keys on that call,
// while BareSelect prepares its statement on the same connection, so both read the same file. The
// engine is declared after the session, provider and registry it is given, and so is destroyed
// before them.
struct Line {
    QTemporaryDir dir;
    TZThread session;
    SimulatedTelephony provider{SimulatedTelephony::DefaultDevices(1)};
    ObjectRegistry objects;
    std::unique_ptr<TZHBTAPI> engine;
    TelephonyCall* call = nullptr;

    Line()
    {
        session.Connection = std::make_unique<db::Connection>();
        db::Connection& db = *session.Connection;
        db.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("calls.mdb"));
        db.open();
        session.SqlFlavour = db::sqlFlavourOf(db.provider());
        // CODE has to stay the second column, because BareSelect selects ORVO_OPER_TREE.* and
        // tests column index 1.
        QStringList tree = {"ORVO_OPER_TREE INTEGER PRIMARY KEY", "CODE TEXT"};
        for (int n = 1; n <= 5; ++n)
            tree << QStringLiteral("WAV%1 INTEGER").arg(n);
        for (int n = 1; n <= 10; ++n)
            tree << QStringLiteral("KEY%1 TEXT").arg(n) << QStringLiteral("CODE%1 TEXT").arg(n);
        for (const char* c : {"PR_BEFORE_WAVOUT", "PR_AFTER_WAVOUT", "PR_AFTER_KEY", "PR_AFTER_TIMEOUT", "DEFAULT_NODE",
                              "MAX_NODE_REPEAT", "EXAUST_NODE", "PR_AFTER_EXAUST", "RESPONSE_TIME", "WAVEIN_FLAG"})
            tree << QString::fromLatin1(c) + " TEXT";
        exec("CREATE TABLE ORVO_OPER_TREE (" + tree.join(", ") + ")");
        // Lets a lookup by CODE go straight to its node instead of scanning the 199 rows inserted
        // below.
        exec("CREATE INDEX CODE ON ORVO_OPER_TREE (CODE)");
        exec("CREATE TABLE WAV (WAV INTEGER PRIMARY KEY, FNAME TEXT)");
        exec("CREATE TABLE AUTOATT_REC (AUTOATT_REC INTEGER PRIMARY KEY, NNOW TEXT, DDATE TEXT, TTIME TEXT, "
             "LINE_ID TEXT, TELNUM TEXT)");
        exec("CREATE TABLE AUTOATT_REC_STEP (AUTOATT_REC_STEP INTEGER PRIMARY KEY, AUTOATT_REC TEXT, NODE1 TEXT, "
             "KEY1 TEXT, WAVF TEXT)");
        exec("INSERT INTO WAV VALUES (1, 'welcome.wav')");
        exec("INSERT INTO WAV VALUES (2, 'sales.wav')");
        exec("INSERT INTO WAV VALUES (3, 'menu.wav')");
        // ROOT has two prompts, waves 1 and 3, which the play list check in KeyToNextPrompt relies
        // on. No node here has the code HELP, so the benchmark leaves key 1 alone.
        exec("INSERT INTO ORVO_OPER_TREE (ORVO_OPER_TREE, CODE, WAV1, WAV2, KEY1, CODE1, KEY2, CODE2, RESPONSE_TIME) "
             "VALUES (1, 'ROOT', 1, 3, '1', 'HELP', '2', 'SALES', '30')");
        exec("INSERT INTO ORVO_OPER_TREE (ORVO_OPER_TREE, CODE, WAV1, WAV2, KEY1, CODE1) "
             "VALUES (2, 'SALES', 2, 3, '0', 'ROOT')");
        // Some more nodes, as a real tree has.
        for (int n = 3; n < 200; ++n)
            exec(
                QStringLiteral("INSERT INTO ORVO_OPER_TREE (ORVO_OPER_TREE, CODE, WAV1) VALUES (%1, 'N%1', 3)").arg(n));
        QFile setup(dir.filePath("LINES_TREE_SETUP.INI"));
        setup.open(QIODevice::WriteOnly);
        setup.write("[VALUES]\nLINE1=0\nCODE1=ROOT\nNUMBER1=210\n");
        // Closing flushes the buffered text to disk before the engine is given this folder.
        setup.close();
        TelephonyHost host;
        host.resourcesFolder = dir.path();
        host.logFolder = dir.filePath("LOG");
        host.session = &session;
        // A fixed text keeps reading and formatting the clock out of the measured step.
        host.now = [] { return QStringLiteral("14/12/2026 10:00:00"); };
        engine = std::make_unique<TZHBTAPI>(provider, objects, std::move(host));
        engine->LoadLines("AutoAttendant");
        engine->StartLines();
        // A call can only be offered once the lines are loaded and started. Pending events are
        // then run so that the call is answered before the first key press.
        call = provider.Offer(0, "2101234567");
        QCoreApplication::processEvents();  // the answer
    }
    // Runs setup SQL directly on the SQLite handle. A failing statement is reported on stderr and
    // the setup goes on; the message belongs to SQLite and must be released with sqlite3_free.
    void exec(const QString& sql)
    {
        char* error = nullptr;
        sqlite3_exec(bench::RawHandle(*session.Connection), sql.toUtf8().constData(), nullptr, nullptr, &error);
        if (error) {
            std::fprintf(stderr, "%s\n", error);
            sqlite3_free(error);
        }
    }
};

Line& line()
{
    // Built on first use, inside a benchmark, when main has already created the application object
    // that processEvents needs. Both benchmarks then share it.
    static Line l;
    return l;
}

// Key 2 at the root leads to sales; key 0 there leads back: two steps per iteration.
void KeyToNextPrompt(benchmark::State& state)
{
    Line& l = line();
    for (auto _ : state) {
        l.provider.PressKey(*l.call, u'2');
        l.provider.PressKey(*l.call, u'0');
    }
    if (l.engine->CurrentNodes[0] != QLatin1String("ROOT") || l.engine->WaveOuts[0]->PlayList.size() != 2)
        state.SkipWithError("the attendant did not walk the tree");
}

// The rows the two steps read, twice, selected bare.
void BareSelect(benchmark::State& state)
{
    sqlite3* db = bench::RawHandle(*line().session.Connection);
    sqlite3_stmt* statement = nullptr;
    // Prepared once outside the loop, so SQL compilation is not timed. One pass yields four rows:
    // ROOT with waves 1 and 3, SALES with waves 2 and 3.
    sqlite3_prepare_v2(db,
                       "SELECT ORVO_OPER_TREE.*, WAV.FNAME FROM ORVO_OPER_TREE, WAV WHERE ORVO_OPER_TREE.CODE IN "
                       "('ROOT', 'SALES') AND WAV.WAV IN (ORVO_OPER_TREE.WAV1, ORVO_OPER_TREE.WAV2)",
                       -1, &statement, nullptr);
    for (auto _ : state) {
        for (int twice = 0; twice < 2; ++twice) {
            // Rewinds the statement so that the next pass runs the whole query again.
            sqlite3_reset(statement);
            int rows = 0;
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows += sqlite3_column_bytes(statement, 1) > 0;
            // Keeps the compiler from dropping the count, and with it the column reads.
            benchmark::DoNotOptimize(rows);
        }
    }
    sqlite3_finalize(statement);
}

// The unit matters: main divides by 1000 to print milliseconds, so these times must be in
// microseconds.
BENCHMARK(KeyToNextPrompt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareSelect)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zentra::devices

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    zentra::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // An iteration holds two key presses or two passes of the query, so half of it is one step.
    // For example, 300 microseconds per iteration gives 150 per step, printed as 0.150 ms.
    const double step = reporter.times["KeyToNextPrompt"] / 2, bare = reporter.times["BareSelect"] / 2;
    // Nothing is printed unless both sides have a time, which also rules out a division by zero.
    if (step > 0 && bare > 0) {
        std::printf("attendant step over a bare SELECT of its rows: %.2f\n", step / bare);
        std::printf("attendant step, key to next prompt: %.3f ms (aim under 10 ms)\n", step / 1000.0);
    }
    benchmark::Shutdown();
    return 0;
}
