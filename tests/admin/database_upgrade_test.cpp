// The database manager's table sets and upgrade sequences on a session's real SQLite
// database. The shipped state is exported from the database itself into table files,
// the database is then changed as a user's would be, and System Upgrade and Local Upgrade
// bring it back: their logs line by line, the rows they restore (a help row finds its
// activity by code under a new key), the refresh flags they leave, and what a failing
// step or a refused server request does.

#include "admin/database_upgrade.h"
#include "admin/table_sets.h"
#include "core/context/upgrade_running.h"
#include "platform/base/exception.h"
#include "platform/base/ini_file.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_ddl.h"
#include "storage/tables/table_builtins.h"
#include "tests/storage/schema_fixture.h"
#include "tests/storage/session_fixture.h"

#include <QFile>

namespace zentra::test {
namespace {

using namespace ftype;

// Exercises DatabaseUpgrade against a small seeded SQLite database, with the server requests
// replaced by lambdas that note what was asked of them. SetUp builds a schema, creates its tables
// and fills them. A typical test then exports the seeded rows to files, alters the tables, empties
// the log and runs an upgrade. The manager writes to the fixture's log while the lambdas append to
// its call list, so both must be cleared after the export if only the upgrade is to be compared.
// The assertions on table contents depend on the exact seed rows and on their insertion order.
const QString kWait = "..........wait for server responce!";

class DatabaseUpgradeTest : public SessionFixture {
protected:
    // The base fixture runs first because the code below uses the context and server it provides.
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A fatal assertion inside the base SetUp only returns from that function, so without this
        // check the code below would run on a half-made session.
        if (HasFatalFailure())
            return;
        schema = std::make_shared<TRdb>();
        // The rows the platform ships are flagged as system or published ones.
        const auto flagged = [](QList<FieldSpec> fields) {
            // Takes the list by value and appends the two flag columns. The lambda's deduced
            // return type is a plain list, so the caller gets a copy and not a reference to the
            // parameter.
            return fields << FieldSpec{"SYSTEM_FLAG", String, 1} << FieldSpec{"PUBLISH_FLAG", String, 1};
        };
        // Seven of the 31 tables in the system export list exist here, so the tests also cover
        // tables the database lacks. There is no OV_USER table, which the new project test depends
        // on. OV_SYS21 and OV_COUNTRY carry no flag columns because they are exported without a
        // filter.
        BuildSchema(
            *schema,
            {
                {"OV_SYS21",
                 "OV_SYS21",
                 {{"OV_SYS21", AutoInc}, {"FILENAME", String, 30}},
                 {{"OV_SYS21_KEY", "OV_SYS21"}}},
                {"OV_COUNTRY",
                 "OV_COUNTRY",
                 {{"OV_COUNTRY", AutoInc}, {"CODE"}, {"NAME", String, 30}},
                 {{"OV_COUNTRY_KEY", "OV_COUNTRY"}}},
                {"OV_UMESSAGE",
                 "OV_UMESSAGE",
                 {{"OV_UMESSAGE", AutoInc},
                  {"MSG1", String, 40},
                  {"MSG2", String, 40},
                  {"MSG3", String, 40},
                  {"OV_LANGUAGE", Integer},
                  {"SYSTEM_FLAG", String, 1}},
                 {{"OV_UMESSAGE_KEY", "OV_UMESSAGE"}}},
                {"OV_ACTMAP",
                 "OV_ACTMAP",
                 flagged({{"OV_ACTMAP", AutoInc}, {"ACODE"}, {"ADESCR", String, 30}}),
                 {{"OV_ACTMAP_KEY", "OV_ACTMAP"}}},
                {"OV_PROCEDURE",
                 "OV_PROCEDURE",
                 flagged({{"OV_PROCEDURE", AutoInc}, {"ANAME", String, 30}}),
                 {{"OV_PROCEDURE_KEY", "OV_PROCEDURE"}}},
                {"OV_ACTIVITY",
                 "OV_ACTIVITY",
                 flagged({{"OV_ACTIVITY", AutoInc}, {"ACODE"}}),
                 {{"OV_ACTIVITY_KEY", "OV_ACTIVITY"}}},
                {"OV_ACTIV_HELP",
                 "OV_ACTIV_HELP",
                 flagged({{"OV_ACTIV_HELP", AutoInc}, {"ACODE"}, {"OV_ACTIVITY", Integer}, {"HTEXT", String, 30}}),
                 {{"OV_ACTIV_HELP_KEY", "OV_ACTIV_HELP"}}},
            });
        // The fixture and the server share this one schema object.
        server->Schema = schema;
        for (int t = 0; t < schema->tablecount; ++t) {
            TSTable* table = schema->Table(t);
            TZQuery create(ctx);
            // The DDL is generated from the same schema the server holds, so the real tables and
            // their description agree.
            create.SQL = ddl::CreateTableLines(ctx->SqlFlavour, *table, table->keyField->name);
            create.Execute();
        }
        // Order matters: keys are numbered from 1, so ACT1 gets key 1 and ACT2 gets key 2, and the
        // literal 2 in the help row points at ACT2. The flagged tables hold rows on both sides of
        // a filter: A1 and OV_MAILER are system rows, A2 and MY_AGENT are not. The message 'Saved'
        // is stored in language 2 so that its return in language 1 can be seen.
        for (const char* statement :
             {"INSERT INTO OV_SYS21 (FILENAME) VALUES ('CUSTOMER')",
              "INSERT INTO OV_SYS21 (FILENAME) VALUES ('ORDERS')",
              "INSERT INTO OV_COUNTRY (CODE, NAME) VALUES ('GR', 'Greece')",
              "INSERT INTO OV_COUNTRY (CODE, NAME) VALUES ('CY', 'Cyprus')",
              "INSERT INTO OV_UMESSAGE (MSG1, MSG2, OV_LANGUAGE, SYSTEM_FLAG) VALUES ('Saved', 'Saved!', 2, '1')",
              "INSERT INTO OV_UMESSAGE (MSG1, OV_LANGUAGE, SYSTEM_FLAG) VALUES ('Ours', 1, '0')",
              "INSERT INTO OV_ACTMAP (ACODE, ADESCR, SYSTEM_FLAG, PUBLISH_FLAG) VALUES ('A1', 'Open', '1', '1')",
              "INSERT INTO OV_ACTMAP (ACODE, ADESCR, SYSTEM_FLAG, PUBLISH_FLAG) VALUES ('A2', 'Local', '0', '0')",
              "INSERT INTO OV_PROCEDURE (ANAME, SYSTEM_FLAG, PUBLISH_FLAG) VALUES ('OV_MAILER', '1', '0')",
              "INSERT INTO OV_PROCEDURE (ANAME, SYSTEM_FLAG, PUBLISH_FLAG) VALUES ('MY_AGENT', '0', '1')",
              "INSERT INTO OV_ACTIVITY (ACODE, SYSTEM_FLAG, PUBLISH_FLAG) VALUES ('ACT1', '1', '1')",
              "INSERT INTO OV_ACTIVITY (ACODE, SYSTEM_FLAG, PUBLISH_FLAG) VALUES ('ACT2', '1', '1')",
              "INSERT INTO OV_ACTIV_HELP (ACODE, OV_ACTIVITY, HTEXT, SYSTEM_FLAG, PUBLISH_FLAG) "
              "VALUES ('H2', 2, 'How to', '1', '1')"})
            sql(statement);
    }

