// The library utilities by mouse over a small library of its own: the rows of a SELECT
// in the grid, a document per row with its description and rights, rights on listed
// documents, and a SELECT that fails said as a message.

#include "devtools/library_utilities.h"

#include "devtools_fixture.h"
#include "tests/support/screen_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Three customers; each request the window sends is written down in order.
struct Library {
    // Document and grant requests share one list, so a test can check their order relative to each
    // other and not just their content.
    QStringList sent;
    // The lambdas for documents and grants keep a pointer to this object, so it must stay in place
    // and outlive the window that holds the port.
    LibraryUtilitiesPort port()
    {
        LibraryUtilitiesPort p;
        p.users = [] { return QStringList{"admin", "anna"}; };
        p.positions = [] { return QStringList{"Sales desk"}; };
        p.select = [](const QString& sql) {
            // Stands in for the database's refusal; the text thrown here is what the window is
            // expected to show to the user.
            if (!sql.startsWith(u"SELECT"))
                throw std::runtime_error("near \"SELEC\": syntax error");
            LibraryRows rows;
            // A query that mentions OV_DOC gets a single column of document keys, 7 and 9; other
            // queries get the customers, whatever columns they name.
            if (sql.contains(u"OV_DOC")) {
                rows.columns = {"OV_DOC"};
                rows.rows = {{"7"}, {"9"}};
                return rows;
            }
            rows.columns = {"ID", "NAME", "CITY"};
            rows.rows = {{"1", "Alpha", "Athens"}, {"2", "Beta", "Patras"}, {"3", "Gamma", "Volos"}};
            return rows;
        };
        p.documentFromRecord = [this](const QString& table, const QString& key, const QString& form,
                                      const QString& description) {
            sent << QStringLiteral("doc %1 %2 %3 [%4]").arg(table, key, form, description);
            // The new document's key is derived from the record's, so a grant can be traced to its
            // row: record 1 gives D1.
            return QStringLiteral("D") + key;
        };
        p.grant = [this](const QString& document, const QString& user, const QString& position,
                         const QStringList& flags) {
            // A grant names a user or a position; the one not given shows as nothing after its
            // equals sign.
            sent << QStringLiteral("grant %1 user=%2 position=%3 %4").arg(document, user, position, flags.join(u','));
        };
        return p;
    }
};

// Member order matters: the window is built from the library's port and the user, so both are
// declared before it and destroyed after it.
struct LibraryFixture {
    Library library;
    test::ScriptedUser user;
    LibraryUtilitiesWindow window{library.port(), user};
    LibraryFixture()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void type(const QString& text)
    {
        // Selecting everything first makes typed text replace the previous statement, so a test
        // can call this more than once. Clicks on a text editor are received by its viewport.
        test::screen::ClickAndSelectAll(window.sqlEditor()->viewport());
        test::screen::Type(&window, text);
    }
    void fill(const QString& label, const QString& text)
    {
        QLineEdit* edit = window.field(label);
        // A failed ASSERT leaves only this helper; the calling test goes on with the field
        // unfilled.
        ASSERT_NE(edit, nullptr) << label.toStdString();
        test::screen::Click(edit);
        test::screen::Type(edit, text);
    }
    void choose(QComboBox* box, const QString& text) { test::screen::Choose(box, text); }
    void tick(const char* label)
    {
        QCheckBox* box = window.flagBox(QString::fromLatin1(label));
        // A check box reacts only over its indicator and label, which may end before the middle of
        // a wide box, so the click goes near the left edge.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    // Buttons are found by object name, so the text must match exactly, spelling included.
    void press(const char* button) { QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton); }
};

