// A form's records between two real processes: this test is the client, the peer program
// (form_host_peer.cpp) the hosting instance with the database. The form appends an order
// with a line, then edits it: rows come through "ExecuteArrayOfQueries" and go back
// through "SaveFormData", and the client reads the result back through the server.

#include "agents/server_commands.h"
#include "application/appl.h"
#include "forms/form_records.h"
#include "remote/appl_remote.h"
#include "services/query_services.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_client.h"
#include "storage/tables/flat_table.h"
#include "tests/agents/order_form_tables.h"
#include "tests/forms/data_fixture.h"
#include "tests/support/tied_child.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Starts the peer as a child process, takes port and token from its first two output lines and
// builds a client application that reaches it over the loopback address. open() sets up the panels
// and fetches their records, the test changes the in-memory tables, SaveRecords sends them off,
// and serverRows() reads the stored result back. The panels, host and client session are shared by
// these steps, and each open() replaces the panels of the one before. TearDown removes the panels
// and the connection before it ends the peer.
class FormTwoProcess : public testing::Test {
protected:
    void SetUp() override
    {
        TieToTest(peer);
        peer.start(QStringLiteral(ZENTRA_FORM_HOST_PEER), {});
        ASSERT_TRUE(peer.waitForStarted(10000));
        QByteArray out;
        // Output may arrive in pieces, so it is collected until two line ends are there. 300 waits
        // of 100 ms give the peer about 30 seconds.
        for (int i = 0; i < 300 && out.count('\n') < 2; ++i) {
            peer.waitForReadyRead(100);
            out += peer.readAll();
        }
        const QList<QByteArray> lines = out.split('\n');
        // One complete line already splits into two parts, the second empty; the TOKEN check below
        // catches that case.
        ASSERT_GE(lines.size(), 2) << out.toStdString();
        ASSERT_TRUE(lines[0].startsWith("PORT ")) << out.toStdString();
        ASSERT_TRUE(lines[1].startsWith("TOKEN ")) << out.toStdString();

        appl = std::make_unique<TDAppl>();
        application = appl->AddServer(QStringLiteral("DEMO"));
        application->ServerAddress = QStringLiteral("127.0.0.1");
        // Skips the five characters of "PORT " and trims what is left of the line end.
        application->ServerPort = QString::fromLatin1(lines[0].mid(5).trimmed());
        // The client holds its own schema, built from the shared table definitions, rather than
        // asking the peer for it.
        application->Schema = std::make_shared<TRdb>();
        BuildSchema(*application->Schema, OrderFormTables());
        remote = std::make_unique<TApplRemote>(*appl, ExecuteReceivedCommand);
        remote->FetchTimeoutSeconds = 30;
        remote->Install();
        // The token is stored under the same name as the server added above.
        remote->SetClientToken(QStringLiteral("DEMO"), QString::fromLatin1(lines[1].mid(6).trimmed()));
        RegisterQueryServices();
        application->State<ServerAgentLink>().Send = SendToServerAgent;
        client.Application = application;
        client.UserName = QStringLiteral("Maria");
        client.LoginName = QStringLiteral("maria");
        client.SessionKey = QStringLiteral("maria;127.0.0.1");
        client.SqlFlavour = QStringLiteral("MSACCESS");
        host.session = &client;
        host.resourceName = QStringLiteral("ORDERS_E.FM");
    }
    void TearDown() override
    {
        // The panels work on the client session and go first, the grid before its parent. Both may
        // still be null if SetUp stopped early, which delete accepts.
        delete lines;
        delete orders;
        UnregisterQueryServices();
        remote.reset();
        if (peer.state() != QProcess::NotRunning) {
            // Closing the peer's standard input asks it to end by itself; it is killed only if it
            // is still running after 10 seconds.
            peer.closeWriteChannel();
            if (!peer.waitForFinished(10000)) {
                peer.kill();
                peer.waitForFinished(5000);
            }
        }
    }

