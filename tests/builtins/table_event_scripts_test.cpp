// Table event scripts on a working copy of CUST: the script of each event runs with the
// table's handle, a before-event script that leaves "0" in "result" refuses the write
// (nothing reaches the database and the user is told why), and scripts run only while
// the table's hooks are on.

#include "builtins/data/table_event_scripts.h"
#include "storage/sql/db_connection.h"
#include "tests/builtins/builtins_fixture.h"

#include <QFile>

namespace zentra::test {
namespace {

class TableEventScripts : public BuiltinsFixture {
protected:
    void SetUp() override
    {
        BuiltinsFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        RegisterTableEventScripts(*server, *engine);
    }
    void TearDown() override
    {
        UnregisterTableEventScripts(*server);
        BuiltinsFixture::TearDown();
    }
    void script(const QString& file, const QString& text)
    {
        QFile out(dir.filePath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toLatin1());
    }
};

TEST_F(TableEventScripts, BeforePostScriptsAcceptOrRefuse)
{
    // BEFOREPOST refuses the name "Bad" with a message; AFTERPOST notes each name in ITEM.
    script("CUST_BEFOREPOST.cd", R"(proc CUST_BEFOREPOST(t)
n = TGetFld(t, "NAME")
if n = "Bad" then
result = 0
call raise_exception("Bad is no name for a customer")
endif
end)");
    script("cust_afterpost.CD", R"cd(proc CUST_AFTERPOST(t)
n = TGetFld(t, "NAME")
call ExecuteSQL("INSERT INTO ITEM (ICODE, DESCR) VALUES ('after', '", n, "')")
result = 0
end)cd");
    run(QStringLiteral(R"(t = OpenTable("CUST")
call TAppend(t)
call TSetFld(t, "CODE", "G1")
call TSetFld(t, "NAME", "Good")
call TPost(t)
call TAppend(t)
call TSetFld(t, "CODE", "B9")
call TSetFld(t, "NAME", "Bad")
call TPost(t)
call CloseTable(t))"));
    EXPECT_EQ(row("SELECT NAME FROM CUST WHERE CODE = 'G1'"), "Good");
    EXPECT_EQ(row("SELECT COUNT(*) FROM CUST WHERE CODE = 'B9'"), "0");
    EXPECT_EQ(row("SELECT DESCR FROM ITEM WHERE ICODE = 'after'"), "Good");  // refusing after the post changes nothing
    EXPECT_TRUE(messages.contains("A_USERS_MESSAGE:Bad is no name for a customer"))
        << messages.join("; ").toStdString();

    // An update refused the same way leaves the row as it was.
    const QString before = row("SELECT NAME FROM CUST WHERE CODE = 'A1'");
    messages.clear();
    run(QStringLiteral(R"(t = OpenTable("CUST")
call TFirst(t)
call TEdit(t)
call TSetFld(t, "NAME", "Bad")
call TPost(t)
call CloseTable(t))"));
    EXPECT_EQ(row("SELECT NAME FROM CUST WHERE CODE = 'A1'"), before);
    EXPECT_NE(before, "Bad");
    EXPECT_TRUE(messages.contains("A_USERS_MESSAGE:Bad is no name for a customer"))
        << messages.join("; ").toStdString();
}

TEST_F(TableEventScripts, DeleteIsRefusedWithoutAMessageOfItsOwn)
{
    script("CUST_BEFOREDELETE.CD", "proc CUST_BEFOREDELETE(t)\nresult = \"0\"\nend");
    run(QStringLiteral(R"(t = OpenTable("CUST")
call TFirst(t)
call TDelete(t)
call CloseTable(t))"));
    EXPECT_EQ(countOutside("CUST"), 2);
    EXPECT_TRUE(messages.contains("A_USERS_MESSAGE:The BEFOREDELETE script of CUST refused the change"))
        << messages.join("; ").toStdString();
}

TEST_F(TableEventScripts, HooksOffRunNoScriptsAndOtherAnswersAccept)
{
    script("CUST_BEFOREEDIT.CD", "proc CUST_BEFOREEDIT(t)\nresult = \"no\"\nend");
    script("CUST_BEFOREINSERT.CD", "proc CUST_BEFOREINSERT(t)\nresult = 0\nend");
    run(QStringLiteral(R"(t = OpenTable("CUST")
call TFirst(t)
call TEdit(t)
call TSetFld(t, "NAME", "Edited")
call TPost(t)
call TSetDataEvents(t, 0)
call TAppend(t)
call TSetFld(t, "CODE", "H1")
call TPost(t)
call CloseTable(t))"));
    EXPECT_EQ(row("SELECT NAME FROM CUST WHERE CODE = 'A1'"), "Edited");
    EXPECT_EQ(row("SELECT COUNT(*) FROM CUST WHERE CODE = 'H1'"), "1");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

// A table without scripts is answered from the folder's listing; a script written just
// after a write found none (within the folder time's resolution) runs at the next write,
// and one taken away runs no more.
TEST_F(TableEventScripts, AScriptAddedOrRemovedBetweenWritesIsSeenAtTheNext)
{
    const QString append = QStringLiteral(R"(t = OpenTable("CUST")
call TAppend(t)
call TSetFld(t, "CODE", "%1")
call TSetFld(t, "NAME", "%1")
call TPost(t)
call CloseTable(t))");
    run(append.arg(QStringLiteral("N1")));
    script("CUST_BEFOREINSERT.CD", "proc CUST_BEFOREINSERT(t)\nresult = 0\nend");
    run(append.arg(QStringLiteral("N2")));
    EXPECT_EQ(row("SELECT COUNT(*) FROM CUST WHERE CODE IN ('N1', 'N2')"), "1");
    ASSERT_TRUE(QFile::remove(dir.filePath("CUST_BEFOREINSERT.CD")));
    run(append.arg(QStringLiteral("N3")));
    EXPECT_EQ(row("SELECT COUNT(*) FROM CUST WHERE CODE IN ('N1', 'N2', 'N3')"), "2");
}

// Inside a transaction the folder is looked at once; what was seen holds for that
// transaction alone: a script added or removed between two transactions is seen by the
// second, and a transaction that writes many rows runs its table's script at each.
TEST_F(TableEventScripts, AScriptAddedOrRemovedBetweenTransactionsIsSeenByTheNext)
{
    const QString appendTwo = QStringLiteral(R"(t = OpenTable("CUST")
call TAppend(t)
call TSetFld(t, "CODE", "%1")
call TSetFld(t, "NAME", "%1")
call TPost(t)
call TAppend(t)
call TSetFld(t, "CODE", "%2")
call TSetFld(t, "NAME", "%2")
call TPost(t)
call CloseTable(t))");
    const auto inTransaction = [this](const QString& text) { InSessionTransaction(*ctx, [&] { run(text); }); };
    inTransaction(appendTwo.arg(QStringLiteral("T1"), QStringLiteral("T2")));
    script("CUST_AFTERPOST.CD", R"cd(proc CUST_AFTERPOST(t)
n = TGetFld(t, "CODE")
call ExecuteSQL("INSERT INTO ITEM (ICODE, DESCR) VALUES ('", n, "', 'seen')")
end)cd");
    inTransaction(appendTwo.arg(QStringLiteral("T3"), QStringLiteral("T4")));
    EXPECT_EQ(row("SELECT COUNT(*) FROM CUST WHERE CODE IN ('T1', 'T2', 'T3', 'T4')"), "4");
    EXPECT_EQ(row("SELECT COUNT(*) FROM ITEM WHERE DESCR = 'seen' AND ICODE IN ('T3', 'T4')"), "2");
    EXPECT_EQ(row("SELECT COUNT(*) FROM ITEM WHERE DESCR = 'seen' AND ICODE IN ('T1', 'T2')"), "0");

    ASSERT_TRUE(QFile::remove(dir.filePath("CUST_AFTERPOST.CD")));
    inTransaction(appendTwo.arg(QStringLiteral("T5"), QStringLiteral("T6")));
    EXPECT_EQ(row("SELECT COUNT(*) FROM CUST WHERE CODE IN ('T5', 'T6')"), "2");
    EXPECT_EQ(row("SELECT COUNT(*) FROM ITEM WHERE DESCR = 'seen'"), "2");
}

}  // namespace
}  // namespace zentra::test
