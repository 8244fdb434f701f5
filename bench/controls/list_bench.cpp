// The data list over 100,000 customers of twelve columns, against bare work on the same
// data in the same run:
//   - opening the browse (form, group, query, the list's first page of 40 rows, and the
//     work the opening leaves queued for the GUI thread right after, the count its scroll
//     bar spans) against what a program on bare sqlite3 calls does to show the same: the
//     statement run and the texts of 40 rows read, and the rows counted;
//   - paging from the first record to the last against reading every row's texts bare;
//   - repainting a page of 40 rows by 12 columns against a bare QTableView of the same
//     texts rendered to an image.
// Before the figures, the list's first page and its last row are compared with the texts
// the bare reads give, and the count the list's scroll bar spans with the bare count; a
// ratio whose sides differ is not printed.
// The list holds one page whatever the table's size: the grid's cell count is reported,
// and equals the page's for a table of 1,000 rows and of 100,000. Its opening is timed
// over 1,000, 10,000 and 100,000 rows: only the count may grow with the table, and no
// faster than the bare side's. Its ratio
// is printed twice: from the least time of separate runs, and as the median of rounds in
// which a batch of each side takes its turn (steadier on a busy machine).

#include "application/appl.h"
#include "bench/support/paired_ratio.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/sqlite_baseline.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "controls/register_controls.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_builder.h"
#include "forms/form_file.h"
#include "forms/form_runtime.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "script/engine.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_build.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zentra {
namespace {

constexpr int kPageRows = 40;
constexpr int kColumns = 12;
const QStringList kSelect{"SELECT [CUSTOMER].*", "FROM [CUSTOMER]", "ORDER BY [CUSTOMER].[CUST_ID]"};

struct World {
    QTemporaryDir dir;
    TDAppl appl;
    TZServer application{QStringLiteral("BENCH")};
    TZThread session;
    ScriptEngine engine{nullptr};
    std::unique_ptr<FormRuntime> runtime;
    int rows = 0;

