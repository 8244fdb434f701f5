/*
 * Gives a test a server whose dictionary and SQLite database describe the same tables, so that
 * forms can be saved and the rows read back. SetUp builds on the query fixture: it fills a new
 * dictionary, hands it to the application, creates the matching SQL tables and registers the save
 * last. TearDown goes the opposite way. Tests build their requests with orderForm and compare what
 * the database holds through serverRows. A table must be both in the dictionary and in the SQL
 * statements, under the same column names, for a save to reach it.
 */
#pragma once
// The query fixture's server and client with a form's tables in the server's dictionary
// and database: ORDERS (ORD_ID counted key, CODE, AMOUNT, ODATE), LINES (LINE_ID counted
// key, ORD_ID the link to ORDERS, ITEM, QTY), FROZEN (read-only data), the agents'
// table OV_AGENT, OV_USER and the update log.

#include "query_fixture.h"
#include "services/form_data_save.h"
#include "tests/agents/order_form_tables.h"

namespace zentra::test {

class FormDataFixture : public QueryFixture {
protected:
    // Set in the constructor because GoogleTest calls SetUp only afterwards, so the base's SetUp
    // already finds zero.
    FormDataFixture() { rows = 0; }

    void SetUp() override
    {
        QueryFixture::SetUp();
        // A fatal assertion in the base's SetUp only returns from that function; without this
        // check the code below would go on with a half-built server.
        if (HasFatalFailure())
            return;
        schema = std::make_shared<TRdb>();
        QList<TableSpec> tables = OrderFormTables();
        tables.append({"FROZEN", "F_ID", {{"F_ID", 14}, {"NAME", 1, 20}}, {{"FROZEN_KEY", "F_ID"}}});
        tables.append({"OV_USER",
                       "OV_USER",
                       {{"OV_USER", 14}, {"UNAME", 1, 40}, {"ISADMIN", 1, 1}},
                       {{"OV_USER_KEY", "OV_USER"}}});
        tables.append({"OV_AGENT",
                       "OV_AGENT",
                       {{"OV_AGENT", 14}, {"AGENTNAME", 1, 60}, {"PLANNER", 1, 1}},
                       {{"OV_AGENT_KEY", "OV_AGENT"}}});
        tables.append({"OV_DATAUPDATE_LOG",
                       "OV_DATAUPDATE_LOG",
                       {{"OV_DATAUPDATE_LOG", 14},
                        {"REC_ID", 1, 20},
                        {"REC_NAME", 1, 30},
                        {"UTIME", 9},
                        {"UDATE", 9},
                        {"DURATION_MIN", 6},
                        {"KEY1", 3},
                        {"KEY2", 3},
                        {"KEY3", 3},
                        {"OV_PROCESS", 1, 20},
                        {"UMODE", 1, 20},
                        {"OV_USER", 1, 20},
                        {"HOST", 1, 60}},
                       {{"OV_DATAUPDATE_LOG_KEY", "OV_DATAUPDATE_LOG"}}});
        // Only the dictionary gets these tables. A derived fixture that adds some must also run
        // their CREATE TABLE statements, after this SetUp.
        tables.append(moreTables);
        BuildSchema(*schema, tables);
        // The flag lives in the dictionary alone: the SQL table FROZEN stays writable, so a
        // refusal to write it can only come from the save's own check. The pointer is used
        // unchecked, so the FROZEN entry above must stay in the list.
        schema->FindTable(QStringLiteral("FROZEN"))->rodata = true;
        application->Schema = schema;
        for (const char* sql : {
                 "CREATE TABLE ORDERS (ORD_ID INTEGER PRIMARY KEY, CODE TEXT(20), AMOUNT FLOAT, ODATE DATETIME)",
                 "CREATE TABLE LINES (LINE_ID INTEGER PRIMARY KEY, ORD_ID INTEGER, ITEM TEXT(40), QTY FLOAT)",
                 "CREATE TABLE FROZEN (F_ID INTEGER PRIMARY KEY, NAME TEXT(20))",
                 "CREATE TABLE OV_USER (OV_USER INTEGER PRIMARY KEY, UNAME TEXT(40), ISADMIN TEXT(1))",
                 "CREATE UNIQUE INDEX ORDERS_KEY ON ORDERS (ORD_ID)",
                 "CREATE UNIQUE INDEX LINES_KEY ON LINES (LINE_ID)",
                 "CREATE UNIQUE INDEX FROZEN_KEY ON FROZEN (F_ID)",
                 "CREATE UNIQUE INDEX OV_USER_KEY ON OV_USER (OV_USER)",
                 "CREATE TABLE OV_AGENT (OV_AGENT INTEGER PRIMARY KEY, AGENTNAME TEXT(60), PLANNER TEXT(1))",
                 "CREATE UNIQUE INDEX OV_AGENT_KEY ON OV_AGENT (OV_AGENT)",
                 "CREATE TABLE OV_DATAUPDATE_LOG (OV_DATAUPDATE_LOG INTEGER PRIMARY KEY, REC_ID TEXT(20), "
                 "REC_NAME TEXT(30), UTIME DATETIME, UDATE DATETIME, DURATION_MIN FLOAT, KEY1 INTEGER, "
                 "KEY2 INTEGER, KEY3 INTEGER, OV_PROCESS TEXT(20), UMODE TEXT(20), OV_USER TEXT(20), "
                 "HOST TEXT(60))",
             })
            serverExecute(QString::fromLatin1(sql));
        RegisterFormDataSave();
    }