TEST(LibraryUtilities, RunSqlShowsTheRowsUnderTheirFieldNames)
{
    LibraryFixture f;
    f.type(QStringLiteral("SELECT ID, NAME, CITY FROM CUSTOMER"));
    f.press("Run SQL");
    QTableWidget* grid = f.window.grid();
    ASSERT_EQ(grid->rowCount(), 3);
    // Three fields give four columns: column 0 is the grid's own and the fields start at 1, so
    // NAME is column 2 and item(1, 2) is the second customer's name.
    ASSERT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "NAME");
    EXPECT_EQ(grid->item(1, 2)->text(), "Beta");
    EXPECT_EQ(grid->item(2, 3)->text(), "Volos");
    EXPECT_TRUE(f.user.shown.isEmpty());

    f.type(QStringLiteral("SELEC broken"));
    f.press("Run SQL");
    // ScriptedUser stores each message as code, colon and text, so this checks the message code
    // along with the error.
    EXPECT_EQ(f.user.shown, QStringList{"A_USERS_MESSAGE:near \"SELEC\": syntax error"});
    EXPECT_EQ(grid->rowCount(), 3);  // as it was
    EXPECT_TRUE(f.library.sent.isEmpty());
}

// One document a row, described by the listed columns each with a blank behind, then the
// position's rights and the user's, with the flags as ticked (owner, editor, reader).
TEST(LibraryUtilities, DocumentsForEveryRowWithTheirRights)
{
    LibraryFixture f;
    f.type(QStringLiteral("SELECT ID, NAME, CITY FROM CUSTOMER"));
    f.fill("Unique Field (from SQL)", "ID");
    f.fill("Fields from SQL to form description (comma sep)", "NAME,CITY");
    f.fill("TableName", "CUSTOMER");
    f.fill("Form Name", "CUSTOMER_E.FM");
    f.choose(f.window.userBox(), "anna");
    f.choose(f.window.positionBox(), "Sales desk");
    f.tick("Reader");
    f.press("Create Documents and Permisions");
    // Three rows times three requests each: the document, the position's grant and the user's
    // grant. Row r starts at index 3r, so index 6 is the third customer's document. The size is
    // asserted first because the lines below index into the list.
    ASSERT_EQ(f.library.sent.size(), 9) << f.library.sent.join('\n').toStdString();
    EXPECT_EQ(f.library.sent[0], "doc CUSTOMER 1 CUSTOMER_E.FM [Alpha Athens ]");
    EXPECT_EQ(f.library.sent[1], "grant D1 user= position=Sales desk 0,0,1");
    EXPECT_EQ(f.library.sent[2], "grant D1 user=anna position= 0,0,1");
    EXPECT_EQ(f.library.sent[6], "doc CUSTOMER 3 CUSTOMER_E.FM [Gamma Volos ]");
    EXPECT_TRUE(f.user.shown.isEmpty());
}

// Rights on the documents a SELECT lists; with nobody chosen nothing is granted.
TEST(LibraryUtilities, RightsToListedDocuments)
{
    LibraryFixture f;
    // The stub answers this with documents 7 and 9, which are granted under their own keys; no
    // document is created.
    f.type(QStringLiteral("SELECT OV_DOC FROM OV_DOC"));
    f.press("Create Permisions to Documents");
    EXPECT_TRUE(f.library.sent.isEmpty());
    f.choose(f.window.userBox(), "admin");
    f.tick("Owner");
    f.tick("Editor");
    f.press("Create Permisions to Documents");
    // No position was chosen, so each document gets one grant, not two.
    EXPECT_EQ(f.library.sent,
              (QStringList{"grant 7 user=admin position= 1,1,0", "grant 9 user=admin position= 1,1,0"}));
}

// Column names match without regard to case, and an empty name ends the list: in NAME,,CITY the
// city is never reached and only the name, with its blank, remains.
TEST(LibraryUtilities, RecordDescription)
{
    LibraryRows rows;
    rows.columns = {"ID", "NAME", "CITY"};
    const QStringList row = {"1", "Alpha", "Athens"};
    struct Case {
        const char* list;
        const char* description;
    };
    for (const Case& c :
         {Case{"NAME,CITY", "Alpha Athens "}, Case{"NAME,,CITY", "Alpha "}, Case{"", ""}, Case{"city", "Athens "}})
        EXPECT_EQ(RecordDescription(rows, row, QString::fromLatin1(c.list)), c.description) << c.list;
    // An unknown column raises an error even after a valid one; no partial description comes back.
    EXPECT_THROW(RecordDescription(rows, row, QStringLiteral("NAME,STREET")), std::exception);
}

}  // namespace
}  // namespace zentra
