// The grid data import: a workbook loaded into the "Import Data" window by the mouse, the
// head rows typed by keys, and Run writing the rows to the database; below the window,
// the value forms of each type word, the template's placeholders, the refused UPDATE
// without a record to tie to, and a bad row that rolls the whole grid back.

#include "admin/database_manager.h"
#include "admin/grid_import.h"
#include "admin/grid_import_window.h"
#include "core/users/user_interaction.h"
#include "office/workbook.h"
#include "office/xlsx_writer.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"
#include "platform/format/format_settings.h"
#include "storage/tables/table_builtins.h"
#include "tests/storage/session_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace zentra::test {
namespace {

// Exercises the grid import two ways: through its windows, driven by simulated clicks and keys,
// and by direct calls of GridFromWorkbookFile and RunGridImport. For the windows, a
// WorkbookChooser placed in app.User answers the file question, so it has to be there before the
// load button is clicked. The fixture writes workbooks into the test's directory and builds
// ImportGrid values in code. What an import left in CUST is read back with rowsOutside and
// countOutside. Many log and note texts are compared word for word, so rewording them in the
// program breaks these tests.
class WorkbookChooser : public UserInteraction {
public:
    explicit WorkbookChooser(QString path) : path(std::move(path)) {}
    // Answers every question with the same path and keeps only the title, so a test can check
    // which question was put. The result always holds a value: a cancelled choice is not played
    // here.
    std::optional<QString> ChooseFile(const FileQuestion& question) override
    {
        asked = question.Title;
        return path;
    }
    QString path;
    QString asked;
};

class GridImportTest : public SessionFixture {
protected:
    // A one-sheet workbook of text cells, numbers where the text reads as one.
    QString workbook(const QString& name, const QList<QStringList>& rows)
    {
        office::Workbook book;
        office::Sheet& sheet = book.AddSheet("Data");
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                // An empty text writes no cell, so a row given as {} leaves a real gap in the
                // sheet.
                if (rows[r][c].isEmpty())
                    continue;
                // Sheet positions count from 1: rows[0][0] goes to row 1, column 1.
                office::Cell& cell = sheet.At(r + 1, c + 1);
                bool number = false;
                cell.number = rows[r][c].toDouble(&number);
                cell.kind = number ? office::CellKind::Number : office::CellKind::Text;
                cell.text = number ? QString() : rows[r][c];
            }
        const QString path = dir.filePath(name);
        office::WriteXlsx(book, path);
        return path;
    }

    // The lists run parallel, one entry per column. Defaults, and the WHERE marks when none are
    // passed, are filled with blanks to the width of names; types and rows are taken as given, so
    // the caller keeps them equally wide.
    static ImportGrid grid(QStringList names, QStringList types, QList<QStringList> rows, QStringList where = {})
    {
        ImportGrid g;
        g.fieldNames = names;
        g.fieldTypes = types;
        g.defaults = QStringList(names.size(), QString());
        g.where = where.isEmpty() ? QStringList(names.size(), QString()) : where;
        g.rows = rows;
        return g;
    }

    // Without the environment variable the picture lands in the test's own directory, so the
    // caller can save unconditionally.
    QString screenshot(const QString& name) const
    {
        return QDir(qEnvironmentVariable("ZENTRA_TEST_SCREENSHOTS", dir.path())).filePath(name);
    }
};

// Types a text into a grid cell as the user does: a double click opens its editor.
void typeIntoCell(QTableWidget& grid, int row, int column, const QString& text)
{
    // A cell scrolled out of view has no point inside the viewport to click, so it is brought in
    // before its rectangle is measured.
    grid.scrollToItem(grid.item(row, column));
    const QRect cell = grid.visualRect(grid.model()->index(row, column));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    // The opened editor holds the keyboard focus, which is how it is found. A failed ASSERT here
    // leaves only this helper; the calling test goes on with the failure recorded.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    // Selects the old text so that the typed one replaces it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    // Return commits the editor's text to the cell; until then the grid still holds the old one.
    QTest::keyClick(editor, Qt::Key_Return);
}

