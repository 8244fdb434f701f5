// "SaveFormData" on a real SQLite file: a form's master and child rows in one
// transaction, in process and from a client over loopback; every refusal answers "error"
// and leaves the database as it was. A user of the network saves the application's data,
// never agents' code or the audit table, within the rows, bytes and time a save may take.

#include "agents/agent_lookup.h"
#include "form_data_fixture.h"

#include "comm/command.h"
#include "platform/base/registry.h"
#include "remote/query_services_rules.h"
#include "services/record_references.h"
#include "storage/schema/schema_model.h"

#include <QThread>

namespace zentra::test {
namespace {

// Offers the in-process way into the save; tests of the network way call SendFormData with the
// fixture's client instead. Tests of refusals take everything() before the save and expect the
// same list after it.
class FormDataSaveTest : public FormDataFixture {
protected:
    // The hosting instance's own save, through the server agent.
    FormSaveReply saveHere(const FormSaveRequest& request)
    {
        // The request passes through the same encoding and decoding functions that define its
        // parameter list, so these are tested without a network too. The session is the fixture's
        // db, the one serverRows reads with.
        const CommandReply reply =
            AgentExecute(*application->State<AgentDirectory>().ServerAgent, request.caller,
                         QStringLiteral("SaveFormData"), EncodeFormSaveRequest(request), nullptr, db);
        return ReadFormSaveReply(reply.get());
    }

    QStringList everything()
    {
        // Ordered by key where several rows are expected, so two snapshots of the same data
        // compare equal. The log is included because a refused save must not leave an audit row
        // either.
        return serverRows("SELECT * FROM ORDERS ORDER BY ORD_ID") + serverRows("SELECT * FROM LINES ORDER BY LINE_ID")
               + serverRows("SELECT * FROM FROZEN") + serverRows("SELECT * FROM OV_USER")
               + serverRows("SELECT REC_ID, UMODE FROM OV_DATAUPDATE_LOG");
    }

