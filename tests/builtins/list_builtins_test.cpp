// The built-ins on the top form's data list, run as scripts the way an application's
// code calls them: locators that find across pages, fixed rows and columns, note lists,
// the filter menu commands, the chart collection, the windows that do not exist yet, and
// the export of a 10,000-row list to a workbook that reads back with its cells and formats.

#include "app/builtin_ports_wiring.h"
#include "app/form_ports_wiring.h"
#include "builtins/appl_script_host.h"
#include "builtins/forms/form_access.h"
#include "builtins/forms/form_command_families.h"
#include "builtins/office/office_servers.h"
#include "builtins/register_builtins.h"
#include "builtins/script_classes.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "controls/register_controls.h"
#include "core/context/gui_mode.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "office/xlsx_reader.h"
#include "office/xlsx_writer.h"
#include "office/zip_package.h"
#include "platform/base/path_resolver.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/std_controls.h"
#include "storage/resources/project_folders.h"
#include "storage/tables/table_builtins.h"
#include "tests/controls/list_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace zentra::test {
namespace {

class ListBuiltins : public ListFixture {
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        // The forms run on an engine with the whole library, as in the running program.
        runtime.reset();
        applHost = std::make_unique<TApplScriptHost>(app);
        engine = std::make_unique<ScriptEngine>(applHost.get());
        RegisterLibraryBuiltins(*engine);
        classes = std::make_unique<TScriptClasses>(*engine);
        RegisterScriptClasses(*engine, app, *classes);
        runtime = std::make_unique<FormRuntime>(app, *engine);
        RegisterFormPorts(app, *runtime);
        RegisterFormControls(*runtime);
        WireBuiltinPorts(app);
        app.Services.OpenWithShell = [this](const QString& path) { shownFiles << path; };
        SetGuiMode(true);
    }
    void TearDown() override
    {
        SetGuiMode(false);
        app.Services.BrowseFilter = nullptr;
        app.Services.OpenWithShell = nullptr;
        ListFixture::TearDown();
        classes.reset();
        engine.reset();
        applHost.reset();
    }
    QString run(const QString& script)
    {
        RunState().LastError.clear();
        try {
            engine->RunCommandText(script, form, ctx);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return RunState().LastError;
    }
    QStringList shownFiles;
    QString current(TDList& list) { return list.Rows()->fieldByName("NAME").asString(); }

    std::unique_ptr<TApplScriptHost> applHost;  // the application's host: its Excel server
    std::unique_ptr<TScriptClasses> classes;
};

TEST_F(ListBuiltins, LocatorsFindAcrossPagesUntilSwitchedOff)
{
    addCustomers(60);
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(run("call SetLocator(\"name\", \"Customer 47\")"), "");
    EXPECT_EQ(current(*list), "Customer 47");
    EXPECT_EQ(list->Grid()->Cells(1, list->CursorRow()), "Customer 47");
    EXPECT_EQ(list->SearchField(0)->Text(), "Customer 47");
    // A field no column shows changes nothing.
    EXPECT_EQ(run("call SetLocator(\"NO_SUCH\", \"Alpha\")"), "");
    EXPECT_EQ(current(*list), "Customer 47");

    EXPECT_EQ(run("call DisableLocators()"), "");
    EXPECT_TRUE(list->LocatorsOff());
    EXPECT_FALSE(list->SearchField(0)->Enabled());
    list->SearchField(0)->SetText("Customer 12");
    EXPECT_EQ(current(*list), "Customer 47");
}

TEST_F(ListBuiltins, ApplyFilterHandsTheLocatorsToTheBrowseFilterAndTheMenuCommandsFilterTheList)
{
    addCustomers(20);
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    QStringList filtered;
    app.Services.BrowseFilter = [&](TDForm* f, const QString& condition, int code) {
        EXPECT_EQ(f, form);
        filtered << QStringLiteral("%1|%2|%3|%4")
                        .arg(condition)
                        .arg(code)
                        .arg(list->SearchField(0)->Text(), list->SearchField(1)->Text());
    };
    EXPECT_EQ(run("call ApplyFilter(\"CITY\", \"City 3\")"), "");
    // The current cell's text becomes its column's filter; then every filter is emptied.
    list->Grid()->SetCol(1);
    list->Navigate(list_move::First);
    // The menu commands act on the list itself (as its right-click menu does), not through
    // the form's browse filter.
    EXPECT_EQ(run("call MenuExec(11128)"), "");
    EXPECT_EQ(list->SearchField(0)->Text(), "Alpha");
    EXPECT_EQ(list->SearchField(1)->Text(), "City 3");
    EXPECT_EQ(run("call MenuExec(11129)"), "");
    EXPECT_EQ(list->SearchField(0)->Text(), "");
    EXPECT_EQ(list->SearchField(1)->Text(), "");
    EXPECT_EQ(filtered, (QStringList{"|6||City 3"}));
}

TEST_F(ListBuiltins, FixedRowsColsNotesAndMissingWindows)
{
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(run("call SetFixedRows(2)\ncall SetFixedCols()"), "");
    EXPECT_EQ(list->Grid()->FixedRows(), 2);
    EXPECT_EQ(list->Grid()->FixedCols(), 1);
    EXPECT_EQ(run("call SetFixedCols(99)"), "");  // more than the grid has: ignored
    EXPECT_EQ(list->Grid()->FixedCols(), 1);

    auto notes = std::make_shared<QStringList>();
    const QString handle = storage_handles::Put(notes);
    EXPECT_EQ(run("call PutNotes(" + handle + ", \"first\")\ncall PutNotes(0, \"lost\")"), "");
    EXPECT_EQ(*notes, QStringList{"first"});

    const QString error = run("call MassMailSender()");
    EXPECT_TRUE(error.contains("does not have yet")) << error.toStdString();
}

// A column's caption changes in the list's header now and stays with the list's columns;
// a column the list does not have, or a wrong argument count, changes nothing.
TEST_F(ListBuiltins, ColumnCaptionsChangeInTheHeader)
{
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->ColCount(), 2);
    const QString second = list->Grid()->Cells(2, 0);
    EXPECT_EQ(run("call SetColCaption(1, \"Client\")"), "");
    EXPECT_EQ(list->Grid()->Cells(1, 0), "Client");
    EXPECT_EQ(list->ColumnTitle(0), "Client");
    EXPECT_EQ(run(QStringLiteral("call SetColCaption(\"%1\", 2, \"Town\")").arg(AddressOf(form))), "");
    EXPECT_EQ(list->Grid()->Cells(2, 0), "Town");
    EXPECT_EQ(run("call SetColCaption(99, \"Nothing\")\ncall SetColCaption(1, \"A\", \"B\", \"C\")"), "");
    EXPECT_EQ(list->Grid()->Cells(1, 0), "Client");
    EXPECT_NE(second, "Town");
}