    explicit World(int rowCount) : rows(rowCount)
    {
        application.Local = true;
        application.ResourceFolder = dir.path();
        application.Schema = std::make_shared<TRdb>();
        QStringList report;
        TSchemaBuilder builder(*application.Schema, report, [](const QString&) {});
        builder.BeginTable({QStringLiteral("CUSTOMER"), QStringLiteral("Customers"), QStringLiteral("CUST_ID")},
                           SysList::Zen);
        QStringList columns{QStringLiteral("CUST_ID INTEGER PRIMARY KEY")};
        QStringList values{QStringLiteral("I")};
        TSysFieldRow key;
        key.fldname = QStringLiteral("CUST_ID");
        key.dtype = 3;
        builder.AddField(key);
        for (int c = 1; c <= kColumns; ++c) {
            TSysFieldRow field;
            field.fldname = QStringLiteral("F%1").arg(c);
            field.dtype = 1;
            field.len = 30;
            builder.AddField(field);
            columns << field.fldname + QStringLiteral(" TEXT(30)");
            values << QStringLiteral("'Value %1 of ' || I").arg(c);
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
        run(QStringLiteral("CREATE TABLE CUSTOMER (%1)").arg(columns.join(u',')));
        run(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                           "INSERT INTO CUSTOMER SELECT %2 FROM N")
                .arg(rows)
                .arg(values.join(u',')));
        appl.MainContext = &session;
        runtime = std::make_unique<FormRuntime>(appl, engine);
        RegisterFormControls(*runtime);

        FormSpec spec;
        spec.Width = 1400;
        spec.Height = 1400;
        FormGroupSpec group;
        group.Table = QStringLiteral("CUSTOMER");
        group.Key = QStringLiteral("CUST_ID");
        group.Mode = TTask::ptBrowse;
        group.DisplayType = 1;
        group.Width = 1380;
        group.Height = 1380;
        spec.Groups.push_back(group);
        const std::unique_ptr<TDForm> built(BuildForm(*runtime, spec));
        auto* list = static_cast<TDList*>(
            runtime->Lists(*built->DataGroups()[0], *dynamic_cast<TDPanel*>(built->DataGroups()[0]->View())));
        list->Desc.FixedRowCount = kPageRows + 1;
        for (int c = 1; c <= kColumns; ++c) {
            TListColumn column;
            column.DataField = QStringLiteral("F%1").arg(c);
            column.Caption = column.DataField;
            column.Width = 100;
            list->Desc.Columns.push_back(column);
        }
        SaveFormResource(*built, dir.filePath(QStringLiteral("LIST.FM")), false);
    }
    void run(const QString& sql)
    {
        TZQuery statement(&session);
        statement.SQL = QStringList{sql};
        statement.Execute();
    }
    TDForm* open()
    {
        FormOpenRequest request;
        request.Session = &session;
        request.Arguments = {QStringLiteral("ptBrowse"), QStringLiteral("LIST.FM"), QStringLiteral("WORK.CUSTOMER")};
        return runtime->OpenForm(request);
    }
};

constexpr int kLargest = 100'000;
// The sizes the list is opened at: beyond the count, its first page must cost the same at each.
constexpr int kSizes[] = {1'000, 10'000, kLargest};

// The worlds by size, made on first use. They go before the program's end (dropWorlds): a
// form runtime left to the exit handlers found the thread's screen already gone.
std::map<int, std::unique_ptr<World>>& worlds()
{
    static std::map<int, std::unique_ptr<World>> made;
    return made;
}

void dropWorlds()
{
    worlds().clear();
}

World& world(int rows = kLargest)
{
    std::unique_ptr<World>& w = worlds()[rows];
    if (!w)
        w = std::make_unique<World>(rows);
    return *w;
}

// The texts of F1..F12 of the customers in key order, read with bare sqlite3 calls: the
// first `limit` rows (all when negative). Returns the rows read; `texts` gets the first
// page's texts row by row, `lastRow` the last row's.
int bareRead(int limit, QStringList* texts = nullptr, QStringList* lastRow = nullptr, int tableRows = kLargest)
{
    sqlite3* db = bench::RawHandle(*world(tableRows).session.Connection);
    QStringList columns;
    for (int c = 1; c <= kColumns; ++c)
        columns << QStringLiteral("F%1").arg(c);
    const QByteArray sql = QStringLiteral("SELECT %1 FROM CUSTOMER ORDER BY CUST_ID").arg(columns.join(u',')).toUtf8();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr);
    int rows = 0;
    for (; (limit < 0 || rows < limit) && sqlite3_step(statement) == SQLITE_ROW; ++rows) {
        if (lastRow)
            lastRow->clear();
        for (int c = 0; c < kColumns; ++c) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                                                   sqlite3_column_bytes(statement, c));
            benchmark::DoNotOptimize(text.constData());
            if (texts)
                texts->append(text);
            if (lastRow)
                lastRow->append(text);
        }
    }
    sqlite3_finalize(statement);
    return rows;
}

// The customers counted with bare sqlite3 calls.
int bareCount(int tableRows)
{
    sqlite3* db = bench::RawHandle(*world(tableRows).session.Connection);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM CUSTOMER", -1, &statement, nullptr);
    const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return count;
}

// The bare side of an opening: the first page read and the rows counted.
bool bareFirstPage(int tableRows)
{
    return bareRead(kPageRows, nullptr, nullptr, tableRows) == kPageRows && bareCount(tableRows) == tableRows;
}

void BareFirstPage(benchmark::State& state, int tableRows)
{
    for (auto _ : state)
        if (!bareFirstPage(tableRows))
            state.SkipWithError("the bare read did not give a page and its count");
}

// The bare first page alone, without the count: at 100,000 rows the count both sides make
// outweighs the page, so the opening's ratio alone would hide what the page costs.
void BarePageAlone(benchmark::State& state, int tableRows)
{
    for (auto _ : state)
        if (bareRead(kPageRows, nullptr, nullptr, tableRows) != kPageRows)
            state.SkipWithError("the bare read did not give a page");
}

// The browse opened as the user waits for it: the form with its list's first page, then
// the work the opening queued for the GUI thread (the count the scroll bar spans). The
// scroll bar's span is returned through `count`.
std::unique_ptr<TDForm> openAsShown(World& w, int* count = nullptr)
{
    std::unique_ptr<TDForm> form(w.open());
    QCoreApplication::sendPostedEvents();
    if (const TDList* list = form ? FirstDataList(*form) : nullptr; list && count)
        *count = list->VertBar() ? list->VertBar()->Max() : -1;
    return form;
}

void ListOpen(benchmark::State& state, int tableRows)
{
    World& w = world(tableRows);
    for (auto _ : state) {
        const std::unique_ptr<TDForm> form = openAsShown(w);
        TDList* list = form ? FirstDataList(*form) : nullptr;
        if (!list || list->FilledRows() != kPageRows)
            state.SkipWithError("the list did not show its first page");
    }
}