// Searches all descendants and compares the whole caption, so a shortcut mark (&) in it would
// count as a difference. Null when nothing matches.
QPushButton* button(QWidget& window, const QString& text)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QCheckBox* box(QWidget& window, const QString& text)
{
    for (QCheckBox* b : window.findChildren<QCheckBox*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

TEST_F(GridImportTest, TheManagerOpensTheWindowAndAWorkbookIsImportedByMouseAndKeys)
{
    // The heading is sheet row 1, so the three customers stand in rows 2 to 4, the gap is row 5
    // and C9 is row 6. That gives the "rows 6 to 6 (1 with values)" of the message below.
    const QString file = workbook("customers.xlsx", {{"CODE", "NAME", "AMOUNT"},
                                                     {"C1", "Acme", "12.5"},
                                                     {"C2", "O'Neil & Sons", ""},
                                                     {"C3", "Zeta", "7"},
                                                     {},
                                                     {"C9", "after the gap", "1"}});
    // Kept under its own type as well as in app.User, so the recorded title can be read after the
    // click.
    auto user = std::make_shared<WorkbookChooser>(file);
    app.User = user;

    DatabaseManagerWindow manager(*ctx, {}, "OPEN_DEVELOPER", {});
    manager.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));
    auto* bar = manager.findChild<QMenuBar*>();
    QMenu* importMenu = nullptr;
    // text() returns a copy, so removing the shortcut mark leaves the menu itself unchanged.
    for (QAction* top : bar->actions())
        if (top->text().remove(u'&') == "Import")
            importMenu = top->menu();
    ASSERT_NE(importMenu, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(importMenu->menuAction()).center());
    // The popup must be on screen before the position of its entry can be clicked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(importMenu));
    QTest::mouseClick(importMenu, Qt::LeftButton, {},
                      importMenu->actionGeometry(manager.Action("from MS-EXCEL")).center());
    // The cast gives null both for a missing child and for one of another type, so a single check
    // covers the two.
    auto* window = dynamic_cast<GridImportWindow*>(manager.findChild<QWidget*>("ImportDataFrm"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), "Import Data");

    // Ticked before loading, so that row 1 becomes the field names instead of a data row.
    QTest::mouseClick(box(*window, "First Row Contains Field Names"), Qt::LeftButton);
    QTest::mouseClick(button(*window, "Load Data To Grid"), Qt::LeftButton);
    EXPECT_EQ(user->asked, "Select the File that contains the Data to Import");
    auto* grid = window->findChild<QTableWidget*>("Grid");
    ASSERT_TRUE(grid->isVisible());
    ASSERT_EQ(grid->columnCount(), 3);
    // Four head rows stand above the data: names in grid row 0, types in row 1. The second
    // customer is therefore grid row 4 + 1 = 5.
    ASSERT_EQ(grid->rowCount(), 4 + 3) << "the load stops at the first empty row";
    EXPECT_EQ(window->findChild<QPlainTextEdit*>("Memo1")->toPlainText(),
              "The load stopped at the empty row 5: rows 6 to 6 of the sheet (1 with values) were not loaded");
    EXPECT_EQ(grid->verticalHeaderItem(1)->text(), "FieldTypes:");
    EXPECT_EQ(grid->item(0, 1)->text(), "NAME");
    EXPECT_EQ(grid->item(5, 1)->text(), "O'Neil & Sons");

    // Lower and upper case are mixed: the run has to take both spellings of the type word.
    typeIntoCell(*grid, 1, 0, "string");
    typeIntoCell(*grid, 1, 1, "STRING");
    typeIntoCell(*grid, 1, 2, "FLOAT");
    QTest::mouseClick(window->findChild<QLineEdit*>("Edit3"), Qt::LeftButton);
    QTest::keyClicks(window->findChild<QLineEdit*>("Edit3"), "CUST");
    QTest::mouseClick(box(*window, "Insert"), Qt::LeftButton);
    QTest::mouseClick(button(*window, "Run"), Qt::LeftButton);

    const QString log = window->findChild<QPlainTextEdit*>("Memo1")->toPlainText();
    EXPECT_TRUE(log.endsWith("Import ok!\n\nData Import Finished")) << log.toStdString();
    // C2's missing amount arrives as NULL, the apostrophe in its name survives, and C9 from below
    // the gap is absent.
    EXPECT_EQ(rowsOutside("SELECT CODE, NAME, AMOUNT FROM CUST ORDER BY CODE"),
              (QStringList{"C1|Acme|12.5", "C2|O'Neil & Sons|<null>", "C3|Zeta|7"}));
    window->grab().save(screenshot("grid_import.png"));
}