// A record another form changed is read again into the list's current row; a key that
// finds no record leaves the row as it was.
TEST_F(ListBuiltins, RefreshActiveRowReadsTheRecordAgain)
{
    addCustomers(5);
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    const int row = list->CursorRow();
    const QString key = list->KeyOfRow(row);
    ASSERT_FALSE(key.isEmpty());
    const QString before = list->Grid()->Cells(1, row);
    const QString next = list->Grid()->Cells(1, row + 1);
    exec(QStringLiteral("UPDATE CUSTOMER SET NAME = 'Renamed' WHERE CUST_ID = %1").arg(key));
    EXPECT_EQ(list->Grid()->Cells(1, row), before);  // the page is what was read
    const QString call = QStringLiteral("call RefreshActiveRow(\"%1\", \"CUSTOMER\", \"%2\", \"\")");
    EXPECT_EQ(run(call.arg(AddressOf(form), "987654")), "");
    EXPECT_EQ(list->Grid()->Cells(1, row), before);
    EXPECT_EQ(run(call.arg(AddressOf(form), key)), "");
    EXPECT_EQ(list->Grid()->Cells(1, row), "Renamed");
    EXPECT_EQ(list->Grid()->Cells(1, row + 1), next);  // the rest of the page stays
}

TEST_F(ListBuiltins, GetResInfoReadsTheFirstGroupOfAFormFile)
{
    ASSERT_NE(openBrowse(), nullptr);  // writes CUSTB.FM
    // Scripts name resources of the application's server copy.
    ctx->Application->ServerAddress = QStringLiteral("SRV");
    const QString serverCopy = dir.filePath("SRV");
    QDir().mkpath(serverCopy);
    ASSERT_EQ(ResolvePath(ServerCopyFolderOf(*ctx)), serverCopy);
    ASSERT_TRUE(QFile::copy(dir.filePath("CUSTB.FM"), serverCopy + "/CUSTB.FM"));
    const auto eval = [&](const QString& expression) {
        QString result;
        int type = 0;
        engine->EvaluateExpression(nullptr, u'=' + expression, false, result, ctx, form, type);
        return result;
    };
    EXPECT_EQ(eval("GetResInfo(\"CUSTB.FM\", \"TName\")"), "CUSTOMER");
    EXPECT_EQ(eval("GetResInfo(\"custb.fm\", \"Task\")"), "ptBrowse");
    EXPECT_EQ(eval("GetResInfo(\"CUSTB.FM\", \"kind\")"), "WORK");
    EXPECT_EQ(eval("GetResInfo(\"CUSTB.FM\", \"other\")"), "");
    EXPECT_EQ(eval("GetResInfo(\"MISSING.FM\", \"TName\")"), "");
    EXPECT_FALSE(QFile::exists(serverCopy + "/MISSING.FM"));
}