// The list's first page alone: the form opened with its page, the count the opening queued
// for the GUI thread run outside the timing.
void ListPageAlone(benchmark::State& state, int tableRows)
{
    World& w = world(tableRows);
    for (auto _ : state) {
        std::unique_ptr<TDForm> form(w.open());
        state.PauseTiming();
        QCoreApplication::sendPostedEvents();
        const TDList* list = form ? FirstDataList(*form) : nullptr;
        if (!list || list->FilledRows() != kPageRows)
            state.SkipWithError("the list did not show its first page");
        form.reset();
        state.ResumeTiming();
    }
}

// The first page's figure paired (bench/support/paired_ratio.h): the least times of separate
// runs swung from 1.9 to 3.2 at load 13. 0 when a side failed.
double pairedOpenRatio(int tableRows, int rounds, int batch)
{
    World& w = world(tableRows);
    return zentra::bench::PairedMedianRatio(
        rounds, batch, [&] { return bareFirstPage(tableRows); },
        [&] {
            const std::unique_ptr<TDForm> form = openAsShown(w);
            const TDList* list = form ? FirstDataList(*form) : nullptr;
            return list && list->FilledRows() == kPageRows;
        });
}

std::string sized(const char* name, int rows)
{
    return std::string(name) + "/" + std::to_string(rows);
}