    void sql(const QString& statement) { ExecuteSQL(statement, ctx); }
    // Gives the first field of the first row as text, hence comparisons such as "2" for a count. A
    // query that returns no row gives an empty string, the same as an empty field would.
    QString value(const QString& statement)
    {
        TZQuery query(ctx);
        query.SQL = QStringList{statement};
        query.Activate(true);
        return query.IsOpen() && !query.Eof() ? query.Field(0).asString() : QString();
    }

    // The services a manager gets, answering as the server would.
    UpgradeServices services()
    {
        // The confirm service is not set here; the test that needs an answer assigns its own. The
        // lambdas hold the fixture's pointer, so a manager using them must not outlive the
        // fixture.
        UpgradeServices s;
        s.readSchema = [this](const QString& scope) {
            calls << "read " + scope;
            // The doubled line break becomes an empty log line, so this reply takes three lines in
            // the expected logs.
            return QString("- Load the database schema\r\n\r\n- Job is finished!");
        };
        // An empty table name leaves a trailing space in the recorded call, as in "upgrade SYSTEM
        // ", and the expected lists include it.
        s.upgradeDatabase = [this](const QString& scope, const QString& table) {
            calls << "upgrade " + scope + " " + table;
            // Samples the flag while the request is in progress; after the run it is already
            // cleared, so a test could not see it then.
            runningDuringUpgrade = UpgradeRunning();
            return QString("- Upgrade Tables\r\n- Job is finished");
        };
        // The two agent services only record their arguments and write no file.
        s.exportAgentCode = [this](const QString& agent, const QString& file) {
            calls << "export " + agent + " " + file;
        };
        s.replaceAgentPrototype = [this](const QString& agent, const QString& file) {
            calls << "replace " + agent + " " + file;
        };
        return s;
    }