    static QStringList line(const char* key, const char* item, const char* qty, const char* del = "0")
    {
        // The order is that of the field names in orderForm: LINE_ID, ITEM, QTY, _delkey,
        // xxEdited, _order. An empty key or "0" makes the line a new one; del "1" asks for its
        // deletion.
        return {QString::fromLatin1(key), QString::fromUtf8(item), QString::fromLatin1(qty),
                QString::fromLatin1(del), QStringLiteral("1"),     QStringLiteral("0")};
    }
};

TEST_F(FormDataSaveTest, NewMasterGetsTheDatabaseKeyAndItsLinesAreLinked)
{
    // SQLite gives an omitted INTEGER PRIMARY KEY one more than the largest in the table, so with
    // 40 present the new order must get 41.
    serverExecute("INSERT INTO ORDERS (ORD_ID, CODE) VALUES (40, 'older')");
    // The first two lines cover both spellings of a new line, an empty key and "0". The quotes and
    // the SQL text in ITEM must come back letter for letter, which shows they were taken as data,
    // and the empty QTY must stay empty.
    const FormSaveReply reply = saveHere(orderForm(
        2, QString(), {"A-1", "12_ds_5"},
        {line("", "bolt", "3"), line("0", "nut 'quoted'", "1_ds_25"), line("", "x'); DROP TABLE LINES;--", "")}));
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(reply.key, "41");
    EXPECT_EQ(reply.job, "");
    EXPECT_EQ(serverRows("SELECT CODE, AMOUNT FROM ORDERS WHERE ORD_ID = 41"), QStringList{"A-1|12.5"});
    EXPECT_EQ(serverRows("SELECT ORD_ID, ITEM, QTY FROM LINES ORDER BY LINE_ID"),
              (QStringList{"41|bolt|3", "41|nut 'quoted'|1.25", "41|x'); DROP TABLE LINES;--|"}));
    // Traces the values orderForm fixes: 0.5 days open gives 720 minutes, the three key counts 12,
    // 2 and 3 fill KEY1 to KEY3, mode 2 is logged as "append", 7 is the user key, and the host is
    // the part of the caller after the semicolon.
    EXPECT_EQ(serverRows("SELECT REC_ID, REC_NAME, DURATION_MIN, KEY1, KEY2, KEY3, UMODE, OV_USER, HOST "
                         "FROM OV_DATAUPDATE_LOG"),
              QStringList{"41|ORDERS|720|12|2|3|append|7|10.0.0.9"});
}

TEST_F(FormDataSaveTest, EditUpdatesDeletesAndAppendsLinesAndSkipsOnesThatAreGone)
{
    serverExecute("INSERT INTO ORDERS (ORD_ID, CODE, AMOUNT) VALUES (5, 'old', 1)");
    serverExecute("INSERT INTO LINES (LINE_ID, ORD_ID, ITEM, QTY) VALUES (1, 5, 'keep', 1)");
    serverExecute("INSERT INTO LINES (LINE_ID, ORD_ID, ITEM, QTY) VALUES (2, 5, 'drop', 1)");
    // One line for each fate: 1 is updated, 2 is deleted through its mark, 99 has no row and is
    // passed over, and the one without a key is appended. Passing over holds for updates only; a
    // missing line marked for deletion fails the whole save, as the refusal test below shows.
    const FormSaveReply reply = saveHere(orderForm(
        1, "5", {"new", "2"},
        {line("1", "kept", "4"), line("2", "drop", "1", "1"), line("99", "gone", "1"), line("", "added", "6")}));
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(reply.key, "5");
    EXPECT_EQ(serverRows("SELECT CODE, AMOUNT FROM ORDERS"), QStringList{"new|2"});
    EXPECT_EQ(serverRows("SELECT LINE_ID, ORD_ID, ITEM, QTY FROM LINES ORDER BY LINE_ID"),
              (QStringList{"1|5|kept|4", "2|5|added|6"}));
    EXPECT_EQ(serverRows("SELECT REC_ID, UMODE FROM OV_DATAUPDATE_LOG"), QStringList{"5|edit"});
}

TEST_F(FormDataSaveTest, DeleteAnswersAnEmptyKey)
{
    serverExecute("INSERT INTO ORDERS (ORD_ID, CODE) VALUES (8, 'bye')");
    // Mode 3 deletes the master. With no record left to show, the reply's key is empty, and so is
    // REC_ID in the log row.
    const FormSaveReply reply = saveHere(orderForm(3, "8", {"bye", ""}, {}));
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(reply.key, "");
    EXPECT_TRUE(serverRows("SELECT * FROM ORDERS").isEmpty());
    EXPECT_EQ(serverRows("SELECT REC_ID, UMODE FROM OV_DATAUPDATE_LOG"), QStringList{"|delete"});
}

TEST_F(FormDataSaveTest, EveryRefusalAnswersErrorAndLeavesTheDatabaseAsItWas)
{
    serverExecute("INSERT INTO ORDERS (ORD_ID, CODE) VALUES (5, 'old')");
    serverExecute("INSERT INTO LINES (LINE_ID, ORD_ID, ITEM) VALUES (1, 5, 'one')");
    const QStringList before = everything();

    // Each case starts from a request that would otherwise be accepted or that differs only in
    // mode and key, so its one deviation is what must produce the reason.
    struct Case {
        const char* name;
        FormSaveRequest request;
        const char* reason;
    };
    FormSaveRequest twoMasters = orderForm(2, "", {"a", "1"}, {});
    twoMasters.tables[0].rows << QStringList{"b", "2"};
    // The master is written first; the failing line must take it back with it.
    FormSaveRequest lateFailure = orderForm(2, "", {"a", "1"}, {line("", "ok", "1"), line("77", "x", "1", "1")});
    // The renamed child table has no rows, so it is the name alone that gets refused.
    FormSaveRequest unknownTable = orderForm(2, "", {"a", "1"}, {});
    unknownTable.tables[1].name = "NOWHERE";
    FormSaveRequest frozen = orderForm(2, "", {"a", "1"}, {});
    frozen.tables << FormSaveTable{"FROZEN", "", {"NAME"}, {{"x"}}};
    // The reason must quote the whole text as one field name: the link is looked up among the
    // fields of LINES, and nothing in it is taken as SQL.
    FormSaveRequest badLink = orderForm(2, "", {"a", "1"}, {line("", "x", "1")});
    badLink.tables[1].linkField = "ORD_ID] = 0; --";
    // The fixture's OV_USER has no UPASSWORD field in the dictionary, yet the reason speaks of the
    // password and not of an unknown field, so this check goes by the name.
    FormSaveRequest users = orderForm(2, "", {"a", "1"}, {});
    users.tables << FormSaveTable{"OV_USER", "", {"UNAME", "UPASSWORD"}, {{"eve", "x"}}};
    const Case cases[] = {
        {"two master rows", twoMasters, "No more than one (1) record in master data panel!"},
        {"a line to delete is gone", lateFailure, "Unique field 77 not found in table LINES"},
        {"edit of a missing master", orderForm(1, "6", {"a", "1"}, {}),
         "Unique field ORD_ID=6 not found in table ORDERS"},
        {"delete of a missing master", orderForm(3, "6", {"a", "1"}, {}),
         "Unique field ORD_ID=6 not found in table ORDERS"},
        {"a table the dictionary lacks", unknownTable, "The table \"NOWHERE\" is not in the data dictionary"},
        {"read-only data", frozen, "Data Update is forbidden in this Table (FROZEN)"},
        {"a link field the table lacks", badLink, "The link field \"ORD_ID] = 0; --\" is not in table LINES"},
        {"the password through a form", users, "The password is not saved through a form"},
    };
    // The cases share one database and one snapshot, so a row left behind by one case would show
    // up in every later comparison too. EXPECT lets the remaining cases run after a failure, and
    // the name tells which one failed.
    for (const Case& c : cases) {
        const FormSaveReply reply = saveHere(c.request);
        EXPECT_FALSE(reply.ok) << c.name;
        EXPECT_EQ(reply.error, QString::fromUtf8(c.reason)) << c.name;
        EXPECT_EQ(everything(), before) << c.name;
    }
}

TEST_F(FormDataSaveTest, ARequestBeyondTheLastParameterIsARangeError)
{
    // The parameters are changed after encoding because the encoder would not produce such a list:
    // positions 17 to 19 are the first table's name, its link field and its number of field names.
    // The count of 2000 cannot fit below position 1000 wherever the names begin, so the reader
    // must stop with an error before it writes anything.
    QStringList parameters = EncodeFormSaveRequest(orderForm(2, "", {"a", "1"}, {}));
    parameters[16] = "1";
    parameters[17] = "ORDERS";
    parameters[18] = "";
    parameters[19] = "2000";  // field names would run past position 1000
    const CommandReply reply = AgentExecute(*application->State<AgentDirectory>().ServerAgent, "maria;10.0.0.9",
                                            "SaveFormData", parameters, nullptr, db);
    const FormSaveReply answer = ReadFormSaveReply(reply.get());
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.error.startsWith("Range error")) << answer.error.toStdString();
    EXPECT_TRUE(serverRows("SELECT * FROM ORDERS").isEmpty());