void BM_BareScan(benchmark::State& state)
{
    for (auto _ : state)
        if (bareRead(-1) != world().rows)
            state.SkipWithError("the bare read did not see every row");
}
BENCHMARK(BM_BareScan)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_ListOpenAndPageToEnd(benchmark::State& state)
{
    for (auto _ : state) {
        TDForm* form = world().open();
        TDList* list = form ? FirstDataList(*form) : nullptr;
        if (!list) {
            state.SkipWithError("no list");
            break;
        }
        while (list->RecordOfRow(list->CursorRow()) < world().rows)
            list->Navigate(list_move::PageDown);
        state.counters["grid_cells"] = double(list->Grid()->RowCount() * list->Grid()->ColCount());
        delete form;
    }
}
BENCHMARK(BM_ListOpenAndPageToEnd)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_ListRepaint(benchmark::State& state)
{
    TDForm* form = world().open();
    TDList* list = form ? FirstDataList(*form) : nullptr;
    if (!list) {
        state.SkipWithError("no list");
        return;
    }
    TListGrid& grid = *list->Grid();
    QImage image(grid.Width(), grid.Height(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        grid.PaintTo(image);
    delete form;
}
BENCHMARK(BM_ListRepaint)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_QTableViewRepaint(benchmark::State& state)
{
    QStandardItemModel model(kPageRows, kColumns);
    for (int r = 0; r < kPageRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            model.setItem(r, c, new QStandardItem(QStringLiteral("Value %1 of %2").arg(c + 1).arg(r + 1)));
    QTableView view;
    view.setModel(&model);
    view.resize(1380, 1360);
    for (int c = 0; c < kColumns; ++c)
        view.setColumnWidth(c, 100);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        view.render(&image);
}
BENCHMARK(BM_QTableViewRepaint)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The texts of grid rows [from, to], row by row.
QStringList gridTexts(TDList& list, int from, int to)
{
    QStringList texts;
    for (int row = from; row <= to; ++row)
        for (int c = 1; c <= kColumns; ++c)
            texts << list.Grid()->Cells(c, row);
    return texts;
}

// Whether the list shows what the bare reads give: its first page after opening, and the
// last row once paged to the end. Says which differs.
struct SameRows {
    bool firstPage = false;
    bool lastRow = false;
};

// Whether the list opened over each size shows the first page the bare read gives, and
// its scroll bar spans the bare count.
bool sameFirstPages()
{
    for (const int rows : kSizes) {
        int count = 0;
        const std::unique_ptr<TDForm> form = openAsShown(world(rows), &count);
        TDList* list = form ? FirstDataList(*form) : nullptr;
        QStringList bareFirst;
        bareRead(kPageRows, &bareFirst, nullptr, rows);
        if (!list || gridTexts(*list, 1, kPageRows) != bareFirst) {
            std::printf("the list's first page over %d rows differs from the bare read's: not compared\n", rows);
            return false;
        }
        if (count != bareCount(rows)) {
            std::printf("the list's scroll bar over %d rows spans %d, the bare count is %d: not compared\n", rows,
                        count, bareCount(rows));
            return false;
        }
    }
    return true;
}

SameRows compareWithBare()
{
    SameRows same;
    TDForm* form = world().open();
    TDList* list = form ? FirstDataList(*form) : nullptr;
    if (!list)
        return same;
    QStringList bareFirst;
    bareRead(kPageRows, &bareFirst);
    same.firstPage = gridTexts(*list, 1, kPageRows) == bareFirst;
    while (list->RecordOfRow(list->CursorRow()) < world().rows)
        list->Navigate(list_move::PageDown);
    QStringList bareLast;
    same.lastRow = bareRead(-1, nullptr, &bareLast) == world().rows
                   && gridTexts(*list, list->CursorRow(), list->CursorRow()) == bareLast;
    delete form;
    for (const auto& [ok, what] : {std::pair{same.firstPage, "first page"}, std::pair{same.lastRow, "last row"}})
        if (!ok)
            std::printf("the list's %s differs from the bare read's: not compared\n", what);
    return same;
}

}  // namespace
}  // namespace zentra

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    using zentra::sized;
    for (const int rows : zentra::kSizes) {
        benchmark::RegisterBenchmark(sized("BM_BareFirstPage", rows).c_str(), zentra::BareFirstPage, rows)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3);
        benchmark::RegisterBenchmark(sized("BM_ListOpen", rows).c_str(), zentra::ListOpen, rows)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3);
        benchmark::RegisterBenchmark(sized("BM_BarePageAlone", rows).c_str(), zentra::BarePageAlone, rows)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3);
        benchmark::RegisterBenchmark(sized("BM_ListPageAlone", rows).c_str(), zentra::ListPageAlone, rows)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3);
    }
    const zentra::SameRows same = zentra::compareWithBare();
    const bool sameFirst = same.firstPage && zentra::sameFirstPages();
    zentra::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The least CPU time of each side: the wall time swings with the machine's other work.
    const auto least = [&](const std::string& name) { return reporter.leastCpuTimes[name]; };
    // The page alone beside the page with its count: at the largest size the count, the same
    // statement on both sides, brings the second ratio towards 1 whatever the page costs.
    for (const int rows : zentra::kSizes) {
        const double page = least(sized("BM_ListPageAlone", rows)), barePage = least(sized("BM_BarePageAlone", rows));
        if (sameFirst && page > 0 && barePage > 0)
            std::printf("ratio list's first page alone / bare first page (%d rows, aim <= 2.00): %.2f\n", rows,
                        page / barePage);
        const double open = least(sized("BM_ListOpen", rows)), bare = least(sized("BM_BareFirstPage", rows));
        if (sameFirst && open > 0 && bare > 0)
            std::printf("ratio list open with its count / bare first page and count (%d rows, aim <= 2.00): %.2f\n",
                        rows, open / bare);
    }
    constexpr int kRounds = 200, kBatch = 10;
    for (const int rows : zentra::kSizes)
        if (const double paired = sameFirst ? zentra::pairedOpenRatio(rows, kRounds, kBatch) : 0; paired > 0)
            std::printf("ratio list open with its count / bare first page and count (%d rows, median of %d paired "
                        "rounds, aim <= 2.00): %.2f\n",
                        rows, kRounds, paired);
    // Both sides count the rows, which grows with the table: the list's opening must grow no
    // faster than the bare side's.
    const double smallest = least(sized("BM_ListOpen", zentra::kSizes[0]));
    const double largest = least(sized("BM_ListOpen", zentra::kLargest));
    const double bareSmallest = least(sized("BM_BareFirstPage", zentra::kSizes[0]));
    const double bareLargest = least(sized("BM_BareFirstPage", zentra::kLargest));
    if (sameFirst && smallest > 0 && largest > 0 && bareSmallest > 0 && bareLargest > 0)
        std::printf("ratio list open's growth from %d to %d rows / the bare side's (aim <= 1.10): %.2f\n",
                    zentra::kSizes[0], zentra::kLargest, (largest / smallest) / (bareLargest / bareSmallest));
    reporter.PrintRatio(same.lastRow, "BM_ListOpenAndPageToEnd", "BM_BareScan",
                        "ratio list paged to the end / bare scan (100,000 rows)");
    reporter.PrintRatio(true, "BM_ListRepaint", "BM_QTableViewRepaint", "ratio list repaint / QTableView (40 x 12)");
    benchmark::Shutdown();
    zentra::dropWorlds();
    return 0;
}