// The program's own list workbook: its title alone in row 1, row 2 empty, the column
// titles in row 3, then more rows than a grid takes. The table is read below the title,
// and the log says what was left out.
TEST_F(GridImportTest, TheProgramsOwnListWorkbookIsReadBelowItsTitleAndWhatIsLeftOutIsSaid)
{
    QList<QStringList> rows{{"Customers"}, {}, {"CODE", "NAME"}};
    // Nine rows more than the bound. Data starts in sheet row 4, so the last loaded one is row 3 +
    // kMaxGridDataRows and the nine after it are left out.
    const int listed = kMaxGridDataRows + 9;
    for (int n = 1; n <= listed; ++n)
        rows << QStringList{QStringLiteral("C%1").arg(n), QStringLiteral("Customer %1").arg(n)};
    // Lands in column 3, which has no title, and in a row beyond the bound. The columns note must
    // still mention it, so the search for untitled values has to reach past the loaded rows.
    rows.last() << "a stray value";
    auto user = std::make_shared<WorkbookChooser>(workbook("list.xlsx", rows));
    app.User = user;
    GridImportWindow window(*ctx);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(box(window, "First Row Contains Field Names"), Qt::LeftButton);
    QTest::mouseClick(button(window, "Load Data To Grid"), Qt::LeftButton);

    auto* grid = window.findChild<QTableWidget*>("Grid");
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), "CODE");
    EXPECT_EQ(grid->item(0, 1)->text(), "NAME");
    ASSERT_EQ(grid->rowCount(), 4 + kMaxGridDataRows);
    EXPECT_EQ(grid->item(4, 0)->text(), "C1");
    // The last grid row holds the customer numbered exactly kMaxGridDataRows, so no row was
    // skipped or doubled on the way.
    EXPECT_EQ(grid->item(4 + kMaxGridDataRows - 1, 1)->text(), QStringLiteral("Customer %1").arg(kMaxGridDataRows));
    const int lastSheetRow = 3 + listed;
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n'),
              (QStringList{"Row 1 holds the title \"Customers\": the table was read from row 3 on",
                           QStringLiteral("Rows %1 to %2 of the sheet were not loaded: at most %3 rows are loaded at a "
                                          "time")
                               .arg(4 + kMaxGridDataRows)
                               .arg(lastSheetRow)
                               .arg(kMaxGridDataRows),
                           "Columns 3 to 3 of the sheet hold values but no title in row 3: they were not loaded"}));
}