    // The sender's side of the same limit: 1000 lines of six values are 6000 parameters, and the
    // encoder throws instead of cutting the form short.
    FormSaveRequest tooBig = orderForm(2, "", {"a", "1"}, {});
    for (int i = 0; i < 1000; ++i)
        tooBig.tables[1].rows << line("", "x", "1");
    EXPECT_ANY_THROW(EncodeFormSaveRequest(tooBig));
}

TEST_F(FormDataSaveTest, TableEventsSurroundTheRowsOfEachTable)
{
    QStringList events;
    // Bind returns the handler it replaces. The lambda holds references to locals of this test, so
    // the former handler must be bound again before the test ends.
    auto previous = application->State<TableEvents>().Bind([&](int code, TSTable* table, TZThread*) {
        if (code >= table_event::LastInGroup)
            events << QStringLiteral("%1 %2").arg(code).arg(table->name);
        return true;
    });
    saveHere(orderForm(2, "", {"a", "1"}, {line("", "x", "1")}));
    application->State<TableEvents>().Bind(previous);
    // The child table's events fall between those of the master: 3012 comes before any other, and
    // 3013 for ORDERS only after LINES is done. 3015 and 3011 come once for each table, in that
    // order.
    EXPECT_EQ(events,
              (QStringList{"3012 ORDERS", "3015 ORDERS", "3011 ORDERS", "3015 LINES", "3011 LINES", "3013 ORDERS"}));
}

TEST_F(FormDataSaveTest, AClientSavesThroughTheServerAsTheUserOfItsToken)
{
    // The token carries user key 31 while the request below claims key 1. The log must show 31, so
    // the user comes from the token; the host is still read from the request's caller text, hence
    // 10.0.0.66.
    remote->SetClientToken("DEMO", remote->Tokens().Issue({QString(), "DEMO", "Maria", "maria", false, false, "31"}));
    FormSaveRequest request = orderForm(2, "", {"remote", "2_ds_5"}, {line("", "over the wire", "1")});
    request.caller = "mallory;10.0.0.66";
    request.userKey = "1";  // claims somebody else's key
    const FormSaveReply reply = SendFormData(client, request);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(serverRows("SELECT CODE, AMOUNT FROM ORDERS"), QStringList{"remote|2.5"});
    EXPECT_EQ(serverRows("SELECT ORD_ID, ITEM FROM LINES"), QStringList{reply.key + "|over the wire"});
    EXPECT_EQ(serverRows("SELECT OV_USER, HOST FROM OV_DATAUPDATE_LOG"), QStringList{"31|10.0.0.66"});

    // The user table changes through its own actions only.
    FormSaveRequest users = orderForm(2, "", {"a", "1"}, {});
    // The form also holds an ORDERS row that would be accepted on its own; one refused table
    // refuses the form.
    users.tables << FormSaveTable{"OV_USER", "", {"UNAME", "ISADMIN"}, {{"maria", "1"}}};
    const FormSaveReply refused = SendFormData(client, users);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, WriteRefusal("OV_USER"));
    EXPECT_TRUE(serverRows("SELECT * FROM OV_USER").isEmpty());
    EXPECT_TRUE(everyContextFree());
}