    // The order form in `mode` on `key`, its records fetched.
    void open(TTask mode, const QString& key)
    {
        // A second open() in one test drops the former panels, and with them the tables their
        // OfflineRows() returned. The host's list holds plain pointers, so it is emptied too.
        delete lines;
        delete orders;
        host.groups.clear();
        host.mode = mode;
        orders = new TDataPanel(&host.form, host, 0);
        orders->Task = mode;
        orders->SetView(&ordersView);
        host.groups.push_back(orders);
        lines = new TDataPanel(&host.form, host, -1);
        lines->Task = TTask::ptBrowseEdit;
        lines->Table = QStringLiteral("LINES");
        // Key "1" gives "1=ORD_ID"; an append passes an empty key and gets "=ORD_ID".
        lines->LinkExpression = key + QStringLiteral("=ORD_ID");
        lines->SetView(&linesView);
        linesView.parentGroup = orders;
        orders->AddChild(lines);
        ASSERT_TRUE(orders->OpenData(true, false, key + QStringLiteral("=ORD_ID"), {QStringLiteral("ORDERS")}, {}));
        FetchRecords(host);
    }
    // Rows of a statement, read through the server.
    QStringList serverRows(const QString& sql)
    {
        TZQuery query(&client);
        // Sends the statement to the hosting process, where the rows are.
        query.UseClientMode();
        query.SQL = QStringList{sql};
        query.Activate(true);
        EXPECT_TRUE(query.IsOpen()) << query.LastError.toStdString();
        // Takes the columns from the statement's second word: "SELECT ORD_ID,CODE FROM ORDERS"
        // gives ORD_ID and CODE. The list must therefore contain no blanks.
        return RowTexts(query, sql.section(u' ', 1, 1).split(u','));
    }
    // Works on a row already in edit or append state, and the caller posts it. Setting xxEdited
    // marks the row as changed for the save.
    static void set(TZFlatTable& rows, const QString& field, const QString& value)
    {
        rows.fieldByName(field).setAsString(value);
        rows.fieldByName(QStringLiteral("xxEdited")).setAsInteger(1);
    }

    QProcess peer;
    std::unique_ptr<TDAppl> appl;
    TZServer* application = nullptr;
    // Built on *appl and declared after it, so it is destroyed first.
    std::unique_ptr<TApplRemote> remote;
    TZThread client;
    FakeHost host;
    FakeView ordersView, linesView;
    TDataPanel* orders = nullptr;
    TDataPanel* lines = nullptr;
};

TEST_F(FormTwoProcess, FormAppendsThenEditsAnOrderOnTheHostingProcess)
{
    open(TTask::ptAppend, {});
    TZFlatTable& master = *orders->OfflineRows();
    // Edits without appending, because an append form opens with its one new row.
    master.edit();
    set(master, QStringLiteral("CODE"), QStringLiteral("A-1"));
    master.post();
    TZFlatTable& grid = *lines->OfflineRows();
    grid.append();
    set(grid, QStringLiteral("ITEM"), QStringLiteral("bolt"));
    grid.post();
    QString key, text;
    ASSERT_TRUE(SaveRecords(host, key, text)) << text.toStdString();
    // The key went in empty; this is the one given by the hosting process.
    EXPECT_EQ(key, "1");
    EXPECT_EQ(serverRows(QStringLiteral("SELECT ORD_ID,CODE FROM ORDERS")), QStringList{"1|A-1"});
    // The test never set ORD_ID on the line; the save fills it with the new order's key.
    EXPECT_EQ(serverRows(QStringLiteral("SELECT ORD_ID,ITEM FROM LINES")), QStringList{"1|bolt"});

    // From here master and grid refer to deleted tables, so the code below asks the new panels for
    // theirs.
    open(TTask::ptEdit, key);
    ASSERT_EQ(RowTexts(*orders->OfflineRows(), {"CODE"}), QStringList{"A-1"});
    ASSERT_EQ(RowTexts(*lines->OfflineRows(), {"ITEM"}), QStringList{"bolt"});
    orders->OfflineRows()->edit();
    set(*orders->OfflineRows(), QStringLiteral("CODE"), QStringLiteral("A-2"));
    orders->OfflineRows()->post();
    lines->First();
    lines->DeleteRecord();
    ASSERT_TRUE(SaveRecords(host, key, text)) << text.toStdString();
    EXPECT_EQ(serverRows(QStringLiteral("SELECT ORD_ID,CODE FROM ORDERS")), QStringList{"1|A-2"});
    // The order's only line was deleted, so the table must be empty.
    EXPECT_TRUE(serverRows(QStringLiteral("SELECT ORD_ID,ITEM FROM LINES")).isEmpty());
}

}  // namespace
}  // namespace zentra::test