    void TearDown() override
    {
        // Unregistered before the base takes down the server the save was registered for.
        UnregisterFormDataSave();
        QueryFixture::TearDown();
    }

    // A form of ORDERS with its LINES: the master row (CODE, AMOUNT) and one row per line
    // (LINE_ID, ITEM, QTY, _delkey, xxEdited, _order).
    static FormSaveRequest orderForm(int mode, const QString& key, const QStringList& master,
                                     const QList<QStringList>& lines)
    {
        FormSaveRequest request;
        request.caller = QStringLiteral("maria;10.0.0.9");
        request.mode = mode;
        request.masterKey = key;
        request.formFile = QStringLiteral("ORDERS.FM");
        // Half a day in the neutral number form, where _ds_ stands for the decimal point: the
        // update log shows it as 0.5 * 24 * 60 = 720 minutes.
        request.openDays = QStringLiteral("0_ds_5");
        request.keysTyped = 12;
        request.backspaces = 2;
        request.controlKeys = 3;
        request.userKey = QStringLiteral("7");
        FormSaveTable orders{QStringLiteral("ORDERS"), QString(), {"CODE", "AMOUNT"}, {}};
        if (!master.isEmpty())
            orders.rows << master;
        // Rows carry no ORD_ID, since the save fills the link field with the master's key. The
        // last three names are not columns of LINES but notes to the save; "1" under _delkey asks
        // for the row's deletion. Values go by position, so each row must keep this order.
        FormSaveTable lineTable{QStringLiteral("LINES"),
                                QStringLiteral("ORD_ID"),
                                {"LINE_ID", "ITEM", "QTY", "_delkey", "xxEdited", "_order"},
                                lines};
        request.tables << orders << lineTable;
        return request;
    }

    // The rows of a statement on the server, each row's values joined by "|".
    QStringList serverRows(const QString& sql)
    {
        // An empty value still leaves its separator, so "|delete" is an empty first column
        // followed by "delete".
        TZQuery query(db);
        query.SQL = QStringList{sql};
        query.Activate(true);
        QStringList result;
        for (query.First(); query.IsOpen() && !query.Eof(); query.Next()) {
            QStringList values;
            for (int i = 0; i < query.FieldCount(); ++i)
                values << query.Field(i).asString();
            result << values.join(u'|');
        }
        return result;
    }

    std::shared_ptr<TRdb> schema;
    // Tables a test adds to the dictionary, set before SetUp.
    QList<TableSpec> moreTables;
};

}  // namespace zentra::test
