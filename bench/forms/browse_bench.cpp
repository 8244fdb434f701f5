// Moving through 10,000 records in a browse data group, against moving through the same
// rows with the bare query the group holds, in the same run: the figure is the group's
// time over the bare dataset's.

#include "bench/support/bare_rows.h"
#include "bench/support/ratio_reporter.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/data_group_host.h"
#include "forms/data_panel.h"
#include "platform/db/connection.h"
#include "platform/ui/component.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_build.h"
#include "storage/sql/db_connection.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace zentra {
namespace {

// Both the number of rows written by the fixture and the count each pass must reach. The label in
// main spells the figure out as text, so a change here has to be made there too.
constexpr int kRows = 10'000;
// Goes to the bare query only. The group is opened through its own arguments, so an edit to this
// select does not reach it, and the two loops would no longer walk like rows.
const QStringList kBrowseSelect{"SELECT [CUSTOMER].*", "FROM [CUSTOMER]", "ORDER BY [CUSTOMER].[CUST_ID]"};

// A headless browse form: what a group asks of its form, answered plainly.
class BrowseHost : public TDataGroupHost {
public:
    // Keeps a reference and owns nothing of the session, which must therefore outlive the host.
    explicit BrowseHost(TZThread& session) : m_session(session) {}
    TZThread* Session() override { return &m_session; }
    TComponent* FormComponent() override { return &m_form; }
    QString ResourceName() const override { return QStringLiteral("CUSTOMER_BR.FM"); }
    bool NoUserInterface() const override { return false; }
    bool Interactive() const override { return false; }
    bool DataOpeningOff() const override { return false; }
    TTask Mode() const override { return TTask::ptBrowse; }
    // The request is dropped, so Mode() answers ptBrowse whatever the group asks for.
    void SetMode(TTask) override {}
    bool Designing() const override { return false; }
    bool NoUiBrowse() const override { return false; }
    void SetNoUiBrowse(bool) override {}
    QString Title() const override { return {}; }
    void SetCaptionAndTitle(const QString&, const QString&) override {}
    QStringList OpenArguments() const override { return {QStringLiteral("WORK.CUSTOMER")}; }
    int GroupCount() const override { return 0; }
    TDataPanel* Group(int) override { return nullptr; }
    TDataPanel* FindLinkedGroup(const TDataPanel&, const QString&) override { return nullptr; }
    db::Dataset* FormDataset(const QString&) override { return nullptr; }
    std::vector<TEdit1*> DataFields() override { return {}; }
    TEdit1* CurrentField() override { return nullptr; }
    // False reports that no value was found; the output string is left as the caller passed it.
    bool OpenerFieldValue(const QString&, bool, QString&) override { return false; }
    QString AgentValue(const QString&) override { return {}; }
    void FireFormEvent(const QString&) override {}
    QString Translate(const QString& key) override { return key; }
    void ShowUserMessage(const QString&, const QStringList&) override {}

private:
    TZThread& m_session;
    TComponent m_form{nullptr};
};

// Member order matters, since destruction runs in reverse: the bare query and the group go before
// the host they were built on, then the session with its connection, and the temporary directory
// last, once nothing here uses the database file.
struct Fixture {
    QTemporaryDir dir;
    TZServer application{QStringLiteral("BENCH")};
    TZThread session;
    std::unique_ptr<BrowseHost> host;
    std::unique_ptr<TDataPanel> group;
    std::unique_ptr<TZQuery> bare;