TEST_F(GridImportTest, TypeWordsHaveTheirFieldTypeCodes)
{
    // " Float " shows that surrounding blanks and letter case do not matter; an unknown word and
    // an empty one both give -1.
    const struct {
        const char* word;
        int code;
    } cases[] = {{"STRING", 1},  {"widestring", 24}, {"MEMO", 16},   {"DATE", 9},   {"DATETIME", 11},
                 {"INTEGER", 3}, {"AUTOINC", 14},    {" Float ", 6}, {"MONEY", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(GridFieldTypeCode(c.word), c.code) << c.word;
}

TEST_F(GridImportTest, TemplatePlaceholdersTakeTheirOwnColumnsBound)
{
    // Eleven columns: "_cell_1" must not also stand in front of "_cell_10" and "_cell_11".
    QStringList names, types;
    QStringList row;
    for (int c = 1; c <= 11; ++c) {
        names << QString("F%1").arg(c);
        types << "STRING";
        row << QString("v%1").arg(c);
    }
    // If this text were pasted into the statement, its quote would end the literal and the rest
    // would run as SQL. It has to come back as one plain value, with the 'keep' row still there.
    row[1] = "O'Neil'); DELETE FROM CUST; --";
    row[2] = "";
    // Placeholders count from 1 and lists from 0, so index 3 is _cell_4.
    types[3] = "INTEGER";
    row[3] = "1,234";  // thousands separator of the application's format
    ExecuteSQL("INSERT INTO CUST (CODE, NAME) VALUES ('keep', 'me')", ctx);

    // The options are table, insert, update and own statement. With a statement given, the table
    // stays empty and both flags are off. _cell_10 takes "v10", _cell_2 the text with the quote,
    // and _cell_4 turns "1,234" into 1234.
    const GridImportOutcome done = RunGridImport(
        grid(names, types, {row}),
        {{}, false, false, "INSERT INTO CUST (CODE, NAME, AMOUNT) VALUES (_cell_10, _cell_2, _cell_4)"}, *ctx);
    ASSERT_TRUE(done.ok) << done.log.join('\n').toStdString();
    EXPECT_EQ(rowsOutside("SELECT CODE, NAME, AMOUNT FROM CUST ORDER BY CUST_ID"),
              (QStringList{"keep|me|<null>", "v10|O'Neil'); DELETE FROM CUST; --|1234"}));

    // An empty text is NULL, not an empty text.
    RunGridImport(grid(names, types, {row}), {{}, false, false, "UPDATE CUST SET NAME = _cell_3 WHERE CODE = 'keep'"},
                  *ctx);
    EXPECT_EQ(rowsOutside("SELECT NAME FROM CUST WHERE CODE = 'keep'"), QStringList{"<null>"});
}

TEST_F(GridImportTest, NumbersAreReadWithTheApplicationsSeparators)
{
    // The settings are shared by the whole program, so the old ones are kept for putting back.
    const FormatSettings before = AppFormatSettings();
    FormatSettings european = before;
    european.thousandSeparator = u'.';
    european.decimalSeparator = u',';
    SetAppFormatSettings(european);
    const GridImportOutcome done = RunGridImport(grid({"CODE", "AMOUNT"}, {"STRING", "FLOAT"}, {{"E1", "1.234,50"}}),
                                                 {"CUST", true, false, {}}, *ctx);
    // Restored before the first ASSERT, because a failing one leaves the test at once and later
    // tests would read numbers with the wrong separators. Here "1.234,50" loses its dot, the comma
    // becomes the decimal point, and 1234.5 is stored.
    SetAppFormatSettings(before);
    ASSERT_TRUE(done.ok) << done.log.join('\n').toStdString();
    EXPECT_EQ(rowsOutside("SELECT AMOUNT FROM CUST WHERE CODE = 'E1'"), QStringList{"1234.5"});
}

TEST_F(GridImportTest, AnUpdateIsTiedToItsRecordOrRefused)
{
    ExecuteSQL("INSERT INTO CUST (CODE, NAME) VALUES ('A', 'old a')", ctx);
    ExecuteSQL("INSERT INTO CUST (CODE, NAME) VALUES ('B', 'old b')", ctx);
    const ImportGrid byCode = grid({"CODE", "NAME"}, {"STRING", "STRING"}, {{"A", "new a"}});

    // Neither the key column nor a WHERE mark: it would rename every customer.
    GridImportOutcome refused = RunGridImport(byCode, {"CUST", false, true, {}}, *ctx);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.rowsDone, 0);
    EXPECT_EQ(refused.log.join('\n'), "An UPDATE of CUST needs its key column CUST_ID or a marked WHERE column");
    EXPECT_EQ(rowsOutside("SELECT NAME FROM CUST ORDER BY CODE"), (QStringList{"old a", "old b"}));

    ImportGrid marked = byCode;
    // One mark per column: CODE now goes into the WHERE, so only customer A is renamed.
    marked.where = {"x", ""};
    ASSERT_TRUE(RunGridImport(marked, {"CUST", false, true, {}}, *ctx).ok);
    EXPECT_EQ(rowsOutside("SELECT NAME FROM CUST ORDER BY CODE"), (QStringList{"new a", "old b"}));

    // The key column needs no mark. B was inserted second and has CUST_ID 2, so it is the row that
    // changes.
    const ImportGrid byKey = grid({"CUST_ID", "NAME"}, {"INTEGER", "STRING"}, {{"2", "by key"}});
    ASSERT_TRUE(RunGridImport(byKey, {"CUST", false, true, {}}, *ctx).ok);
    EXPECT_EQ(rowsOutside("SELECT NAME FROM CUST ORDER BY CODE"), (QStringList{"new a", "by key"}));

    // Names are the dictionary's: a column naming something else is refused before any SQL.
    GridImportOutcome unknown = RunGridImport(
        grid({"CODE", "NAME; DROP TABLE CUST"}, {"STRING", "STRING"}, {{"A", "x"}}), {"CUST", true, false, {}}, *ctx);
    EXPECT_FALSE(unknown.ok);
    EXPECT_TRUE(unknown.log.join('\n').contains("which is no field of CUST"));
}

TEST_F(GridImportTest, ABadRowRollsTheWholeGridBackAndSaysWhichLine)
{
    // Both bad values fail while being converted by the column's type word: "12x" has a trailing
    // letter, and "31.31.2020" has no valid month.
    const struct {
        const char* type;
        const char* bad;
        const char* says;
    } cases[] = {{"FLOAT", "12x", "Line 3, column 2: \"12x\" is not a number"},
                 {"DATE", "31.31.2020", "Line 3, column 2: \"31.31.2020\" is not a date"}};
    for (const auto& c : cases) {
        const ImportGrid g = grid({"CODE", "AMOUNT"}, {"STRING", c.type}, {{"R1", ""}, {"R2", ""}, {"R3", c.bad}});
        const GridImportOutcome done = RunGridImport(g, {"CUST", true, false, {}}, *ctx);
        EXPECT_FALSE(done.ok);
        // Counts the rows written before the failure, although they are rolled back: it says 2
        // while the table holds none.
        EXPECT_EQ(done.rowsDone, 2);
        EXPECT_TRUE(done.log.contains(c.says)) << done.log.join('\n').toStdString();
        EXPECT_TRUE(done.log.contains("Line 3 failed: nothing of this import was kept"));
        // The empty table is also what the next case starts from.
        EXPECT_EQ(countOutside("CUST"), 0) << c.type;
    }
}

// A heading of 255 titles is loaded whole; a 256th titled column is left out and the notes
// say it was the bound, not a missing title.
TEST_F(GridImportTest, TwoHundredFiftyFiveColumnsAreLoadedAndTheNextIsLeftOutAndSaid)
{
    // One pass exactly at the bound and one a single column over it; both must give the same grid
    // and differ only in the notes.
    for (const int titled : {kMaxGridColumns, kMaxGridColumns + 1}) {
        SCOPED_TRACE(titled);
        QStringList heading, values;
        for (int c = 1; c <= titled; ++c) {
            // Title and value carry the column's number, so the last entries show which column the
            // load ended at.
            heading << QStringLiteral("F%1").arg(c);
            values << QString::number(c);
        }
        const ImportGrid g =
            GridFromWorkbookFile(workbook(QStringLiteral("cols%1.xlsx").arg(titled), {heading, values}), true);
        ASSERT_EQ(g.ColumnCount(), kMaxGridColumns);
        EXPECT_EQ(g.fieldNames.last(), "F255");
        ASSERT_EQ(g.rows.size(), 1);
        EXPECT_EQ(g.rows[0].last(), "255");
        if (titled == kMaxGridColumns)
            EXPECT_TRUE(g.notes.isEmpty()) << g.notes.join('|').toStdString();
        else
            EXPECT_EQ(g.notes, QStringList{"Columns 256 to 256 of the sheet were not loaded: at most 255 columns are "
                                           "loaded at a time"});
    }
}

TEST_F(GridImportTest, TheLoadStopsAtTheFirstEmptyHeaderCellAndRefusesLegacyWorkbooks)
{
    // The untitled third column ends the heading, so "D" is not taken although it has a title. The
    // "x" in row 3 then lies outside the two imported columns, and that row counts as empty.
    const QString file = workbook("wide.xlsx", {{"A", "B", "", "D"}, {"1", "2", "3", "4"}, {"", "", "", "x"}});
    const ImportGrid withNames = GridFromWorkbookFile(file, true);
    EXPECT_EQ(withNames.fieldNames, (QStringList{"A", "B"}));
    ASSERT_EQ(withNames.rows.size(), 1) << "a row whose imported cells are empty ends the data";
    EXPECT_EQ(withNames.rows[0], (QStringList{"1", "2"}));
    // Without names row 1 is data too, which makes two rows; row 3 still ends the load.
    EXPECT_EQ(GridFromWorkbookFile(file, false).rows.size(), 2);

    QFile legacy(dir.filePath("old.xls"));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    // Closed first so that all bytes are on disk when the loader opens the file.
    legacy.close();
    try {
        GridFromWorkbookFile(legacy.fileName(), true);
        // Reached only if nothing was thrown; without it, a loader that quietly accepted the file
        // would pass.
        ADD_FAILURE() << "a legacy workbook was taken";
    } catch (const std::exception& error) {
        EXPECT_TRUE(QString(error.what()).contains("older .xls kind")) << error.what();
    }
}

}  // namespace
}  // namespace zentra::test