    // The database as a user left it after the shipped state was exported.
    void changeTheDatabase()
    {
        // One of the two countries goes, so a count of 2 after an upgrade proves that the row came
        // back from the file.
        sql("DELETE FROM OV_COUNTRY WHERE CODE = 'CY'");
        sql("UPDATE OV_ACTMAP SET ADESCR = 'Renamed' WHERE ACODE = 'A1'");
        // Only 'Saved' matches; 'Ours' has flag '0' and stays.
        sql("DELETE FROM OV_UMESSAGE WHERE SYSTEM_FLAG = '1'");
        // The activities come back under other keys: the help row must follow its code.
        sql("DELETE FROM OV_ACTIVITY");
        // Keys 7 and 8 avoid the old 1 and 2 and reverse the order. The help row was exported
        // pointing at key 2, which was ACT2, and must end at 7. A key copied over unchanged would
        // point at no activity.
        sql("INSERT INTO OV_ACTIVITY (OV_ACTIVITY, ACODE, SYSTEM_FLAG, PUBLISH_FLAG) VALUES (7, 'ACT2', '1', '1')");
        sql("INSERT INTO OV_ACTIVITY (OV_ACTIVITY, ACODE, SYSTEM_FLAG, PUBLISH_FLAG) VALUES (8, 'ACT1', '1', '1')");
    }

    // An absent value reads as empty, which the tests use to show that a stopped upgrade wrote no
    // flag.
    QString ini(const QString& name) { return ReadIniValue(dir.filePath(name), "OPTIONS", "REFRESH_PROJECT"); }