TEST_F(FormDataSaveTest, AUserOfTheNetworkPlantsNoAgentCodeAndWritesNoAuditRows)
{
    remote->SetClientToken("DEMO", remote->Tokens().Issue({QString(), "DEMO", "Maria", "maria", false, true, "31"}));
    FormSaveRequest planted;
    // OV_AGENT is the first table here and so the form's master, not a child added to an order.
    // The request names no caller, as the token tells who is saving.
    planted.mode = 2;
    planted.tables << FormSaveTable{"OV_AGENT", "", {"AGENTNAME", "PLANNER"}, {{"PLANTED", "1"}}};
    FormSaveReply reply = SendFormData(client, planted);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, WriteRefusal("OV_AGENT"));

    // The log is refused with a reason of its own, not that of WriteRefusal. ORDERS must stay
    // empty as well, which shows that the accepted master row was not kept without the rest.
    FormSaveRequest audit = orderForm(2, "", {"a", "1"}, {});
    audit.tables << FormSaveTable{"OV_DATAUPDATE_LOG", "", {"REC_ID", "UMODE"}, {{"1", "forged"}}};
    reply = SendFormData(client, audit);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "OV_DATAUPDATE_LOG is written by the save itself");
    EXPECT_TRUE(serverRows("SELECT * FROM OV_AGENT").isEmpty());
    EXPECT_TRUE(serverRows("SELECT * FROM ORDERS").isEmpty());
    EXPECT_TRUE(serverRows("SELECT * FROM OV_DATAUPDATE_LOG").isEmpty());

    // The administrator keeps the agents through forms.
    remote->SetClientToken("DEMO", remote->Tokens().Issue({QString(), "DEMO", "Admin", "admin", true, false, "2"}));
    // The very same request that was refused above now goes through, so the decision rests on the
    // token and not on what the form holds.
    reply = SendFormData(client, planted);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(serverRows("SELECT AGENTNAME, PLANNER FROM OV_AGENT"), QStringList{"PLANTED|1"});
}

