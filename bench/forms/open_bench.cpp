// Opening a form of 100 fields and two data groups over a table of 10,000 rows (reading
// the form file, compiling its code, opening its data, its first display) and closing it,
// against reading the same rows through a bare query, in the same run: the figure is the
// form's time over the query's.

#include "application/appl.h"
#include "bench/support/bare_rows.h"
#include "bench/support/ratio_reporter.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/form_builder.h"
#include "forms/form_runtime.h"
#include "platform/ui/forms.h"
#include "script/engine.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_build.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace zentra {
namespace {

// The fixture sets up an application with one local server, its schema and database, a pooled
// session, and a script engine with the form runtime on top, then writes the form file that the
// runtime will open. This happens once, on the first call of fixture(), before the timed loop of
// whichever benchmark runs first. The baseline reads the table through the pooled session; the
// form is opened under the application's main context. Each iteration of the form benchmark opens
// the form, checks what it shows and closes it again, so both opening and closing are timed.
constexpr int kRows = 10'000;
// Two groups of 10 lines with 5 columns each give the 100 fields that BM_OpenForm expects;
// changing this or kColumns means changing that check.
constexpr int kLines = 10;
// Feeds both the schema and the form's fields, but the CREATE TABLE and INSERT statements spell
// the columns out by hand and must be kept in step. CODE has to stay first, as BM_OpenForm expects
// C1 in the first field.
const char* const kColumns[] = {"CODE", "NAME", "CITY", "PHONE", "EMAIL"};

struct Fixture {
    QTemporaryDir dir;
    TDAppl appl;
    TZServer* server = nullptr;
    std::unique_ptr<TSessionPool> pool;
    TZThread* session = nullptr;
    // The engine is given the address of host and the runtime a reference to the engine, so they
    // are declared in this order and destroyed in the reverse one.
    ScriptHost host;
    std::unique_ptr<ScriptEngine> engine;
    std::unique_ptr<FormRuntime> runtime;

    Fixture()
    {
        server = appl.AddServer(QStringLiteral("bench"));
        server->Local = true;
        server->ResourceFolder = dir.path();
        server->DbConnection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("bench.mdb");
        server->ServerContext = std::make_unique<TZThread>();
        // A plain pointer to the context that the server owns; replacing ServerContext later would
        // leave MainContext dangling.
        appl.MainContext = server->ServerContext.get();
        server->Schema = std::make_shared<TRdb>();
        QStringList report;
        TSchemaBuilder builder(*server->Schema, report, [](const QString&) {});
        builder.BeginTable({QStringLiteral("CUSTOMER"), QStringLiteral("Customers"), QStringLiteral("CUST_ID")},
                           SysList::Zen);
        TSysFieldRow key;
        key.fldname = QStringLiteral("CUST_ID");
        key.dtype = 3;
        builder.AddField(key);
        for (const char* name : kColumns) {
            TSysFieldRow field;
            field.fldname = QString::fromLatin1(name);
            field.dtype = 1;
            field.len = 40;
            builder.AddField(field);
        }
        builder.AddIndex(
            {QStringLiteral("CUSTOMER_KEY"), QString(), QStringLiteral("CUST_ID"), QStringLiteral("Asc;Un")});
        builder.EndTable();
        builder.Finish();
        server->Schema->ResolveKeys(QStringList());
        pool = std::make_unique<TSessionPool>(appl);
        session =
            pool->AcquireSessionContext(QStringLiteral("BENCH"), QStringLiteral("exe"), server->ServerContext.get());
        run(QStringLiteral("CREATE TABLE CUSTOMER (CUST_ID INTEGER PRIMARY KEY, CODE TEXT(40), NAME TEXT(40), "
                           "CITY TEXT(40), PHONE TEXT(40), EMAIL TEXT(40))"));
        // The recursion counts from 1 to kRows, so row 1 has CODE 'C1' and NAME 'Customer 1'.
        // CITY, PHONE and EMAIL are the same in every row.
        run(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                           "INSERT INTO CUSTOMER SELECT I, 'C' || I, 'Customer ' || I, 'City', '210', 'a@b' FROM N")
                .arg(kRows));
        engine = std::make_unique<ScriptEngine>(&host);
        runtime = std::make_unique<FormRuntime>(appl, *engine);
        // Comes last because writing the file needs the runtime made just above.
        writeForm();
    }
    // The body runs before any member is destroyed, so the runtime is gone before the session is
    // given back, and the pool still exists to take it.
    ~Fixture()
    {
        runtime.reset();
        pool->ReleaseSessionContext(session);
    }