    // Handed to the manager at construction and still read and cleared by the tests afterwards, so
    // both work on the same log.
    ManagerLog log;
    QStringList calls;
    // Stays false unless the upgrade service is really called, so a run that skipped the request
    // would fail the check.
    bool runningDuringUpgrade = false;
};

// What a schema command writes: its line, the wait, and the reply after an empty line.
QStringList schemaCommand(const QString& line, const QStringList& reply)
{
    // Four fixed entries come before the reply, so a two-line reply gives six lines and a one-line
    // reply gives five.
    return QStringList{line, kWait, "", ""} + reply;
}

// Needs no database, so it is a plain TEST. Each entry is flattened to one text, which lets a
// single list comparison cover the order, the filters and the carried keys together.
TEST(TableSets, TheSystemExportListHasItsTablesFiltersAndCarriedKeys)
{
    QStringList listed;
    for (const SystemExportTable& entry : SystemExportTables()) {
        // An entry without a filter still gets the separator, so its text ends in "| " with a
        // trailing space.
        QString text = entry.table + " | " + entry.filter;
        // For OV_ACTIV_HELP this adds " | OV_ACTIVITY -> OV_ACTIVITY.OV_ACTIVITY by ACODE": the
        // field that holds the key, the table and field it refers to, and the code that finds the
        // row again.
        for (const TExportKey& key : entry.keys)
            text +=
                " | " + key.masterField + " -> " + key.foreignTable + "." + key.foreignField + " by " + key.foreignCode;
        listed << text;
    }
    const QStringList expected{"OV_SYS21 | ",
                               "OV_SYS22 | ",
                               "OV_SYS23 | ",
                               "OV_SYS_DOC | ",
                               "OV_DATATYPE | ",
                               "OV_DATAITEM | ",
                               "OV_LANGUAGE | ",
                               "OV_INTERVAL | ",
                               "OV_HYPTYPE | ",
                               "OV_MAILBOUNCETYPE | ",
                               "OV_METRIC_TYPE | ",
                               "OV_CURRENCY | ",
                               "OV_COUNTRY | ",
                               "OV_YES_NO | ",
                               "OV_RESOURCE_COST_TYPE | ",
                               "OV_TYPE_PRICE | ",
                               "OV_KEVENT | ",
                               "OV_MSG_TYPE | ",
                               "OV_PROCEDURE | SYSTEM_FLAG='1'",
                               "OV_UMESSAGE | SYSTEM_FLAG='1'",
                               "OV_ACTMAP | SYSTEM_FLAG='1'",
                               "OV_ACTIVITY | SYSTEM_FLAG='1'",
                               "OV_ACTIV_HELP | SYSTEM_FLAG='1' | OV_ACTIVITY -> OV_ACTIVITY.OV_ACTIVITY by ACODE",
                               "OV_T_EVENT | SYSTEM_FLAG='1'",
                               "OV_T_PAYMENT | SYSTEM_FLAG='1'",
                               "OV_COVER_STAGE | SYSTEM_FLAG='1'",
                               "OV_COVER_METH | SYSTEM_FLAG='1'",
                               "OV_PARAM | SYSTEM_FLAG='1'",
                               "OV_METRIC | SYS_METRIC='1'",
                               "OV_METRIC_PART | SYS_METRIC='1' | OV_METRIC -> OV_METRIC.OV_METRIC by UCODE",
                               "OV_METRIC_REL | SYS_METRIC='1' | OV_METRIC -> OV_METRIC.OV_METRIC by UCODE"};
    EXPECT_EQ(listed, expected);
    // Only the size and the last entry of the published set are pinned here, not its whole order.
    EXPECT_EQ(PublishedTableSet().size(), 18);
    EXPECT_EQ(PublishedTableSet().last(), "OV_DATAITEM");
}

TEST_F(DatabaseUpgradeTest, TheExportWritesTheSystemRowsAndTheSystemAgentsCode)
{
    DatabaseUpgrade manager(*ctx, services(), log);
    manager.ExportSystemTablesAndAgents();
    QStringList expectedLog;
    // The log names every listed table, even those this database lacks. The loop can use the list
    // itself because the test above pins its contents.
    for (const SystemExportTable& entry : SystemExportTables())
        expectedLog << entry.table;
    expectedLog << "System Agents"
                << "OV_MAILER";
    EXPECT_EQ(log.Lines(), expectedLog);
    EXPECT_EQ(calls, QStringList{"export OV_MAILER OV_MAILER.CD"});  // MY_AGENT is no system agent
    // Tables this database lacks leave no file; the filters keep the system rows alone.
    EXPECT_TRUE(QFile::exists(dir.filePath("OV_COUNTRY.DAT")));
    EXPECT_FALSE(QFile::exists(dir.filePath("OV_SYS22.DAT")));
    // Emptying the table first means that whatever is found after the import came from the file.
    // A2 was filtered out on export, so one row returns, not two.
    sql("DELETE FROM OV_ACTMAP");
    ImportTable("OV_ACTMAP", manager.Folder(), "OV_ACTMAP.DAT", ctx);
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_ACTMAP"), "1");
    EXPECT_EQ(value("SELECT ACODE FROM OV_ACTMAP"), "A1");
}

TEST_F(DatabaseUpgradeTest, SystemUpgradeBringsBackTheShippedRows)
{
    DatabaseUpgrade manager(*ctx, services(), log);
    manager.ExportSystemTablesAndAgents();
    changeTheDatabase();
    // The export wrote to the same log and call list, so both are emptied to leave only what the
    // upgrade does.
    log.Clear();
    calls.clear();

    manager.RunSystemUpgrade();
    const QStringList upgradeReply{"- Upgrade Tables", "- Job is finished"};
    QStringList expected{"System Database Upgrade"};
    expected << schemaCommand("- Upgrade System Tables", upgradeReply);
    // The OV_SYS* tables are loaded after their own structure upgrade and before the schema is
    // read; the upgrade of the remaining tables comes after that. The expected log fixes this
    // order.
    expected << "OV_SYS21"
             << "OV_SYS22"
             << "OV_SYS23"
             << "OV_SYS_DOC";
    expected << "Read Schema"
             << schemaCommand("- Load the database schema", {"- Load the database schema", "", "- Job is finished!"});
    expected << "Upgrade Tables" << schemaCommand("- Upgrade Tables", upgradeReply);
    expected << "OV_DATATYPE"
             << "OV_DATAITEM"
             << "OV_UMESSAGE"
             << "OV_LANGUAGE"
             << "OV_INTERVAL"
             << "OV_HYPTYPE"
             << "OV_MAILBOUNCETYPE"
             << "OV_METRIC_TYPE"
             << "OV_CURRENCY"
             << "OV_COUNTRY"
             << "OV_YES_NO"
             << "OV_RESOURCE_COST_TYPE"
             << "OV_TYPE_PRICE"
             << "OV_KEVENT"
             << "OV_MSG_TYPE";
    // OV_UMESSAGE is logged a second time here. The count of 1 checked below shows that the
    // repeated pass does not double the message.
    expected << "OV_UMESSAGE";
    expected << "OV_METRIC"
             << "OV_METRIC_PART"
             << "OV_METRIC_REL"
             << "OV_PROCEDURE";
    expected << "System Agents";
    // OV_ACTIVITY comes before OV_ACTIV_HELP, so the activities are in place when a help row looks
    // up its key by code.
    expected << "OV_ACTMAP"
             << "OV_T_EVENT"
             << "OV_T_PAYMENT"
             << "OV_COVER_STAGE"
             << "OV_COVER_METH"
             << "OV_PARAM"
             << "OV_ACTIVITY"
             << "OV_ACTIV_HELP";
    expected << ""
             << "Update Case 1"
             << ""
             << "Import resource files"
             << ""
             << "System Upgrade is finished!";
    EXPECT_EQ(log.Lines(), expected);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into separate macro arguments.
    EXPECT_EQ(calls, (QStringList{"upgrade SYSTEM ", "read data", "upgrade ALL ", "replace OV_MAILER OV_MAILER.CD"}));

    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_COUNTRY"), "2");
    EXPECT_EQ(value("SELECT ADESCR FROM OV_ACTMAP WHERE ACODE = 'A1'"), "Open");
    // A2 is not in the exported file, so the upgrade must leave the user's own row as it was.
    EXPECT_EQ(value("SELECT ADESCR FROM OV_ACTMAP WHERE ACODE = 'A2'"), "Local");
    // The system message is back once, in language 1.
    EXPECT_EQ(value("SELECT COUNT(*) || '|' || MIN(OV_LANGUAGE) FROM OV_UMESSAGE WHERE MSG1 = 'Saved'"), "1|1");
    // The help row was exported with key 2. Its activity code ACT2 now belongs to key 7.
    EXPECT_EQ(value("SELECT OV_ACTIVITY FROM OV_ACTIV_HELP WHERE ACODE = 'H2'"), "7");
    EXPECT_EQ(ini("DEVELOPER.INI"), "YES");
    EXPECT_EQ(ini("NEWPROJECT.INI"), "NO");
    EXPECT_TRUE(runningDuringUpgrade);
    EXPECT_FALSE(UpgradeRunning());
}

TEST_F(DatabaseUpgradeTest, LocalUpgradeTakesThePublishedRowsForOneTable)
{
    // The table name narrows only the second structure upgrade, to "upgrade ALL OV_ACTMAP". The
    // data files of the other tables are still imported, which is why OV_COUNTRY is back at two
    // rows below.
    DatabaseUpgrade manager(*ctx, services(), log, "OV_ACTMAP");
    manager.ExportSystemTablesAndAgents();
    changeTheDatabase();
    log.Clear();
    calls.clear();

    manager.RunLocalUpgrade();
    const QStringList upgradeReply{"- Upgrade Tables", "- Job is finished"};
    QStringList expected{"Local Database Upgrade"};
    expected << schemaCommand("- Upgrade System Tables", upgradeReply);
    expected << "OV_SYS21"
             << "OV_SYS22"
             << "OV_SYS23"
             << "OV_ESYS22"
             << "OV_ESYS23"
             << "OV_SYS_DOC"
             << "OV_ZEN21"
             << "OV_ZEN22"
             << "OV_ZEN23"
             << "OV_ZEN_DOC"
             << "OV_LOC21 older versions!"
             << "OV_LOC22 older versions!"
             << "OV_LOC23 older versions!"
             << "OV_LOC_DOC"
             << "OV_PRO22 older versions!"
             << "OV_PRO23 older versions!";
    expected << "Read Schema"
             << schemaCommand("- Load the database schema", {"- Load the database schema", "", "- Job is finished!"});
    expected << "Upgrade Tables" << schemaCommand("- Upgrade Table : OV_ACTMAP", upgradeReply);
    expected << "OV_UMESSAGE"
             << "OV_LANGUAGE"
             << "OV_INTERVAL"
             << "OV_HYPTYPE"
             << "OV_METRIC_TYPE"
             << "OV_MAILBOUNCETYPE"
             << "OV_CURRENCY"
             << "OV_COUNTRY"
             << "OV_YES_NO"
             << "OV_RESOURCE_COST_TYPE"
             << "OV_TYPE_PRICE"
             << "OV_KEVENT"
             << "OV_MSG_TYPE";
    expected << "OV_ACTMAP"
             << "OV_T_EVENT"
             << "OV_T_PAYMENT"
             << "OV_COVER_STAGE"
             << "OV_COVER_METH"
             << "OV_PARAM"
             << "OV_ACTIVITY"
             << "OV_ACTIV_HELP"
             << "OV_METRIC"
             << "OV_METRIC_PART"
             << "OV_METRIC_REL"
             << "OV_PROCEDURE";
    // No agent line follows this heading: OV_MAILER has PUBLISH_FLAG '0', and MY_AGENT, though
    // published, was never exported because its SYSTEM_FLAG is '0'.
    expected << "Import Published Agents";
    expected << ""
             << "Import resource files"
             << ""
             << "Local Upgrade is finished!";
    EXPECT_EQ(log.Lines(), expected);
    // The export kept the system agents' rows alone: the file has no published one.
    EXPECT_EQ(calls, (QStringList{"upgrade SYSTEM ", "read data", "upgrade ALL OV_ACTMAP"}));
    EXPECT_EQ(value("SELECT ADESCR FROM OV_ACTMAP WHERE ACODE = 'A1'"), "Open");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_COUNTRY"), "2");
    EXPECT_EQ(ini("DEMO.INI"), "YES");
    EXPECT_EQ(ini("DEVELOPER.INI"), "YES");
    EXPECT_FALSE(UpgradeRunning());
}

TEST_F(DatabaseUpgradeTest, ABrokenFileStopsTheSequenceAndLeavesItsTableWhole)
{
    // Tells two failures apart: an exception from a server request is logged and the sequence
    // continues, while a failing import leaves RunSystemUpgrade as an exception.
    UpgradeServices refused = services();
    refused.upgradeDatabase = [](const QString&, const QString&) -> QString {
        throw Exception("The action \"upgrade_database\" needs administrator rights");
    };
    DatabaseUpgrade manager(*ctx, refused, log);
    manager.ExportSystemTablesAndAgents();
    // The table now holds only GR while the file was written with two rows, so an import that had
    // kept part of its work could show in the count or the code.
    sql("DELETE FROM OV_COUNTRY WHERE CODE = 'CY'");
    {
        QFile broken(dir.filePath("OV_COUNTRY.DAT"));
        // ReadWrite keeps the existing content, where WriteOnly alone would truncate it. The first
        // half stays as exported and the damage starts in the middle. The enclosing block closes
        // the file, which flushes the bytes before the upgrade reads it.
        ASSERT_TRUE(broken.open(QIODevice::ReadWrite));
        broken.seek(broken.size() / 2);
        broken.write("garbage in the middle of the rows");
    }
    log.Clear();

    EXPECT_THROW(manager.RunSystemUpgrade(), std::exception);
    // The refused request is said and the work went on, up to the broken file.
    EXPECT_EQ(log.Lines().mid(1, 5),
              schemaCommand("- Upgrade System Tables", {"The action \"upgrade_database\" needs administrator rights"}));
    // A table is logged before its import is done, so the one that failed is the last line.
    EXPECT_EQ(log.Lines().last(), "OV_COUNTRY");
    EXPECT_EQ(value("SELECT COUNT(*) || '|' || MIN(CODE) FROM OV_COUNTRY"), "1|GR");
    // The running flag must be cleared when the sequence ends by an exception too, not only on
    // success.
    EXPECT_FALSE(UpgradeRunning());
    EXPECT_TRUE(ini("DEVELOPER.INI").isEmpty());
}

// A new project's upgrade is what makes the platform's tables: one that made no users table
// (its resources folder held no kernel) stops before saying it finished, and leaves the
// project new; once the table is there the same upgrade finishes.
TEST_F(DatabaseUpgradeTest, ANewProjectsUpgradeThatMadeNoUsersTableDoesNotSayItFinished)
{
    DatabaseUpgrade manager(*ctx, services(), log);
    manager.ExportSystemTablesAndAgents();
    // Marks the project as new. The same upgrade finishes without OV_USER in the earlier test,
    // where this flag is not set beforehand.
    WriteIniValue(dir.filePath("NEWPROJECT.INI"), "OPTIONS", "REFRESH_PROJECT", "YES");
    log.Clear();
    // The stubbed services create no tables, so OV_USER is still absent when the upgrade checks
    // for it.
    EXPECT_THROW(manager.RunSystemUpgrade(), std::exception);
    EXPECT_FALSE(log.Lines().contains("System Upgrade is finished!"));
    EXPECT_EQ(ini("NEWPROJECT.INI"), "YES");
    EXPECT_TRUE(ini("DEVELOPER.INI").isEmpty());
    EXPECT_FALSE(UpgradeRunning());

    // Created straight in the database and not added to the schema object, which is enough for the
    // second run to finish.
    sql("CREATE TABLE OV_USER (OV_USER INTEGER PRIMARY KEY, UNAME TEXT)");
    log.Clear();
    // The same manager runs again after its exception, so a failed run must leave it usable.
    manager.RunSystemUpgrade();
    EXPECT_EQ(log.Lines().last(), "System Upgrade is finished!");
    EXPECT_EQ(ini("NEWPROJECT.INI"), "NO");
}

TEST_F(DatabaseUpgradeTest, TheSystemSetIsOverwrittenOnlyAfterOk)
{
    DatabaseUpgrade exporter(*ctx, services(), log);
    exporter.ExportSystemTablesAndAgents();
    sql("DELETE FROM OV_SYS21 WHERE FILENAME = 'ORDERS'");
    // The refusal has to come first. Accepting brings ORDERS back, so in the reverse order the
    // refused round would find two rows instead of one.
    for (const bool answer : {false, true}) {
        UpgradeServices asking = services();
        QString asked;
        // The lambda refers to locals of this round, so the manager that calls it is created in
        // the same round.
        asking.confirm = [&](const QString& text) {
            asked = text;
            return answer;
        };
        DatabaseUpgrade manager(*ctx, asking, log);
        // The return value tells whether the import was done: false after a refusal, with the
        // table untouched at one row.
        EXPECT_EQ(manager.ImportSystemSet(), answer);
        EXPECT_EQ(asked, "Are you sure?\r\nAll the OV_SYS* tables will be overridden!");
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_SYS21"), answer ? "2" : "1");
    }
}

}  // namespace
}  // namespace zentra::test