TEST_F(FormDataSaveTest, ASaveIsBoundedInRowsBytesAndTime)
{
    // Must match the DEMO in the registry path that setLimits writes to, as the limits are looked
    // up under the application's key name.
    application->RegistryKeyName = "DEMO";
    const auto setLimits = [&](const QString& rows, const QString& bytes, const QString& seconds) {
        RegistryKey key(appl->Registry, "Software\\zentravel\\DEMO\\", true);
        key.WriteString("SAVEFORM_MAX_ROWS", rows);
        key.WriteString("SAVEFORM_MAX_BYTES", bytes);
        key.WriteString("SAVEFORM_MAX_SECONDS", seconds);
    };
    // Works as a scope guard: a shared_ptr calls its deleter even for a null pointer, which a
    // unique_ptr would not. It clears the limits however the test ends, a failed ASSERT included,
    // so that they do not bind later tests. It is declared after setLimits, which it refers to,
    // and is therefore destroyed first.
    const std::shared_ptr<void> unset(nullptr, [&](void*) { setLimits({}, {}, {}); });
    setLimits("3", "400", "1");
    const QStringList before = everything();

    // The master counts as a row: 1 + 3 lines = 4, one over the limit of 3.
    FormSaveReply reply =
        saveHere(orderForm(2, "", {"a", "1"}, {line("", "x", "1"), line("", "y", "1"), line("", "z", "1")}));
    EXPECT_EQ(reply.error, "The form holds 4 rows; a save takes at most 3");
    // Two rows are within the row limit, so only the size can refuse this form. The temporary
    // QByteArray lives until the end of the statement, and line() copies its text before that.
    reply = saveHere(orderForm(2, "", {"a", "1"}, {line("", QByteArray(200, 'x').constData(), "1")}));
    EXPECT_EQ(reply.error, "The form holds more data than a save takes (400 bytes at most)");
    EXPECT_EQ(everything(), before);

    // A table event that keeps the save past its time: the save is undone.
    auto previous = application->State<TableEvents>().Bind([](int code, TSTable*, TZThread*) {
        // A sleep of 1100 ms outlasts the limit of one second. It happens during the save, when
        // rows may already be written, so the check that follows shows an undo and not merely an
        // early refusal.
        if (code == table_event::LastInGroup)
            QThread::msleep(1100);
        return true;
    });
    reply = saveHere(orderForm(2, "", {"a", "1"}, {line("", "x", "1")}));
    application->State<TableEvents>().Bind(previous);
    EXPECT_EQ(reply.error, "The save took longer than 1 seconds and was undone");
    EXPECT_EQ(everything(), before);

    // Within the bounds the save goes through; its time is a minute here, as a loaded
    // machine may take a second for any save.
    setLimits("3", "400", "60");
    // 1 master + 2 lines = 3 rows, exactly the limit, so the limit itself is still allowed.
    reply = saveHere(orderForm(2, "", {"a", "1"}, {line("", "x", "1"), line("", "y", "1")}));
    EXPECT_TRUE(reply.ok) << reply.error.toStdString();
}