TEST_F(ListBuiltins, CreateChartStartsAndEndsTheCollection)
{
    addCustomers(10);
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(run("call CreateChart()"), "");
    EXPECT_TRUE(list->ChartColumns().collecting);
    list->CreateChart(1);
    ASSERT_TRUE(list->Rows()->moveBy(2) > 0);
    const int standing = list->Rows()->recNo();
    EXPECT_EQ(run("call CreateChart(\"any\", \"arguments\")"), "");
    EXPECT_FALSE(list->ChartColumns().collecting);
    ASSERT_NE(list->LastChart(), nullptr);
    EXPECT_EQ(list->LastChart()->Data().categoryCaption, "CITY");

    // The collected columns go to a workbook the spreadsheet program shows: the captions,
    // every row's text and a chart sheet over them; the list stays on its record.
    ASSERT_EQ(shownFiles.size(), 1);
    EXPECT_TRUE(shownFiles[0].endsWith("/TEMP/Δεδομένα1.xlsx")) << shownFiles[0].toStdString();
    const office::Workbook book = office::ReadXlsx(shownFiles[0]);
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(book.sheets[0].name, "Δεδομένα");
    ASSERT_NE(book.sheets[0].Find(1, 1), nullptr);
    EXPECT_EQ(book.sheets[0].Find(1, 1)->text, "CITY");
    EXPECT_EQ(list->Rows()->recNo(), standing);
    // Ten customers, one row each after the captions, each row's city as the rows hold it.
    db::Dataset& rows = *list->Rows();
    int row = 2;
    for (rows.first(); !rows.eof(); rows.next(), ++row) {
        const office::Cell* cell = book.sheets[0].Find(row, 1);
        EXPECT_EQ(cell ? cell->text : QString("(none)"), rows.findField("CITY")->asString()) << row;
    }
    EXPECT_EQ(row, 12);
    EXPECT_EQ(book.sheets[0].Find(12, 1), nullptr);
    EXPECT_TRUE(office::ZipPackage::ReadFile(shownFiles[0]).Contains(QStringLiteral("xl/chartsheets/sheet1.xml")));

    // A second chart takes a name of its own: the first may still be open.
    EXPECT_EQ(run("call CreateChart()"), "");
    list->CreateChart(1);
    EXPECT_EQ(run("call CreateChart()"), "");
    ASSERT_EQ(shownFiles.size(), 2);
    EXPECT_TRUE(shownFiles[1].endsWith("/TEMP/Δεδομένα2.xlsx")) << shownFiles[1].toStdString();
}

