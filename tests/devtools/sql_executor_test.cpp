// The SQL executor: which texts run as statements, as SELECTs or not at all; the window
// driven by keys over a port that records what reached the session: the 100-row text and
// grid, a statement's rows changed, failures in the result panel, "Create Browser" on
// "BROWSE <table>" and on a SELECT, "Run Update Records" and SQL files.

#include "devtools/sql_executor.h"
#include "tests/devtools/devtools_fixture.h"
#include "tests/support/screen_text.h"

#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace zentra::test {
namespace {

// The kind decides what the window does with a text: Select goes to port.select, Dml to
// port.execute, and None reaches neither, as the window tests below show.
TEST(SqlExecutorText, Classification)
{
    const struct {
        const char* text;
        SqlTextKind kind;
    } cases[] = {
        {"select * from T", SqlTextKind::Select},          // upper-cased before the test
        {"        SELECT * FROM T", SqlTextKind::Select},  // eight characters before it
        {"         SELECT * FROM T", SqlTextKind::None},   // nine are too many
        {"update T set A = 1", SqlTextKind::Dml},
        {"INSERT INTO T VALUES (1)", SqlTextKind::Dml},
        {"Delete from T", SqlTextKind::Dml},
        {" DELETE FROM T", SqlTextKind::None},  // a leading blank: not a statement
        {"DROP TABLE T", SqlTextKind::None},
        {"SELECT\nNAME FROM T", SqlTextKind::None},  // "SELECT " with its blank
        {"", SqlTextKind::None},
    };
    // The text is streamed into the message so that a failing row of the table can be told from
    // the others.
    for (const auto& c : cases)
        EXPECT_EQ(ClassifySqlText(QString::fromLatin1(c.text)), c.kind) << c.text;
}

// Both helpers work on the text alone and give an empty string when it does not start with their
// exact upper-case keyword. A trailing line break is not part of the table name.
TEST(SqlExecutorText, TablesNamedByBrowseAndByUpdateRecords)
{
    EXPECT_EQ(BrowseTableOf(QStringLiteral("BROWSE CUSTOMER")), "CUSTOMER");
    EXPECT_EQ(BrowseTableOf(QStringLiteral("BROWSE CUSTOMER\n")), "CUSTOMER");
    EXPECT_EQ(BrowseTableOf(QStringLiteral("browse CUSTOMER")), "");  // case-sensitive
    EXPECT_EQ(UpdateRecordsTableOf(QStringLiteral("SELECT CUSTOMER.* FROM CUSTOMER WHERE (CITY='X')")), "CUSTOMER");
    EXPECT_EQ(UpdateRecordsTableOf(QStringLiteral("SELECT CODE FROM CUSTOMER")), "CODE");  // no "." : the whole word
    EXPECT_EQ(UpdateRecordsTableOf(QStringLiteral("select CUSTOMER.* FROM CUSTOMER")), "");
}

// Drives a real window over a port whose callbacks append a tagged line to ran, so a test can
// check what was sent, and in which order, without a database.
class SqlExecutor : public testing::Test {
protected:
    SqlExecutor()
    {
        // The text is logged before the throw, so a failing SELECT also leaves its entry in ran.
        port.select = [this](const QString& sql) {
            ran << "select:" + sql;
            // The exception's message is what the result panel shows after "Query failed :".
            if (sql.contains("NOWHERE"))
                throw std::runtime_error("no such table: NOWHERE");
            SqlRows rows;
            rows.columns = QStringList{"CODE", "NAME"};
            // More records than rows are handed over, so the total in the message (250) and the
            // rows in the grid (100) cannot be confused.
            rows.recordCount = 250;
            for (int i = 0; i < kExecutorRowLimit; ++i)
                rows.rows.push_back({QString::number(i), QStringLiteral("name %1").arg(i)});
            return rows;
        };
        port.execute = [this](const QString& sql) -> qint64 {
            ran << "execute:" + sql;
            return 3;
        };
        port.createBrowser = [this](const QString& table, const QStringList& lines) {
            // The bar parts table from text: "browser:CUSTOMER|" is a table without lines,
            // "browser:|SELECT NAME FROM T" a query without a table.
            ran << "browser:" + table + u'|' + lines.join(u'/');
        };
        port.createReport = [this](const QStringList& lines) { ran << "report:" + lines.join(u'/'); };
        port.updateRecords = [this](const QString& table, const QString& sql) {
            ran << "update_records:" + table + u'|' + sql;
        };
        window = std::make_unique<SqlExecutorWindow>(port, user);
        window->show();
        window->activateWindow();
        // EXPECT and not ASSERT, because a fatal assertion returns from its function with a value,
        // which a constructor cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Replaces whatever the editor holds: the old text is selected and deleted first, so a test
    // can call this several times.
    void type(const QString& text)
    {
        screen::ClickAndSelectAll(window->editor()->viewport());
        screen::Key(window.get(), Qt::Key_Delete);
        screen::Type(window.get(), text);
    }
    // Looks one level deep for an exact item text and triggers the first match. The trigger runs
    // directly connected slots before it returns, so results can be checked on the next line. An
    // unknown item fails the test but does not stop it.
    void menu(const QString& item)
    {
        for (QAction* top : window->menuBar()->actions())
            for (QAction* action : top->menu()->actions())
                if (action->text() == item)
                    return action->trigger();
        ADD_FAILURE() << "no menu item " << item.toStdString();
    }

    ScriptedUser user;
    SqlExecutorPort port;
    QStringList ran;
    // Declared last and so destroyed first, while the members that the port's callbacks use
    // through this still exist.
    std::unique_ptr<SqlExecutorWindow> window;
};

TEST_F(SqlExecutor, ASelectShowsItsFirstHundredRowsAndSaysSo)
{
    EXPECT_EQ(window->windowTitle(), "zentra Remote SQL Executor");
    type(QStringLiteral("select CODE, NAME from ITEMS"));
    QTest::keyClick(window->editor(), Qt::Key_F9);
    // The SELECT arrives in the case it was typed in; upper-casing serves the classification only.
    EXPECT_EQ(ran, QStringList{"select:select CODE, NAME from ITEMS"});
    EXPECT_EQ(window->resultPanel()->text(), "250 records returned (no more than 100 are displayed)");
    EXPECT_EQ(window->grid()->rowCount(), 100);
    EXPECT_EQ(window->grid()->horizontalHeaderItem(1)->text(), "NAME");
    EXPECT_EQ(window->grid()->item(99, 1)->text(), "name 99");
}

TEST_F(SqlExecutor, StatementsFailuresAndTextsThatAreNotRun)
{
    type(QStringLiteral("UPDATE ITEMS SET NAME = 'x'"));
    menu(QStringLiteral("Run SQL"));
    EXPECT_EQ(window->resultPanel()->text(), "Query executed! 3 rows changed");
    type(QStringLiteral("SELECT * FROM NOWHERE"));
    menu(QStringLiteral("Run SQL"));
    EXPECT_EQ(window->resultPanel()->text(), "Query failed :no such table: NOWHERE");
    // Drops the entries of the two texts above, so that an empty list speaks for the refused one
    // alone.
    ran.clear();
    type(QStringLiteral(" DELETE FROM ITEMS"));
    menu(QStringLiteral("Run SQL"));
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(SqlExecutor, CreateBrowserReportAndUpdateRecords)
{
    type(QStringLiteral("BROWSE CUSTOMER"));
    menu(QStringLiteral("Create Browser from Dataset"));
    type(QStringLiteral("select * from T"));  // lower case: not taken by "Create Browser"
    menu(QStringLiteral("Create Browser from Dataset"));
    type(QStringLiteral("SELECT NAME FROM T"));
    menu(QStringLiteral("Create Browser from Dataset"));
    // Uses the SELECT still in the editor from the step before.
    menu(QStringLiteral("Create Report from Dataset"));
    type(QStringLiteral("SELECT CUSTOMER.* FROM CUSTOMER"));
    menu(QStringLiteral("Run Update Records"));
    // Five menu calls leave four entries, since the lower-case SELECT adds none.
    EXPECT_EQ(ran, (QStringList{"browser:CUSTOMER|", "browser:|SELECT NAME FROM T", "report:SELECT NAME FROM T",
                                "update_records:CUSTOMER|SELECT CUSTOMER.* FROM CUSTOMER"}));
}

TEST_F(SqlExecutor, SqlFilesAreSavedAndLoaded)
{
    QTemporaryDir dir;
    user.file = dir.filePath(QStringLiteral("Q.SQL"));
    type(QStringLiteral("SELECT NAME FROM T"));
    menu(QStringLiteral("Save SQL"));
    // Overwrites the saved text in the editor, so the last check passes only if loading brings it
    // back.
    type(QStringLiteral("other"));
    menu(QStringLiteral("Load SQL"));
    EXPECT_EQ(window->editor()->toPlainText(), "SELECT NAME FROM T");
}

}  // namespace
}  // namespace zentra::test