    void run(const QString& sql)
    {
        TZQuery statement(session);
        statement.SQL = QStringList{sql};
        statement.Execute();
    }

    // Two browse groups of the table, each with five fields on ten record lines, and a
    // few event procedures.
    void writeForm()
    {
        FormSpec spec;
        spec.Title = QStringLiteral("Customers");
        spec.Code = {"lib"};
        // Each event adds three lines, a proc header, one assignment and an end, so with the first
        // line the form's code has 1 + 4 * 3 = 13 lines.
        for (const char* event : {"Form_Start(ref)", "Rep_Start()", "Form_Prepared()", "Form_Close()"})
            spec.Code << QStringLiteral("proc ") + QString::fromLatin1(event) << QStringLiteral("  x = 1 + 2")
                      << QStringLiteral("end");
        for (int g = 0; g < 2; ++g) {
            FormGroupSpec group;
            group.Table = QStringLiteral("CUSTOMER");
            group.Key = QStringLiteral("CUST_ID");
            group.Mode = TTask::ptBrowse;
            // The groups stand at 0 and 320, each 310 high, which leaves a gap of 10 between them.
            group.Top = g * 320;
            group.Height = 310;
            for (int line = 0; line < kLines; ++line) {
                int left = 10;
                for (const char* column : kColumns) {
                    FormFieldSpec field;
                    field.Field = QString::fromLatin1(column);
                    field.Line = line;
                    field.Left = left;
                    // The lines run from 10 to 10 + 9 * 28 = 262, inside the group's height of
                    // 310.
                    field.Top = 10 + line * 28;
                    field.Width = 100;
                    field.PromptWidth = 0;
                    // Five fields 100 wide start at 10, 120, 230, 340 and 450, so neighbours are
                    // 10 apart.
                    left += 110;
                    group.Fields.push_back(field);
                }
            }
            spec.Groups.push_back(group);
        }
        // Written to the folder that is also the server's ResourceFolder, under the same name
        // BM_OpenForm passes without a path.
        WriteFormFile(*runtime, spec, dir.filePath("CUSTOMER_B.FM"));
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_BareQuery(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        TZQuery rows(f.session);
        rows.SQL = QStringList{QStringLiteral("SELECT * FROM CUSTOMER")};
        rows.Activate(true);
        // The walk's result is held against kRows, so a short read cannot pass as a quick
        // baseline.
        if (bench::WalkNames(rows) != kRows)
            state.SkipWithError("the bare query did not see every row");
    }
}
BENCHMARK(BM_BareQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_OpenForm(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        FormOpenRequest request;
        request.Session = f.appl.MainContext;
        // The arguments go by position; the second must be the name writeForm() gave the file.
        request.Arguments = {QStringLiteral("ptBrowse"), QStringLiteral("CUSTOMER_B.FM"),
                             QStringLiteral("WORK.CUSTOMER"), QString(), QString()};
        TDForm* form = f.runtime->OpenForm(request);
        // The loop has to be left here, since the lines below dereference the form.
        if (!form) {
            state.SkipWithError("the form did not open");
            break;
        }
        const std::vector<TEdit1*> fields = form->DataFields();
        // The size is tested first, so front() is not reached on an empty list. C1 is the CODE of
        // customer 1, shown by the first field of the first line.
        if (fields.size() != 100 || fields.front()->EditorText() != u"C1")
            state.SkipWithError("the form does not show its first record");
        // Closing inside the loop keeps forms from piling up between iterations; neither the form
        // nor the field pointers taken from it are used after this call.
        f.runtime->CloseForm(form, FormCloseRequest{});
    }
}
BENCHMARK(BM_OpenForm)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace zentra

int main(int argc, char** argv)
{
    // The aim is only part of the printed label; nothing here compares the figure with it.
    return zentra::bench::RunAndPrintRatio(
        argc, argv, "BM_OpenForm", "BM_BareQuery",
        "opening a form of 100 fields and two groups over 10,000 rows / reading the rows with a bare query (aim < 3)");
}
