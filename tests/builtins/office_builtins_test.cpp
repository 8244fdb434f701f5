// The Word and Excel built-ins reached from scripts, on real files in the application's
// resources folder: the Excel server's cells and workbooks, the script Excel object's
// sheets and pivot table, datasets and grids written to new workbooks, and a template
// filled from the calling procedure's variables.

#include "builtins/office/office_servers.h"
#include "office/dataset_export.h"
#include "office/docx_document.h"
#include "office/workbook.h"
#include "office/xlsx_reader.h"
#include "office/xlsx_writer.h"
#include "office/zip_package.h"
#include "script/format_bridge.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"
#include "tests/builtins/builtins_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <malloc.h>

namespace zentra::test {
namespace {

// Adds preset variables and a path helper to the shared fixture. The tests prepare workbooks,
// documents, tables or grids in C++, run script text against them, then check the error count in
// RunState, the script's variables and the files read back from `dir`. RunState keeps its count
// between runs, so a test that runs several scripts resets it where the count matters.
class OfficeBuiltins : public BuiltinsFixture {
protected:
    // Compiles the text, gives the procedure its variables, then runs it.
    TProcedure& runWith(const QString& text, const std::vector<std::tuple<QString, QString, int>>& values)
    {
        // Replaces the previous procedure, so a reference returned by an earlier call is no longer
        // valid.
        procedure = std::make_unique<TProcedure>(*engine);
        procedure->SetSource(text.split(u'\n'));
        procedure->Compile(ctx);
        // The values go in after compiling and before the run. The element is 0 for a plain
        // variable and the index for an array: ("L", "a", 1) sets L[1].
        for (const auto& [name, value, element] : values)
            procedure->SetVar(name, value, 1, element);
        procedure->ExecLine(ctx);
        return *procedure;
    }
    QString file(const QString& name) const { return dir.path() + u'/' + name; }
};

TEST_F(OfficeBuiltins, ExcelServerCellsWorkbooksAndComments)
{
    office::Workbook book;
    office::Sheet& sheet = book.AddSheet(QStringLiteral("Prices"));
    // The cell is made before the workbook is saved, so the script meets a font colour it did not
    // set itself; it must read back as "255".
    sheet.At(1, 1) = office::Cell{office::CellKind::Text, 0, 0, QStringLiteral("red")};
    // The change goes through the workbook because a cell holds only an index into the workbook's
    // styles.
    book.Restyle(sheet.At(1, 1), [](office::CellStyle& s) { s.fontColor = 255; });
    office::WriteXlsx(book, file(QStringLiteral("book.xlsx")));
    // Formatted with the engine's own settings, so the text in the script and the text read back
    // agree whatever the decimal separator is.
    const QString price = FloatToStrApp(12.5, engine->format());

    // Cells are reached in two ways: by row and column, as (2, 3), or by name, as "B4", which is
    // row 4, column 2 in the checks below. The script names start with a backslash and still land
    // in the resources folder.
    run(QStringLiteral(R"(call OpenExcelDoc("\book.xlsx")
call SetExCell1(2, 3, "%1", 6)
call SetExCell2("B4", "hello", 1)
call SetExCellComm2("B4", "note", "9", "1")
call SetExCellComm1(2, 3, "checked")
a = GetExCell1(2, 3)
b = GetExCell2("B4", "Prices")
col = GetExCellFontColor1(1, 1)
call SaveAsExcelDoc("\out")
call CloseExcelDoc)")
            .arg(price));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var(QStringLiteral("a")), price);
    EXPECT_EQ(var(QStringLiteral("b")), QStringLiteral("hello"));
    EXPECT_EQ(var(QStringLiteral("col")), QStringLiteral("255"));
    // "out" + ".XLS" is written in the current format under ".XLSX".
    const office::Workbook saved = office::ReadXlsx(file(QStringLiteral("out.XLSX")));
    // The price went in as text but must be stored as a number, not as a text cell.
    EXPECT_EQ(saved.sheets[0].Find(2, 3)->number, 12.5);
    EXPECT_EQ(saved.sheets[0].Comment(4, 2), QStringLiteral("note"));
    EXPECT_EQ(saved.sheets[0].Comment(2, 3), QStringLiteral("checked"));
    // Closing must take the workbook off the server's list. The cast to a reference throws if the
    // host holds another kind of server.
    EXPECT_TRUE(dynamic_cast<TExcelServer&>(*host->Office().Excel).Workbooks.empty());
}

TEST_F(OfficeBuiltins, ExcelFaultsFailTheirLine)
{
    office::WriteXlsx(office::Workbook{}, file(QStringLiteral("empty.xlsx")));
    // The two opens are refused, one for climbing out of the folder and one for not being a full
    // path, so no workbook is open when the two cell calls run.
    for (const char* line : {"call OpenExcelDoc(\"\\..\\secret.xlsx\")", "call SetExCell1(1, 1, \"x\", 1)",
                             "call OpenExcelDocPath(\"relative.xlsx\")", "x = GetExCell2(\"A1\")"}) {
        // Without this reset the errors would add up and the count could not be checked line by
        // line.
        RunState() = ScriptRunState{};
        run(QString::fromLatin1(line));
        EXPECT_EQ(RunState().ErrorCount, 1) << line;
    }
    RunState() = ScriptRunState{};
    // The open succeeds and the three calls after it fail, each for a different argument: a kind
    // that is no number, a text where a number is required, and a bad last argument. A count of 3
    // also shows that a failed line does not stop the script.
    run(QStringLiteral(R"(call OpenExcelDoc("\empty.xlsx")
call SetExCell1(1, 1, "x", "kind")
call SetExCell1(1, 1, "abc", 6)
call SetExCell1(1, 1, "x", 1, 100, 100, "9"))"));
    EXPECT_EQ(RunState().ErrorCount, 3);
}

TEST_F(OfficeBuiltins, ScriptSheetsAndAComputedPivotTable)
{
    run(QStringLiteral(R"(call InitializeExSheets("Pivot", "ΔΕΔΟΜΕΝΑ")
call SetExCell1(1, 1, "x", 1)
)"));
    // The script's own Excel object, which InitializeExSheets gave its workbook.
    TExcelServer& sheets = *ScriptExcel(*engine);
    ASSERT_EQ(sheets.Workbooks.size(), 1u);
    // A reference to the live workbook: cells filled in here are what the next script reads, and
    // the pivot table it builds shows up in the same object.
    office::Workbook& book = sheets.First().book;
    // Fatal because the sheets are taken by index below: 1 holds the data and 0 receives the pivot
    // table.
    ASSERT_EQ(book.sheets.size(), 3u);
    office::Sheet& data = book.sheets[1];
    const char* rows[][3] = {{"REGION", "PRODUCT", "AMOUNT"},
                             {"North", "Tea", "5"},
                             {"South", "Tea", "7"},
                             {"North", "Coffee", "1"},
                             {"North", "Tea", "2"}};
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 3; ++c) {
            office::Cell& cell = data.At(r + 1, c + 1);
            // The loop counts from zero and the cells from one. Amounts below the heading must be
            // real numbers for the pivot table to add them; everything else is text.
            if (r > 0 && c == 2)
                cell = office::Cell{office::CellKind::Number, 0, QString::fromLatin1(rows[r][c]).toDouble(), {}};
            else
                cell = office::Cell{office::CellKind::Text, 0, 0, QString::fromLatin1(rows[r][c])};
        }
    }
    // Drops whatever the first script left, so the count below speaks for the pivot calls alone.
    RunState() = ScriptRunState{};
    // A1:C5 is the heading row and four records. REGION gives the rows, PRODUCT the columns and
    // AMOUNT the values.
    run(QStringLiteral(R"(call CreatePivotTable(1, "", "A1:C5")
call PivotFieldProp(1, "REGION", "Orientation", "xlRowField")
call PivotFieldProp(1, "PRODUCT", "Orientation", "xlColumnField")
call PivotFieldProp(1, "AMOUNT", "Orientation", "xlDataField")
call PivotFieldProp(1, "AMOUNT", "function", "xlCount")
call PivotFieldProp(1, "AMOUNT", "Caption", "Amount"))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    const office::Sheet& pivot = book.sheets[0];
    // A missing cell reads as empty text, which lets the check for South tell "no cell" from a
    // zero.
    auto text = [&](int r, int c) { return pivot.Find(r, c) ? office::CellValueText(*pivot.Find(r, c)) : QString(); };
    // Columns: REGION, Coffee, Tea, Grand Total; the lower-case property did nothing (sums).
    EXPECT_EQ(text(1, 1) + u',' + text(1, 2) + u',' + text(1, 3) + u',' + text(1, 4),
              QStringLiteral("REGION,Coffee,Tea,Grand Total"));
    // North has Coffee 1 and Tea 5 + 2 = 7, so 8 in all; counting instead of adding would give 1,
    // 2 and 3. Coffee comes before Tea although Tea stands first in the data.
    EXPECT_EQ(text(2, 1) + u',' + text(2, 2) + u',' + text(2, 3) + u',' + text(2, 4), QStringLiteral("North,1,7,8"));
    // South sold no Coffee: its cell stays empty instead of showing 0.
    EXPECT_EQ(text(3, 1) + u',' + text(3, 2) + u',' + text(3, 3) + u',' + text(3, 4), QStringLiteral("South,,7,7"));
    // Coffee 1, Tea 7 + 7 = 14, together 15.
    EXPECT_EQ(text(4, 1) + u',' + text(4, 2) + u',' + text(4, 3) + u',' + text(4, 4),
              QStringLiteral("Grand Total,1,14,15"));
}

TEST_F(OfficeBuiltins, DatasetsGoToNewWorkbooks)
{
    // Shared ownership lets the handle store and this test hold the same table; it is used again
    // below without the script.
    auto table = std::make_shared<TZFlatTable>();
    table->addFieldDef(QStringLiteral("CODE"), db::FieldType::String, 10);
    table->addFieldDef(QStringLiteral("PRICE"), db::FieldType::Float);
    table->addFieldDef(QStringLiteral("DAY"), db::FieldType::Date);
    table->open();
    for (int i = 1; i <= 3; ++i) {
        table->append();
        table->field(0).setAsString(QStringLiteral("C%1").arg(i));
        table->field(1).setAsFloat(i * 1.5);
        // Dates are set as day numbers, here 46001 to 46003; the type of the field is what makes
        // them dates in the workbook.
        table->field(2).setAsFloat(46000 + i);
        table->post();
    }
    // A script cannot hold the object itself, so it gets this text in its place. The handle is
    // released at the end of the test.
    const QString handle = storage_handles::Put(table);
    // Asked for as .xls, the workbook is written as .xlsx, the name it is read back under.
    run(QStringLiteral("call SaveExcelSheetTbl(\"export.xls\", \"%1\")").arg(handle));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    const office::Workbook book = office::ReadXlsx(file(QStringLiteral("export.xlsx")));
    EXPECT_EQ(book.sheets[0].name, QStringLiteral("Δεδομένα"));
    EXPECT_EQ(book.sheets[0].Find(1, 2)->text, QStringLiteral("PRICE"));
    // Row 1 holds the field names, so record n is on row n + 1: record 3 is on row 4 with 3 * 1.5
    // = 4.5.
    EXPECT_EQ(book.sheets[0].Find(4, 2)->number, 4.5);
    EXPECT_EQ(book.sheets[0].Find(4, 3)->kind, office::CellKind::Date);
    EXPECT_EQ(book.sheets[0].Find(4, 1)->text, QStringLiteral("C3"));

    // The chosen columns of a list, in the list's order, and the chart over them.
    const office::Workbook chart =
        office::ExportDatasetColumns(*table, {QStringLiteral("Price"), QStringLiteral("Code")}, {1, 0}, true);
    // The export walks the table's own cursor and leaves it at the end; a caller that needs the
    // current record must move back to it.
    EXPECT_TRUE(table->eof());
    ASSERT_TRUE(chart.chart.has_value());
    // The chart's range covers the heading and three records, 4 rows, over the two chosen columns.
    EXPECT_EQ(chart.chart->lastRow, 4);
    EXPECT_EQ(chart.chart->lastColumn, 2);
    // The order {1, 0} puts field 1, PRICE, first, so the code of record 3 is in column 2.
    EXPECT_EQ(chart.sheets[0].Find(4, 2)->text, QStringLiteral("C3"));
    office::WriteXlsx(chart, file(QStringLiteral("chart.xlsx")));
    // The chart must be a sheet of its own in the package, not a drawing on the data sheet.
    EXPECT_TRUE(office::ZipPackage::ReadFile(file(QStringLiteral("chart.xlsx")))
                    .Contains(QStringLiteral("xl/chartsheets/sheet1.xml")));
    storage_handles::Release(handle);
}

TEST_F(OfficeBuiltins, BrowseListOfTenThousandRowsKeepsCaptionsAndFormats)
{
    TZFlatTable table;
    table.addFieldDef(QStringLiteral("MARK"), db::FieldType::String, 1);
    table.addFieldDef(QStringLiteral("NAME"), db::FieldType::String, 20);
    table.addFieldDef(QStringLiteral("AMOUNT"), db::FieldType::Float);
    table.open();
    // MARK is never filled, as its column is not expected in the output.
    for (int i = 1; i <= 10000; ++i) {
        table.append();
        table.field(1).setAsString(QStringLiteral("N%1").arg(i));
        table.field(2).setAsFloat(i);
        table.post();
    }
    office::BrowseListExport list;
    list.formCaption = QStringLiteral("Customers");
    list.panelFontSize = 9;
    // Each column has a caption, a field, a width and an alignment. The first two share the
    // caption "Name", which is what marks the first as a marker column.
    list.columns = {{QStringLiteral("Name"), QStringLiteral("MARK"), 16, office::HAlign::Left},
                    {QStringLiteral("Name"), QStringLiteral("NAME"), 160, office::HAlign::Left},
                    {QStringLiteral("Amount"), QStringLiteral("AMOUNT"), 80, office::HAlign::Right}};
    // Upper case makes the translation visible in the headings: "Amount" must come out as
    // "AMOUNT". The form's caption is expected unchanged.
    list.translate = [](const QString& caption) { return caption.toUpper(); };
    office::ExportBrowseList(list, table, file(QStringLiteral("list.xlsx")));
    const office::Workbook read = office::ReadXlsx(file(QStringLiteral("list.xlsx")));
    const office::Sheet& sheet = read.sheets[0];
    EXPECT_EQ(sheet.Find(1, 1)->text, QStringLiteral("Customers"));
    // A cell keeps only a style index, so its look has to be asked of the workbook that was read.
    EXPECT_EQ(read.Style(sheet.Find(1, 1)->style).fontColor, 255);
    EXPECT_EQ(read.Style(sheet.Find(1, 1)->style).fontSize, 14);
    // The marker column (its caption equal to the next one's) is dropped.
    EXPECT_EQ(sheet.Find(3, 1)->text, QStringLiteral("NAME"));
    EXPECT_EQ(sheet.Find(3, 2)->text, QStringLiteral("AMOUNT"));
    EXPECT_EQ(read.Style(sheet.Find(3, 2)->style).fontColor, 16711680);
    // A heading takes the alignment of its own column, right for the amounts.
    EXPECT_EQ(read.Style(sheet.Find(3, 2)->style).align, office::HAlign::Right);
    // Headings have the heavier border, 4, against 2 for the data rows checked below.
    EXPECT_EQ(read.Style(sheet.Find(3, 2)->style).borderWeight, 4);
    // The width 160 of NAME comes out as 20, an eighth of it, and in sheet column 1, because the
    // dropped marker leaves no gap.
    EXPECT_EQ(sheet.columnWidths.at(1), 20);
    // The title is on row 1 and the headings on row 3, so record n is on row n + 3 and the
    // 10,000th on 10003.
    EXPECT_EQ(sheet.LastRow(), 10003);
    EXPECT_EQ(sheet.Find(10003, 1)->text, QStringLiteral("N10000"));
    EXPECT_EQ(read.Style(sheet.Find(10003, 2)->style).borderWeight, 2);
}

// The rows go to the file as they are read: the memory the export holds does not grow
// with them. Counted as the bytes the allocator has handed out, sampled every 500 rows.
TEST_F(OfficeBuiltins, BrowseListExportHoldsOneRowAtATime)
{
    // glibc counts ordinary heap blocks in uordblks and blocks mapped on their own in hblkhd;
    // without the second, large buffers would be missed.
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    // Builds a table of the given size, exports it and returns how far memory in use rose above
    // its level just before the export.
    const auto peakGrowth = [&](int rows) {
        TZFlatTable table;
        table.addFieldDef(QStringLiteral("NAME"), db::FieldType::String, 60);
        table.addFieldDef(QStringLiteral("CITY"), db::FieldType::String, 60);
        table.addFieldDef(QStringLiteral("AMOUNT"), db::FieldType::Float);
        table.open();
        for (int i = 1; i <= rows; ++i) {
            table.append();
            table.field(0).setAsString(QStringLiteral("Customer with a longer name number %1").arg(i));
            table.field(1).setAsString(QStringLiteral("City %1").arg(i % 97));
            table.field(2).setAsFloat(i * 1.5);
            table.post();
        }
        office::BrowseListExport list;
        list.formCaption = QStringLiteral("Customers");
        list.columns = {{QStringLiteral("Name"), QStringLiteral("NAME"), 160, office::HAlign::Left},
                        {QStringLiteral("City"), QStringLiteral("CITY"), 80, office::HAlign::Left},
                        {QStringLiteral("Amount"), QStringLiteral("AMOUNT"), 80, office::HAlign::Right}};
        // Taken after the table is filled, so the rows held by the table itself do not count as
        // growth.
        const size_t before = inUse();
        // Starting at the first level keeps the unsigned subtraction at the end from going below
        // zero.
        size_t peak = before;
        int reports = 0;
        // The export's progress report doubles as the sampling point, so a peak between two
        // reports is not seen.
        list.progress = [&](int) {
            peak = std::max(peak, inUse());
            ++reports;
        };
        office::ExportBrowseList(list, table, file(QStringLiteral("rows.xlsx")));
        // Shows that the samples were really taken. No report comes with the last row: 2000 rows
        // give 1999 / 500 = 3 reports, 60000 give 119.
        EXPECT_EQ(reports, (rows - 1) / 500);
        return peak - before;
    };
    const size_t small = peakGrowth(2000);
    // Read before the next call, which writes to the same file name. 2003 is the 2000 rows and the
    // three lines taken by the title and headings.
    EXPECT_EQ(office::ReadXlsx(file(QStringLiteral("rows.xlsx"))).sheets[0].LastRow(), 2003);
    const size_t large = peakGrowth(60000);
    // Thirty times the rows; a workbook kept in memory grows by megabytes here.
    EXPECT_LT(large, small + 512 * 1024) << "2000 rows: " << small << " bytes, 60000 rows: " << large << " bytes";
}

TEST_F(OfficeBuiltins, LargeGridsSplitOverWorkbooksAndSheets)
{
    // Registered by address, so it must outlive each registration made in the lambda below.
    ScriptClass gridClass;
    gridClass.name = QStringLiteral("TStringGrid");
    auto exportGrid = [&](office::TextGrid& grid) {
        // The grid is registered just for the run: the engine is given its address, and it is
        // taken out again before the grid can go away.
        const qint64 handle = engine->objects().Register(&grid, &gridClass);
        // The handle travels as text in the script, which finds the grid through the engine's
        // registered objects.
        run(QStringLiteral("call StringGridToExcelSheet(\"%1\", \"Part \")").arg(handle));
        engine->objects().Unregister(&grid);
        EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    };
    // 70,000 rows: a workbook per 65,536 rows.
    office::TextGrid tall{70000, 3, [](int r, int c) { return QString::number(r * 10 + c); }};
    exportGrid(tall);
    const office::Workbook first = office::ReadXlsx(file(QStringLiteral("_DUMMY1.XLSX")));
    const office::Workbook second = office::ReadXlsx(file(QStringLiteral("_DUMMY2.XLSX")));
    // No heading row is written: all 65536 rows are grid rows, and the other 4464 go to the second
    // workbook.
    EXPECT_EQ(first.sheets[0].LastRow(), 65536);
    EXPECT_EQ(second.sheets[0].LastRow(), 70000 - 65536);
    // Row 4464 of the second workbook is grid row 65536 + 4463 = 69999, and column 3 is grid
    // column 2, so the text is 699992.
    const office::Cell* last = second.sheets[0].Find(70000 - 65536, 3);
    // Fatal because the pointer is used in the lines that follow.
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->kind, office::CellKind::Text);  // texts that look like numbers stay texts
    EXPECT_EQ(last->text, QString::number(69999 * 10 + 2));
    // "@" is Excel's text format; it keeps the digits from being taken for a number when the cell
    // is edited.
    EXPECT_EQ(second.Style(last->style).numberFormat, QStringLiteral("@"));

    // 300 columns: a sheet per 256 columns, named by the prefix and its number.
    office::TextGrid wide{10, 300, [](int r, int c) { return QStringLiteral("r%1c%2").arg(r).arg(c); }};
    // Writes _DUMMY1.XLSX again over the one from the tall grid, which has already been read.
    exportGrid(wide);
    const office::Workbook book = office::ReadXlsx(file(QStringLiteral("_DUMMY1.XLSX")));
    ASSERT_EQ(book.sheets.size(), 2u);
    EXPECT_EQ(book.sheets[0].name + u',' + book.sheets[1].name, QStringLiteral("Part 1,Part 2"));
    // 300 - 256 = 44 columns remain for the second sheet.
    EXPECT_EQ(book.sheets[1].LastColumn(), 44);
    // Column 44 of the second sheet is grid column 256 + 43 = 299, and row 10 is grid row 9.
    EXPECT_EQ(book.sheets[1].Find(10, 44)->text, QStringLiteral("r9c299"));

    // No grid was registered under this number, so the call must fail its line instead of writing
    // a workbook.
    run(QStringLiteral("call StringGridToExcelSheet(\"12345\", \"x\")"));
    EXPECT_EQ(RunState().ErrorCount, 1);
}

// The application's resources folder is stored with "\\" between its parts: the files
// written under it land in the application's own folders, found whatever their case.
TEST_F(OfficeBuiltins, WrittenFilesStayInTheApplicationsFolderStoredWithBackslashes)
{
    // "<installation>\\RESOURCES", as the application's folders are stored.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("DEMO/Resources/Temp")));
    // On Linux a backslash is an ordinary character in a file name, so using this path as it
    // stands would make a new entry called "DEMO\RESOURCES" beside DEMO. The last loop of the test
    // looks for such names.
    server->ResourceFolder = dir.path() + QStringLiteral("/DEMO\\RESOURCES");
    // The expected paths use the spelling on disk, "Resources", though the stored folder is in
    // capitals.
    const QString resources = dir.path() + QStringLiteral("/DEMO/Resources");

    // The file does not exist yet: only its folder is looked up on disk, and the name is placed in
    // the Temp folder below it.
    EXPECT_EQ(ShowPath(*engine, ctx, QStringLiteral("CUSTOMER_B.xlsx")),
              resources + QStringLiteral("/Temp/CUSTOMER_B.xlsx"));
    office::TextGrid grid{2, 2, [](int r, int c) { return QString::number(r * 10 + c); }};
    ScriptClass gridClass;
    gridClass.name = QStringLiteral("TStringGrid");
    const qint64 handle = engine->objects().Register(&grid, &gridClass);
    run(QStringLiteral("call StringGridToExcelSheet(\"%1\", \"Part \")").arg(handle));
    engine->objects().Unregister(&grid);
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_TRUE(QFileInfo::exists(resources + QStringLiteral("/_DUMMY1.XLSX")));
    // Nothing was made beside the application's folders.
    for (const QString& entry : QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        EXPECT_FALSE(entry.contains(u'\\')) << entry.toStdString();
}

// The mark __X is split over two runs, the second one bold, so it is found only if the text is
// searched across runs. The form field "custname" keeps its value between the "separate" and "end"
// marks, five blanks at first. The table of one row and two cells is for SetWrdCell.
const char* kTemplate =
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
    R"(<w:p><w:r><w:t xml:space="preserve">To __</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>X</w:t></w:r>)"
    R"(<w:r><w:t xml:space="preserve">, lines __L[1] and __L[2], empty [__E]</w:t></w:r></w:p>)"
    R"(<w:p><w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="custname"/><w:textInput/></w:ffData>)"
    R"(</w:fldChar></w:r><w:r><w:instrText> FORMTEXT </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)"
    R"(<w:r><w:t>     </w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)"
    R"(<w:tbl><w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl><w:sectPr/></w:body></w:document>)";

TEST_F(OfficeBuiltins, WordTemplateFilledFromTheProceduresVariables)
{
    // An empty document supplies the other parts a valid package needs; only word/document.xml is
    // then replaced by the text above.
    office::DocxDocument empty = office::DocxDocument::CreateEmpty(QStringLiteral("t.docx"));
    empty.Save(file(QStringLiteral("template.docx")));
    office::ZipPackage package = office::ZipPackage::ReadFile(file(QStringLiteral("template.docx")));
    package.Put(QStringLiteral("word/document.xml"), kTemplate);
    package.WriteFile(file(QStringLiteral("template.docx")));
    // Copied before the script runs, so the form is filled from an untouched template and not from
    // a document already changed.
    QFile::copy(file(QStringLiteral("template.docx")), file(QStringLiteral("form.docx")));

    // The order matters: variables are prepared first, the document is opened before anything is
    // sent to it, and the cell is set before the save. Saved as "out.doc", the document is closed
    // and read back as "out.docx".
    runWith(QStringLiteral(R"(call FixVarsForWord
call OpenWordDoc("template.docx")
call SendVarsToWordDoc("template.docx")
call SendVarsToWordDoc1("template")
call SetWrdCell(1, 1, 2, "42.50")
call SaveAsWordDoc("template.docx", "out.doc")
call SendVarsToWordDocForm("form.docx")
call CloseWordDoc("out.docx"))"),
            {{QStringLiteral("X"), QStringLiteral("Alice"), 0},
             {QStringLiteral("L"), QStringLiteral("a"), 1},
             {QStringLiteral("L"), QStringLiteral("b"), 2},
             {QStringLiteral("E"), QString(), 0},
             {QStringLiteral("CUSTNAME"), QStringLiteral("ACME"), 0}});
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    const office::DocxDocument out = office::DocxDocument::Open(file(QStringLiteral("out.docx")));
    // An empty variable leaves a single blank, so "[__E]" becomes "[ ]", and no part of the marks
    // remains. __L[1] takes the script's L[1], "a".
    EXPECT_TRUE(out.BodyText().startsWith(QStringLiteral("To Alice, lines a and b, empty [ ]\n")))
        << out.BodyText().toStdString();
    EXPECT_TRUE(out.BodyText().contains(QStringLiteral("42.50")));
    // Array value n is the document variable NAME[n + 1].
    EXPECT_EQ(out.Variable(QStringLiteral("L[2]")), QStringLiteral("a"));
    EXPECT_EQ(out.Variable(QStringLiteral("L[3]")), QStringLiteral("b"));
    EXPECT_EQ(out.Variable(QStringLiteral("X")), QStringLiteral("Alice"));
    // The form field is called "custname" and the variable CUSTNAME, so they are matched whatever
    // their case. The filled form is saved under its own name.
    EXPECT_TRUE(
        office::DocxDocument::Open(file(QStringLiteral("form.docx"))).BodyText().contains(QStringLiteral("ACME")));
    // Closing must leave no document with the server.
    EXPECT_TRUE(dynamic_cast<TWordServer&>(*host->Office().Word).Documents.empty());
}

TEST_F(OfficeBuiltins, WordRefusesNamesOutsideTheFolderAndLegacyFiles)
{
    QFile legacy(file(QStringLiteral("old.doc")));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // Closed here so that the bytes are on disk when the script opens the file.
    legacy.close();
    // The first name climbs out of the folder, the second is a file in the old format, and the
    // cell call has no document open to work on.
    for (const char* line :
         {"call OpenWordDoc(\"..\\x.docx\")", "call OpenWordDoc(\"old.doc\")", "call SetWrdCell(\"t\", 1, 1, \"x\")"}) {
        RunState() = ScriptRunState{};
        run(QString::fromLatin1(line));
        EXPECT_EQ(RunState().ErrorCount, 1) << line;
        // An implication written as an "or": the error must mention "legacy" for the line that
        // opens old.doc, and the other lines pass whatever their text says.
        EXPECT_TRUE(RunState().LastError.contains(QLatin1String("legacy")) || !QByteArray(line).contains("old"))
            << line;
    }
    // A missing file opens a new empty document, as the open falls back.
    RunState() = ScriptRunState{};
    run(QStringLiteral("call OpenWordDoc(\"missing.docx\")"));
    EXPECT_EQ(RunState().ErrorCount, 0);
    // The new document gets a default name, not the name asked for, so a later call that uses
    // "missing.docx" cannot rely on the active document's name.
    EXPECT_EQ(dynamic_cast<TWordServer&>(*host->Office().Word).Active().doc.Name(), QStringLiteral("Document1"));
}

}  // namespace
}  // namespace zentra::test