    // Builds from the bottom up: the schema, the open connection, the table and its rows, and only
    // then the group and the bare query, which read them.
    Fixture()
    {
        application.Local = true;
        application.Schema = std::make_shared<TRdb>();
        QStringList report;
        TSchemaBuilder builder(*application.Schema, report, [](const QString&) {});
        builder.BeginTable({QStringLiteral("CUSTOMER"), QStringLiteral("Customers"), QStringLiteral("CUST_ID")},
                           SysList::Zen);
        // Name, type code and length of each field. They describe by hand the same columns as the
        // CREATE TABLE below, 40 for NAME and 30 for CITY, so the two must be changed together.
        for (const auto& [name, type, length] :
             {std::tuple{"CUST_ID", 3, 0}, std::tuple{"NAME", 1, 40}, std::tuple{"CITY", 1, 30}}) {
            TSysFieldRow field;
            field.fldname = QString::fromLatin1(name);
            field.dtype = type;
            field.len = length;
            builder.AddField(field);
        }
        builder.AddIndex(
            {QStringLiteral("CUSTOMER_KEY"), QString(), QStringLiteral("CUST_ID"), QStringLiteral("Asc;Un")});
        builder.EndTable();
        builder.Finish();
        application.Schema->ResolveKeys(QStringList());

        session.Application = &application;
        session.Connection = std::make_unique<db::Connection>();
        session.Connection->setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source="
                                                + dir.filePath("bench.mdb"));
        session.Connection->open();
        session.SqlFlavour = db::sqlFlavourOf(session.Connection->provider());
        run({QStringLiteral("CREATE TABLE CUSTOMER (CUST_ID INTEGER PRIMARY KEY, NAME TEXT(40), CITY TEXT(30))")});
        // One statement makes all the rows: N starts at 1 and adds one while I < 10000, so the
        // last row made is 10000 and the keys run 1 to 10000 without a gap, named 'Customer 1' to
        // 'Customer 10000'.
        run({QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                            "INSERT INTO CUSTOMER SELECT I, 'Customer ' || I, 'City' FROM N")
                 .arg(kRows)});

        host = std::make_unique<BrowseHost>(session);
        group = std::make_unique<TDataPanel>(host->FormComponent(), *host, 0);
        group->Task = TTask::ptBrowse;
        group->OpenData(true, false, {}, host->OpenArguments(), {});
        bare = std::make_unique<TZQuery>(&session);
        bare->SQL = kBrowseSelect;
        // Opened here, as the group is above, so neither benchmark counts the cost of opening.
        bare->Activate(true);
    }

    // Needs the session's connection open already; the query object lasts for this one statement.
    void run(const QStringList& sql)
    {
        TZQuery statement(&session);
        statement.SQL = sql;
        statement.Execute();
    }
};

Fixture& fixture()
{
    // Built on the first call and shared by both benchmarks and their repetitions. Each takes its
    // reference before the timed loop, which keeps the set-up out of the figures.
    static Fixture f;
    return f;
}

void BM_BareDataset(benchmark::State& state)
{
    TZQuery& rows = *fixture().bare;
    for (auto _ : state) {
        if (bench::WalkNames(rows) != kRows)
            state.SkipWithError("the bare query did not see every row");
    }
}
BENCHMARK(BM_BareDataset)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BrowseGroup(benchmark::State& state)
{
    TDataPanel& group = *fixture().group;
    for (auto _ : state) {
        int seen = 0;
        // First() puts the group back at the start, as the previous pass left it at the end;
        // without it a second pass would see no rows.
        for (group.First(); !group.Eof(); group.Next()) {
            // Reads a text on every row, so the pass measures more than cursor moves, and keeps
            // the compiler from discarding the result.
            benchmark::DoNotOptimize(group.GetFieldText(QStringLiteral("NAME")));
            ++seen;
        }
        if (seen != kRows)
            state.SkipWithError("the browse group did not see every row");
    }
}
BENCHMARK(BM_BrowseGroup)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace zentra

int main(int argc, char** argv)
{
    // The measured benchmark comes first and the baseline second: 15 ms against 10 ms would give
    // 1.5. Both are passed as strings, so renaming a benchmark function means changing its name
    // here.
    return zentra::bench::RunAndPrintRatio(argc, argv, "BM_BrowseGroup", "BM_BareDataset",
                                           "moving through 10,000 records in a browse group / the bare query");
}