// A pooled session serves one user after another: a save that fails tells its own reason,
// never what an earlier request of another user left on the session.
TEST_F(FormDataSaveTest, AFailedSaveTellsItsOwnReasonNotAnEarlierRequests)
{
    // The new table has a CHECK the dictionary knows nothing of, so a negative QTY is turned down
    // by SQLite itself and the reason has to be fetched from the database. That is where an older
    // message could slip in.
    serverExecute("DROP TABLE LINES");
    serverExecute("CREATE TABLE LINES (LINE_ID INTEGER PRIMARY KEY, ORD_ID INTEGER, ITEM TEXT(40), QTY FLOAT "
                  "CHECK (QTY >= 0))");
    remote->SetClientToken("DEMO", remote->Tokens().Issue({QString(), "DEMO", "Nikos", "nikos", false, false, "3"}));
    // Leaves a failure with a recognisable text on the server. ASSERT, because without that
    // message there would be nothing for the second save to repeat and the test would prove
    // nothing.
    const FormSaveReply earlier = SendFormData(client, orderForm(1, "4711", {"the salary of Nikos", "1"}, {}));
    ASSERT_EQ(earlier.error, "Unique field ORD_ID=4711 not found in table ORDERS");

    remote->SetClientToken("DEMO", remote->Tokens().Issue({QString(), "DEMO", "Maria", "maria", false, false, "1"}));
    // The QTY of -1 breaks the CHECK only after the master row is written; the empty ORDERS below
    // shows that the master was taken back.
    const FormSaveReply reply = SendFormData(client, orderForm(2, "", {"a", "1"}, {line("", "x", "-1")}));
    EXPECT_FALSE(reply.ok);
    EXPECT_FALSE(reply.error.contains("4711")) << reply.error.toStdString();
    EXPECT_TRUE(reply.error.contains("CHECK constraint failed")) << reply.error.toStdString();
    EXPECT_TRUE(serverRows("SELECT * FROM ORDERS").isEmpty());
    EXPECT_TRUE(everyContextFree());
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

// The code of a table's events runs within the save of a user of the network, under the
// rules of his statements: what it writes, he could have written himself.
TEST_F(FormDataSaveTest, TableEventsOfANetworkSaveRunUnderItsUsersRules)
{
    remote->SetClientToken("DEMO", remote->Tokens().Issue({QString(), "DEMO", "Maria", "maria", false, false, "31"}));
    QString eventError;
    auto previous = application->State<TableEvents>().Bind([&](int code, TSTable* table, TZThread* session) {
        // The insert runs on the session the event is given, which is the one doing the save, so
        // the statement is judged by that user's rules. The session is tested first because the
        // handler may be called without one.
        if (code == table_event::LastInGroup && table->name == u"ORDERS" && session) {
            TZQuery plant(session);
            plant.Silent = true;
            plant.SQL = QStringList{"INSERT INTO OV_AGENT (AGENTNAME, PLANNER) VALUES ('FROM EVENT', '1')"};
            plant.ExecuteStatement(false);
            eventError = plant.LastError;
        }
        return true;
    });
    // The reply is left aside, as the test is about the statement inside the event. eventError
    // starts empty, so finding text in it also proves that the handler ran.
    SendFormData(client, orderForm(2, "", {"remote", "1"}, {}));
    application->State<TableEvents>().Bind(previous);
    EXPECT_FALSE(eventError.isEmpty());
    EXPECT_TRUE(serverRows("SELECT * FROM OV_AGENT").isEmpty());
}

// A deleted form takes its child rows with it: a child row another record points at keeps
// the whole form, as the master does; a link marked as the parent's does not.
class FormDataSaveReferences : public FormDataSaveTest {
protected:
    FormDataSaveReferences()
    {
        // Filled in the constructor because the base's SetUp builds the dictionary from this list;
        // in SetUp below it would come too late. OV_ZEN22 holds the links between tables, and
        // PARENT_REC marks one as a child's link to its parent.
        moreTables = {
            {"OV_ZEN22",
             "OV_ZEN22",
             {{"OV_ZEN22", 14},
              {"TABLE", 1, 30},
              {"FLDNAME", 1, 30},
              {"RTABLE", 1, 30},
              {"RTABLE2", 1, 30},
              {"RTABLE0", 1, 30},
              {"PARENT_REC", 1, 1}},
             {{"OV_ZEN22_KEY", "OV_ZEN22"}}},
            {"SHIPMENTS", "SH_ID", {{"SH_ID", 14}, {"LINE_ID", 3, 0, "LINES"}}, {{"SHIPMENTS_KEY", "SH_ID"}}}};
    }
    void SetUp() override
    {
        FormDataSaveTest::SetUp();
        for (const char* sql : {
                 "CREATE TABLE OV_ZEN22 (OV_ZEN22 INTEGER PRIMARY KEY, [TABLE] TEXT(30), FLDNAME TEXT(30), RTABLE "
                 "TEXT(30), RTABLE2 TEXT(30), RTABLE0 TEXT(30), PARENT_REC TEXT(1))",
                 "INSERT INTO OV_ZEN22 ([TABLE], FLDNAME, RTABLE, PARENT_REC) VALUES ('LINES', 'ORD_ID', 'ORDERS', "
                 "'1')",
                 "INSERT INTO OV_ZEN22 ([TABLE], FLDNAME, RTABLE) VALUES ('SHIPMENTS', 'LINE_ID', 'LINES')",
                 "CREATE TABLE SHIPMENTS (SH_ID INTEGER PRIMARY KEY, LINE_ID INTEGER)",
                 "INSERT INTO ORDERS (ORD_ID, CODE) VALUES (5, 'shipped')",
                 "INSERT INTO LINES (LINE_ID, ORD_ID, ITEM) VALUES (1, 5, 'sent')",
                 "INSERT INTO LINES (LINE_ID, ORD_ID, ITEM) VALUES (2, 5, 'kept')",
                 "INSERT INTO SHIPMENTS (SH_ID, LINE_ID) VALUES (9, 1)",
             })
            serverExecute(QString::fromLatin1(sql));
    }
};

TEST_F(FormDataSaveReferences, AChildRowOthersPointAtKeepsTheDeletedForm)
{
    const FormSaveRequest deletion =
        orderForm(3, "5", {"shipped", ""}, {line("1", "sent", "", "1"), line("2", "kept", "", "1")});
    const FormSaveReply refused = saveHere(deletion);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "Record Deletion : Is Related to table SHIPMENTS On Field LINE_ID");
    EXPECT_EQ(serverRows("SELECT ORD_ID FROM ORDERS"), QStringList{"5"});
    EXPECT_EQ(serverRows("SELECT LINE_ID FROM LINES ORDER BY LINE_ID"), (QStringList{"1", "2"}));

    // With the shipment gone the same request succeeds, so it was the only obstacle: the lines'
    // own link to the order, marked as the parent's, does not block the deletion.
    serverExecute("DELETE FROM SHIPMENTS");
    const FormSaveReply deleted = saveHere(deletion);
    EXPECT_TRUE(deleted.ok) << deleted.error.toStdString();
    EXPECT_TRUE(serverRows("SELECT * FROM ORDERS").isEmpty());
    EXPECT_TRUE(serverRows("SELECT * FROM LINES").isEmpty());
}

// The developer is told at the start when the dictionary cannot tell parent links apart (no
// layer with PARENT_REC), since no deletion is checked then; a dictionary that marks them
// says nothing.
TEST_F(FormDataSaveReferences, ADictionaryWithoutParentMarksIsSaidOnce)
{
    // The answer depends on the dictionary passed in and not on the database. The fixture's
    // OV_ZEN22 has PARENT_REC and gives no warning; one without that field does, and so does a
    // dictionary with no tables at all.
    EXPECT_EQ(RecordReferencesWarning(*schema, "DEMO"), "");
    TRdb unmarked;
    BuildSchema(unmarked, {{"OV_ZEN22", "OV_ZEN22", {{"OV_ZEN22", 14}, {"TABLE", 1, 30}, {"RTABLE", 1, 30}}, {}}});
    EXPECT_TRUE(RecordReferencesWarning(unmarked, "DEMO").contains("a deleted record is not checked"));
    EXPECT_TRUE(RecordReferencesWarning(TRdb(), "DEMO").startsWith("The dictionary of DEMO has no PARENT_REC"));
}

}  // namespace
}  // namespace zentra::test