TEST_F(ListBuiltins, CreateSheetExportsEveryRowWithTheListsFormats)
{
    exec("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 10003) "
         "INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) SELECT 'Customer ' || i, 'City ' || (i % 7), 1 FROM n");
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Rows()->recordCount(), 10003);
    list->Desc.Columns[1].Alignment = 1;
    list->Navigate(list_move::LineDown);
    EXPECT_EQ(run("call CreateSheet()"), "");
    // The rows are back on the user's record.
    EXPECT_EQ(list->Rows()->recNo(), 2);
    // The user's spreadsheet program is asked to open it.
    ASSERT_EQ(shownFiles.size(), 1);
    EXPECT_TRUE(shownFiles[0].endsWith("CUSTB.xlsx")) << shownFiles[0].toStdString();

    TExcelServer* excel = ExcelServer(*engine, false);
    ASSERT_NE(excel, nullptr);
    ASSERT_FALSE(excel->Workbooks.empty());
    // The rows went straight to the shown file; the server reads it only when asked.
    EXPECT_TRUE(excel->Workbooks.front().unread);
    const office::Workbook book = office::ReadXlsx(shownFiles[0]);
    ASSERT_FALSE(book.sheets.empty());
    const office::Sheet& sheet = book.sheets.front();
    const auto text = [&](int row, int col) {
        const office::Cell* cell = sheet.Find(row, col);
        return cell ? office::CellValueText(*cell) : QString();
    };
    const auto style = [&](int row, int col) {
        const office::Cell* cell = sheet.Find(row, col);
        return book.Style(cell ? cell->style : 0);
    };
    EXPECT_EQ(text(1, 1), form->Caption());
    EXPECT_EQ(style(1, 1).fontColor, 255);
    EXPECT_TRUE(style(1, 1).bold);
    EXPECT_EQ(text(3, 1), "NAME");
    EXPECT_EQ(text(3, 2), "CITY");
    EXPECT_TRUE(style(3, 1).bold);
    EXPECT_EQ(style(3, 1).fontColor, 16711680);
    EXPECT_EQ(style(3, 2).align, office::HAlign::Right);
    EXPECT_EQ(style(3, 1).borderWeight, 4);
    EXPECT_EQ(sheet.columnWidths.at(1), 120 / 8);
    EXPECT_EQ(text(4, 1), "Alpha");
    EXPECT_EQ(text(5, 2), "Nicosia");
    EXPECT_EQ(style(5, 2).align, office::HAlign::Right);
    EXPECT_EQ(style(5, 2).borderWeight, 2);
    EXPECT_EQ(text(4 + 10002, 1), "Customer 10003");
    EXPECT_EQ(text(4 + 10002, 2), "City 0");
    EXPECT_EQ(sheet.LastRow(), 4 + 10002);
    // A script that goes on with the workbook finds it read from that file.
    EXPECT_EQ(excel->First().book.sheets.front().LastRow(), 4 + 10002);
    EXPECT_FALSE(excel->Workbooks.front().unread);
}

TEST_F(ListBuiltins, OnlyABrowseListExports)
{
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    list->Group()->Task = TTask::ptBrowseEdit;
    EXPECT_EQ(run("call CreateSheet()"), "");
    TExcelServer* excel = ExcelServer(*engine, false);
    EXPECT_TRUE(!excel || excel->Workbooks.empty());
}

}  // namespace
}  // namespace zentra::test
