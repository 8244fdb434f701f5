// The demo installer against a temporary installation folder and registry root: what it
// lays out, read back through the layers that start-up and login use.

#include "admin/description_database.h"
#include "core/users/password_hash.h"
#include "tools/verbs/demo_install_agents.h"
#include "tools/verbs/demo_installer.h"

#include "application/appl.h"
#include "core/config/appl_settings.h"
#include "core/config/parameters.h"
#include "core/config/parameters_row_source.h"
#include "core/config/translations.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/registry.h"
#include "platform/db/connection.h"
#include "platform/db/connection_string.h"
#include "platform/db/sql_dataset.h"
#include "storage/resources/appl_file.h"
#include "storage/schema/schema_file.h"
#include "tests/support/shared_demo.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace zentra;
using namespace zentra::demo;

namespace {

// The key whose values the installer writes and these tests read back. It names the installation,
// so a test reaches the installed database through it and not by guessing a path.
const QString kKey = QStringLiteral("Software\\zentravel\\DEMO\\");
// Greek letters and spaces make the hashing, the verification and the search of the raw database
// file work on text whose UTF-8 bytes differ from its characters.
const QString kPassword = QStringLiteral("demo-Πάσσ word 1");

// Statements run on a connection, rows handed over as named texts.
class ConnectionRows : public RowSource {
public:
    // Keeps a reference only, so the connection has to outlive this object.
    explicit ConnectionRows(db::Connection& connection) : m_connection(connection) {}
    void Run(const QStringList& lines, const std::function<void(const TextRow&)>& onRow) override
    {
        // The data set belongs to one call: the rows are handed over while it is open, and nothing
        // of it is left when the call returns.
        db::SqlDataset dataset(&m_connection);
        dataset.setCommandText(lines.join('\n'));
        dataset.open();
        // Collected once before the rows, as the columns stay the same for the whole result.
        QStringList names;
        for (int i = 0; i < dataset.fieldCount(); ++i)
            names << dataset.field(i).fieldName();
        // A result without rows never calls onRow. Names and values are matched by position, so
        // this loop must go through the fields in the same order as the one that gathered the
        // names.
        for (dataset.first(); !dataset.eof(); dataset.next()) {
            QStringList values;
            for (int i = 0; i < dataset.fieldCount(); ++i)
                values << dataset.field(i).asString();
            onRow(TextRow(names, values));
        }
    }

private:
    db::Connection& m_connection;
};

// GoogleTest makes a new fixture object for each test, so each starts with an empty temporary
// folder and a registry root of its own. The helpers find the installation through the environment
// variable and m_install, which therefore have to point at the same demo.
class DemoInstall : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps GoogleTest from running the test body, which would otherwise
        // work on paths without a folder behind them.
        ASSERT_TRUE(m_dir.isValid());
        m_registryRoot = m_dir.filePath("registry");
        // Only the path is set. The folder is not created, because the refusal tests check that it
        // is still absent afterwards.
        m_install = m_dir.filePath("installed/DEMO");
        // Set for the whole process: a RegistryStore made without an argument later in the test
        // finds the temporary registry through it.
        qputenv("ZENTRA_REGISTRY_ROOT", m_registryRoot.toUtf8());
    }
    // Also undoes the switch to the shared registry that installedOnce may have made, so the next
    // test in this process does not inherit it.
    void TearDown() override { qunsetenv("ZENTRA_REGISTRY_ROOT"); }

    // An empty folder stands for m_install. What InstallDemo throws passes through to the test,
    // and the refusal tests depend on that.
    DemoInstallResult install(bool force = false, const QString& folder = QString())
    {
        DemoInstallOptions options;
        options.descriptionFolder = ZENTRA_DEMO_DESCRIPTION_DIR;
        options.installFolder = folder.isEmpty() ? m_install : folder;
        options.password = kPassword;
        options.force = force;
        return InstallDemo(options);
    }

    // For a test that only reads what the installer laid out: the demo installed once for
    // the whole test run, read in place; a run without it installs one here.
    void installedOnce()
    {
        const zentra::test::SharedDemo shared;
        if (!shared.Present()) {
            install();
            return;
        }
        // From here the test stands on an installation that other tests read too, so it must not
        // change files, rows or registry values. Folder and registry are switched together, or
        // value() and connect() would look at another demo than m_install.
        m_install = shared.Installation();
        qputenv("ZENTRA_REGISTRY_ROOT", shared.Registry().toUtf8());
    }

    // Opens the key anew at each call, so a value the installer has just written is seen. The last
    // argument is false here and wherever a test expects the key to exist; true is passed where a
    // test lays the key out itself.
    QString value(const QString& name) const
    {
        RegistryKey key(RegistryStore(), kKey, false);
        return key.ReadString(name);
    }

    // Opens the database through the stored DBCONNECTION value and not through a known path, so a
    // test that uses it also shows that the installed connection string works. The caller owns the
    // connection.
    std::unique_ptr<db::Connection> connect() const
    {
        auto connection = std::make_unique<db::Connection>();
        connection->setConnectionString(value("DBCONNECTION"));
        connection->open();
        return connection;
    }

    // Gives the first field of each row as text, whatever else the statement selects. No rows give
    // an empty list, and value(0) on that is an empty string, so a missing row fails a comparison
    // instead of reading past the end. Counts are compared as text for the same reason, as in
    // "10005".
    static QStringList column(db::Connection& connection, const QString& sql)
    {
        db::SqlDataset dataset(&connection);
        dataset.setCommandText(sql);
        dataset.open();
        QStringList values;
        for (dataset.first(); !dataset.eof(); dataset.next())
            values << dataset.field(0).asString();
        return values;
    }

    // Deletes the folder with the installation and registry below it when the fixture object goes.
    QTemporaryDir m_dir;
    QString m_registryRoot;
    QString m_install;
};

TEST_F(DemoInstall, WritesTheRegistryValuesTheStartUpReads)
{
    // Installs for itself, since the result of a first installation (created, and the password it
    // was given) is part of what is checked.
    const DemoInstallResult result = install();
    EXPECT_TRUE(result.created);
    EXPECT_EQ(result.password, kPassword);

    // The application object finds it as an installed application served here.
    TDAppl appl;
    appl.LoadApplications("DEMO");
    ASSERT_EQ(appl.ServerCount(), 1);
    // Refers into appl, so it is valid only while appl lives. The assertion on the count comes
    // first because Server(0) needs an entry.
    TZServer& server = *appl.Server(0);
    EXPECT_TRUE(server.Local);
    // Fills the server's fields from the registry key, so it has to run before the folder, port
    // and database values are compared.
    appl.ReadRegistryConfig(server.RegistryKeyName, QString(), true, server.ServerContext.get());
    EXPECT_EQ(server.InstalledFolder, m_install);
    EXPECT_EQ(server.ServerPort, "8090");
    EXPECT_EQ(server.ServerContext->Language, "ENGLISH");
    EXPECT_EQ(server.DbPrepared, "YES");
    EXPECT_EQ(server.DocumentsFolder, m_install + "/DOCUMENTS");
    EXPECT_TRUE(appl.DemoApplication);
    EXPECT_EQ(value("DovaRuzirServer"), "");

    // The connection string is a secret, names the database through the Jet provider
    // and so runs in the Access flavour.
    const db::ConnectionString cs = db::ConnectionString::parse(server.DbConnection);
    EXPECT_EQ(cs.value("Data Source"), m_install + "/DEMO.sqlite");
    EXPECT_EQ(db::sqlFlavourOf(cs.value("Provider")), "MSACCESS");
    const RegistryStore store;
    // The store keeps plain values and secrets in two files. The database's name must turn up in
    // the second and not in the first, which shows where the connection string went.
    QFile values(store.ValuesFile(kKey)), secrets(store.SecretsFile(kKey));
    ASSERT_TRUE(values.open(QIODevice::ReadOnly));
    ASSERT_TRUE(secrets.open(QIODevice::ReadOnly));
    EXPECT_FALSE(values.readAll().contains("DEMO.sqlite"));
    EXPECT_TRUE(secrets.readAll().contains("DEMO.sqlite"));
    // The mask leaves only the read bits of group and others: a file with mode 0600 gives 0 and
    // passes, one with 0640 leaves the group's bit and fails.
    EXPECT_EQ(secrets.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(DemoInstall, LaysOutTheFolders)
{
    installedOnce();
    // The paths are relative to the installation folder; the streamed name tells which one is
    // missing when a check fails.
    for (const char* folder :
         {"RESOURCES", "RESOURCES/BACKUP", "RESOURCES/AGENTS", "RESOURCES/My Edits", "RESOURCES/TEMP", "DOCUMENTS"})
        EXPECT_TRUE(QDir(m_install + '/' + folder).exists()) << folder;
}

TEST_F(DemoInstall, DatabaseHoldsTheTablesAndRows)
{
    installedOnce();
    auto db = connect();
    // The names come from the database itself and not from the schema files, so a table that is
    // only described but was not created fails here.
    const QStringList tables = db->tableNames();
    for (const char* table : {"OV_SYS21", "OV_SYS22", "OV_SYS23", "OV_ZEN21", "OV_LOC21", "OV_USER", "OV_PARAM",
                              "OV_PARAM_USPOS", "OV_UMESSAGE", "OV_LANGUAGE", "OV_ORGAN", "OV_POS", "OV_DATAUPDATE_LOG",
                              "CUSTOMER", "PRODUCT", "ORDERS", "ORDER_LINE"})
        EXPECT_TRUE(tables.contains(table, Qt::CaseInsensitive)) << table;

    // Ordered by the key, so the first value is the customer with the lowest number, and its Greek
    // name shows that the text survives the way into the database and back.
    EXPECT_EQ(column(*db, "SELECT NAME FROM CUSTOMER ORDER BY CUSTOMER").value(0), "Αλφα Εμπορική Α.Ε.");
    EXPECT_EQ(column(*db, "SELECT COUNT(*) FROM CUSTOMER").value(0), "10005");  // five described, the rest generated
    // A generated row: its code is "C" followed by its key, so key 10005, the last of the 10005
    // rows, has C10005.
    EXPECT_EQ(column(*db, "SELECT CODE FROM CUSTOMER WHERE CUSTOMER = 10005").value(0), "C10005");
    // A join over the relations, with the names compared without regard to case.
    EXPECT_EQ(column(*db, "SELECT CUSTOMER.NAME FROM ORDERS INNER JOIN CUSTOMER ON ORDERS.CUSTOMER = CUSTOMER.CUSTOMER "
                          "WHERE ORDERS.ORDER_NO = 'ord-0002'"),
              QStringList{"Nordwind Handel GmbH"});
    EXPECT_EQ(column(*db, "SELECT COUNT(*) FROM ORDER_LINE WHERE ORDERS = 1").value(0), "2");
    // Every table is described by one row of its table list.
    EXPECT_EQ(column(*db, "SELECT FILENAME FROM OV_LOC21 ORDER BY OV_LOC21"),
              (QStringList{"COUNTRY", "CUSTOMER", "PRODUCT", "ORDERS", "ORDER_LINE", "CATEGORY", "ORVO_OPER_TREE",
                           "WAV", "AUTOATT_REC", "AUTOATT_REC_STEP", "e_TRY_YPER", "e_TRY_EMBR_STATUS"}));
    // The brackets are needed because TABLE is a word of SQL. The row describes the relation
    // behind the join above: the CUSTOMER field of ORDERS points to the table CUSTOMER.
    EXPECT_EQ(column(*db, "SELECT RTABLE FROM OV_LOC22 WHERE ([TABLE] = 'ORDERS') AND (FLDNAME = 'CUSTOMER')"),
              QStringList{"CUSTOMER"});
}

TEST_F(DemoInstall, StartUpAndLoginQueriesRunOnTheDatabase)
{
    install();  // the translations' load writes their file into the resources
    auto db = connect();
    // Lets the parameters and the messages load through their own statements on the real database.
    // It borrows the connection, which stays open until the test ends.
    ConnectionRows rows(*db);

    TZParameters parameters;
    parameters.Load(rows, "admin");
    EXPECT_EQ(parameters.GetValue("OV_CLIENTLOWERVERSION"), "9");
    EXPECT_EQ(parameters.GetInt("OV_UI_GRID_ROW_HEIGHT"), 28);

    TUMessages messages;
    messages.Load(rows, "GREEK", m_install + "/RESOURCES");
    EXPECT_EQ(messages.Translate("DLG_YES"), "Ναι");
    // The text of this message is its argument alone, so "x" comes back without anything around
    // it.
    EXPECT_EQ(messages.Translate("A_USERS_MESSAGE", {"x"}), "x");

    // The login's own select of the user row and its department-head query.
    const QStringList user = column(
        *db,
        "SELECT ISADMIN, UMENU, GEN_CAL, GEN_CAL_VIEWER, GLIBRARIAN, ISDEVELOPER, ACTPLANOWNER, UPASSWORD, USTATUS, "
        "HOST, UNAME, OV_USER, CEO_DASHBOARD, B2B_INTERFACE, COMPANY_BSC FROM OV_USER WHERE (NUNAME = 'admin')");
    // Only the first selected field, ISADMIN, is compared. The one-element list also says that
    // exactly one user row matched, and the other columns are checked by the statement running at
    // all.
    EXPECT_EQ(user, QStringList{"1"});
    // The user must lead to a department-head position through OV_ORGAN, which ties a user to a
    // position. Exactly one row is expected, so a doubled assignment fails as a missing one does.
    EXPECT_EQ(column(*db, "SELECT OV_POS.OV_POS FROM (OV_USER INNER JOIN OV_ORGAN ON OV_USER.OV_USER = OV_ORGAN.KUSER) "
                          "INNER JOIN OV_POS ON OV_ORGAN.OV_POS = OV_POS.OV_POS "
                          "WHERE (((OV_POS.IS_DEP)='1') AND ((OV_USER.NUNAME)='admin'))")
                  .size(),
              1);
}

TEST_F(DemoInstall, SchemaFilesLoadBackWithTheDescribedTables)
{
    installedOnce();
    TRdb full;
    LoadSchemaFile(full, m_install + "/RESOURCES/data.db");
    TRdb described;
    // Builds the expected schema in memory from the same description the installer reads. The
    // workflow's tables have to be added before BuildDictionary, which turns the description as it
    // then stands into tables.
    DemoDescription demo = ReadDemoDescription(ZENTRA_DEMO_DESCRIPTION_DIR);
    AddWorkflowTables(demo);
    BuildDictionary(demo, described);
    // Fatal, because the loop below uses one index for both schemas. The names are compared
    // position by position, so the order of the tables counts and not only their presence.
    ASSERT_EQ(full.tablecount, described.tablecount);
    EXPECT_EQ(full.fieldcount, described.fieldcount);
    EXPECT_EQ(full.indexcount, described.indexcount);
    EXPECT_EQ(full.relatcount, described.relatcount);
    for (int t = 0; t < full.tablecount; ++t)
        EXPECT_EQ(full.Table(t)->name, described.Table(t)->name);

    TSTable* orders = full.FindTable("ORDERS");
    ASSERT_TRUE(orders);
    EXPECT_TRUE(orders->loclist);
    ASSERT_TRUE(orders->keyField);
    EXPECT_EQ(orders->keyField->name, "ORDERS");
    const TSField* customer = orders->FieldDef("CUSTOMER");
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->rtname, "CUSTOMER");
    // The relation holds the related table's position in this schema besides its name, so both
    // must lead to the same table after loading.
    EXPECT_EQ(customer->rfid, full.TableIndexOf("CUSTOMER"));
    ASSERT_TRUE(full.FindTable("OV_USER"));
    // The column takes the password hash, whose prefix "pbkdf2-sha256$600000$" alone is 21
    // characters before the salt and the hash follow.
    EXPECT_EQ(full.FindTable("OV_USER")->FieldDef("UPASSWORD")->width, 200);

    // The system build holds the system list alone.
    TRdb system;
    LoadSchemaFile(system, m_install + "/RESOURCES/OV_DATASYS.DB");
    EXPECT_TRUE(system.FindTable("OV_USER"));
    EXPECT_FALSE(system.FindTable("CUSTOMER"));
    // Strictly fewer tables: the system file must not be a second copy of the full schema.
    EXPECT_LT(system.tablecount, full.tablecount);
}

TEST_F(DemoInstall, InstallsTheProcessTablesAndThePlannerThatGivesTheUserAJob)
{
    // Installs for itself, because the test drops a table later and must not do that to the shared
    // demo.
    install();
    TRdb full;
    LoadSchemaFile(full, m_install + "/RESOURCES/data.db");
    for (const char* table : {"OV_AGENT", "OV_STATUS", "OV_PROCESS", "OV_STEP", "OV_JOB", "OV_POPUPINFO", "OV_METRIC"})
        EXPECT_TRUE(full.FindTable(table)) << table;
    // The described OV_STEP keeps its columns and gains the workflow's.
    ASSERT_TRUE(full.FindTable("OV_STEP"));
    EXPECT_TRUE(full.FindTable("OV_STEP")->FieldDef("QUANT_FIN"));
    EXPECT_TRUE(full.FindTable("OV_STEP")->FieldDef("FIRST_VIEWED_AT_DATE"));

    auto db = connect();
    // Joins two flags into one text: planner 1 and started 1 give "11", so one comparison checks
    // both.
    EXPECT_EQ(column(*db, "SELECT PLANNER || STARTED FROM OV_AGENT WHERE AGENTNAME = 'DEMO_REMINDER'"),
              QStringList{"11"});
    // The status name is the agent's name with a dot at its end. The stored text must hold the
    // call that gives the user "admin" the job.
    EXPECT_TRUE(column(*db, "SELECT VVAL FROM OV_STATUS WHERE ANAME = 'DEMO_REMINDER.'")
                    .value(0)
                    .contains("bpm_assign_job(\"Review the orders\", \"admin\""));
    EXPECT_EQ(column(*db, "SELECT PVAL FROM OV_PARAM WHERE PCODE = 'OV_SCHEDULER_TIMER_SEC'"), QStringList{"60"});

    // A kept installation from before gets what it lacks, and nothing twice.
    db->execute("DROP TABLE OV_METRIC");
    // Closes this connection before the installer works on the same database file; a new one is
    // opened after it.
    db.reset();
    install();
    db = connect();
    EXPECT_TRUE(db->tableNames().contains("OV_METRIC", Qt::CaseInsensitive));
    // The planner, the dashboard's, the shift dashboard's and the optimiser summary's
    // experts and the order process, each once.
    EXPECT_EQ(
        column(*db, "SELECT AGENTNAME FROM OV_AGENT ORDER BY AGENTNAME"),
        (QStringList{"APPROVE_ORDER", "DEMO_DASHBOARD", "DEMO_REMINDER", "OV_AEDASHBOARD_EXPERT", "OV_PPC_EXPERT"}));
}

TEST_F(DemoInstall, WritesTheApplicationFileWithTheStartValues)
{
    installedOnce();
    ApplSettings read;
    // Set to a value that is not the installed one, so the 30 checked at the end can only come
    // from loading the file.
    read.FetchTimeout = 0;
    LoadApplicationFile(m_install + "/RESOURCES/ZENTRA.APL", read);
    // Starts from the defaults of ApplSettings, so the two assignments below are the only
    // differences allowed between those and the installed file.
    ApplSettings expected;
    expected.CharacterSet = 1;  // as every read leaves it
    expected.PageBreak = 1;     // the demo's reports close a group where it ends, not at a page break
    EXPECT_TRUE(read == expected);
    EXPECT_EQ(read.FetchTimeout, 30);
}

TEST_F(DemoInstall, StoresThePasswordAsASaltedHash)
{
    install();
    auto db = connect();
    const QString stored = column(*db, "SELECT UPASSWORD FROM OV_USER WHERE NUNAME = 'admin'").value(0);
    // The stored text has four parts split by "$": the scheme, the number of rounds, the salt and
    // the hash. This checks the first two, 600000 rounds being what the installer uses.
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$600000$")) << stored.toStdString();
    EXPECT_FALSE(stored.contains(kPassword));
    EXPECT_TRUE(VerifyPassword(stored, kPassword));
    EXPECT_FALSE(VerifyPassword(stored, "demo"));
    // Nowhere in the database file is the password in clear.
    QFile file(m_install + "/DEMO.sqlite");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the file, so it also covers tables and columns that no query here
    // selects.
    EXPECT_FALSE(file.readAll().contains(kPassword.toUtf8()));
}

TEST_F(DemoInstall, SecondRunKeepsTheInstallationAndItsData)
{
    install();
    {
        auto db = connect();
        // A row the installer does not know: it tells a kept database from a rebuilt one in both
        // halves of the test.
        db->execute("INSERT INTO CUSTOMER (CODE, NAME) VALUES ('C900', 'Added by a user')");
    }
    {
        // One value is changed and one deleted, because a second run has to treat them
        // differently: the first is the user's choice, the second a gap to fill.
        RegistryKey key(RegistryStore(), kKey, false);
        key.WriteString("LANGUAGE", "GREEK");
        key.DeleteValue("DBPREPARED");
    }
    // One file and one folder are taken away, to see that the second run restores what is missing
    // on disk as well as in the registry.
    QFile::remove(m_install + "/RESOURCES/OV_DATASYS.DB");
    QDir(m_install + "/RESOURCES/TEMP").removeRecursively();

    const DemoInstallResult again = install();
    EXPECT_FALSE(again.created);
    // The run was given a password, but it kept the existing user row, so it reports none: the one
    // passed in was not put to use.
    EXPECT_TRUE(again.password.isEmpty());
    EXPECT_EQ(value("LANGUAGE"), "GREEK");  // a changed value stays
    EXPECT_EQ(value("DBPREPARED"), "YES");  // a missing one comes back
    EXPECT_TRUE(QFile::exists(m_install + "/RESOURCES/OV_DATASYS.DB"));
    EXPECT_TRUE(QDir(m_install + "/RESOURCES/TEMP").exists());
    {
        auto db = connect();
        EXPECT_EQ(column(*db, "SELECT NAME FROM CUSTOMER WHERE CODE = 'C900'"), QStringList{"Added by a user"});
    }

    // --force builds the database again.
    const DemoInstallResult forced = install(true);
    EXPECT_TRUE(forced.created);
    auto db = connect();
    // The user's row is gone and the count is back at 10005, which together show a new database
    // and not a refilled old one.
    EXPECT_TRUE(column(*db, "SELECT NAME FROM CUSTOMER WHERE CODE = 'C900'").isEmpty());
    EXPECT_EQ(column(*db, "SELECT COUNT(*) FROM CUSTOMER").value(0), "10005");
    // The name used while the database is being built must not stay behind once the build is done.
    EXPECT_FALSE(QFile::exists(m_install + "/DEMO.sqlite.building"));
}

TEST_F(DemoInstall, NewPasswordReplacesOnlyThePasswordOfAKeptInstallation)
{
    install();
    {
        auto db = connect();
        db->execute("INSERT INTO CUSTOMER (CODE, NAME) VALUES ('C901', 'Kept')");
    }
    // Filled in here and not through install(), which sets a password; this run has to leave it
    // empty and ask for a new one.
    DemoInstallOptions options;
    options.descriptionFolder = ZENTRA_DEMO_DESCRIPTION_DIR;
    options.installFolder = m_install;
    options.newPassword = true;
    const DemoInstallResult renewed = InstallDemo(options);  // no password given: a random one
    EXPECT_FALSE(renewed.created);
    ASSERT_FALSE(renewed.password.isEmpty());
    auto db = connect();
    const QString stored = column(*db, "SELECT UPASSWORD FROM OV_USER WHERE NUNAME = 'admin'").value(0);
    // The returned password is the only place the random one can be learnt, so it must match the
    // stored hash, while the password of the first installation must stop matching.
    EXPECT_TRUE(VerifyPassword(stored, renewed.password));
    EXPECT_FALSE(VerifyPassword(stored, kPassword));
    EXPECT_EQ(column(*db, "SELECT NAME FROM CUSTOMER WHERE CODE = 'C901'"), QStringList{"Kept"});
}

TEST_F(DemoInstall, NeverOverwritesAnInstallationThatIsNotTheDemo)
{
    {
        // Lays out a key as another application would have it: a folder and a language, but no
        // ISDEMOAPPLICATION value, which is the mark that makes an installation the demo's.
        RegistryKey key(RegistryStore(), kKey, true);
        key.WriteString("INSTALLED", m_install);
        key.WriteString("LANGUAGE", "GREEK");
    }
    // Force may rebuild a demo but must not widen what counts as one, so both settings have to end
    // in the same refusal.
    for (const bool force : {false, true}) {
        try {
            install(force);
            // Reached only when the installer did not throw.
            ADD_FAILURE() << "installed over a real application";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains("not the demo")) << e.message().toStdString();
        }
    }
    // The refusal must come before anything is written: the language is unchanged, the mark was
    // not added, and the folder was not created.
    EXPECT_EQ(value("LANGUAGE"), "GREEK");
    EXPECT_FALSE(RegistryKey(RegistryStore(), kKey, false).ValueExists("ISDEMOAPPLICATION"));
    EXPECT_FALSE(QDir(m_install).exists());
}

TEST_F(DemoInstall, NeverWritesIntoAForeignFolder)
{
    // Here the registry has no key, and the folder alone has to stop the installer: it exists and
    // holds a file that is not the demo's.
    ASSERT_TRUE(QDir().mkpath(m_install));
    QFile other(m_install + "/report.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("someone's file");
    other.close();

    EXPECT_THROW(install(true), Exception);
    // A refused run must not leave a key behind, since a later run would find it and take the
    // folder for an installation.
    EXPECT_FALSE(RegistryStore().KeyExists(kKey));
    EXPECT_EQ(QDir(m_install).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"report.txt"});

    // The demo that lives elsewhere is not moved into it either.
    install(false, m_dir.filePath("elsewhere"));
    // The registry now knows a demo, but in another folder. Naming the foreign folder again is
    // still refused, and INSTALLED goes on pointing to the demo's own place.
    EXPECT_THROW(install(true), Exception);
    EXPECT_EQ(value("INSTALLED"), m_dir.filePath("elsewhere"));
}

TEST_F(DemoInstall, ADictionaryThatDoesNotHoldTogetherWritesNothing)
{
    // The description is copied so that it can be altered without touching the one the other tests
    // install from.
    QTemporaryDir broken;
    for (const char* name : {"application.json", "dictionary.json", "rows.json"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZENTRA_DEMO_DESCRIPTION_DIR "/") + name, broken.filePath(name)));
    QFile file(broken.filePath("dictionary.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Makes CUSTOMER_NAME refer to FAX besides NAME. If the text were not found, replace would
    // change nothing, the installation would succeed, and the failure below would report it.
    const QByteArray text = file.readAll().replace("\"CUSTOMER_NAME\", \"NAME\"", "\"CUSTOMER_NAME\", \"NAME;FAX\"");
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();

    DemoInstallOptions options;
    options.descriptionFolder = broken.path();
    options.installFolder = m_install;
    try {
        InstallDemo(options);
        ADD_FAILURE() << "installed a broken dictionary";
    } catch (const Exception& e) {
        // The message must name the entry at fault, so that whoever edits the description can find
        // it.
        EXPECT_TRUE(e.message().contains("CUSTOMER_NAME")) << e.message().toStdString();
    }
    // The description has to be checked as a whole before the first write, so neither the key nor
    // the folder exists after the error.
    EXPECT_FALSE(RegistryStore().KeyExists(kKey));
    EXPECT_FALSE(QDir(m_install).exists());
}

TEST_F(DemoInstall, ARunThatStoppedHalfWayIsFinishedByTheNext)
{
    install();
    // Leaves the registry key, folders and schema files without a database, the state of a run
    // that ended before the database was in place. The next run must build it without force and
    // report it as created.
    QFile::remove(m_install + "/DEMO.sqlite");
    const DemoInstallResult again = install();
    EXPECT_TRUE(again.created);
    auto db = connect();
    EXPECT_EQ(column(*db, "SELECT COUNT(*) FROM PRODUCT").value(0), "5");
}

TEST(DemoConnectionText, PathsWithSeparatorsReadBack)
{
    // Name and value pairs as the description holds them; "{DATABASE}" is the place the path is
    // put in.
    const QJsonValue items =
        QJsonArray{QJsonArray{"Provider", "Microsoft.Jet.OLEDB.4.0"}, QJsonArray{"Data Source", "{DATABASE}"}};
    // The paths carry what could break the text apart: a semicolon, which separates the entries,
    // both kinds of quotes, braces like those of the placeholder, and spaces at the start of a
    // name and at the very end, which a trimming reader would lose.
    for (const QString& path : {QString("/home/a/DEMO.sqlite"), QString("/home/a;b/\"x\" 'y'/DEMO.sqlite"),
                                QString("/tmp/{odd}/ DEMO.sqlite ")}) {
        const db::ConnectionString cs = db::ConnectionString::parse(ConnectionText(items, path));
        EXPECT_EQ(cs.value("Data Source"), path);
        EXPECT_EQ(cs.value("Provider"), "Microsoft.Jet.OLEDB.4.0");
    }
}

TEST(DemoPassword, HashesAreSaltedAndCheckedStrictly)
{
    // 1000 rounds keep the test quick. VerifyPassword is given no count, so it has to take it from
    // the stored text, 1000 here and 600000 for an installed user.
    const QString a = HashPassword("secret", 1000), b = HashPassword("secret", 1000);
    // The same password gives two different texts because each call draws its own salt; both still
    // verify.
    EXPECT_NE(a, b);
    EXPECT_TRUE(VerifyPassword(a, "secret"));
    EXPECT_TRUE(VerifyPassword(b, "secret"));
    EXPECT_FALSE(VerifyPassword(a, "Secret"));
    EXPECT_FALSE(VerifyPassword(a, ""));
    const QStringList parts = a.split('$');
    // Starting from a valid hash, these texts spoil one thing at a time: no structure, another
    // scheme, a count of zero or not a number, a hash cut to 20 characters, an unreadable salt, a
    // missing hash. Each must be answered with false and not with an exception, even though the
    // password itself is right.
    for (const QString& bad :
         {QString("secret"), QString(""), "pbkdf2-sha1$1000$" + parts[2] + "$" + parts[3],
          "pbkdf2-sha256$0$" + parts[2] + "$" + parts[3], "pbkdf2-sha256$x$" + parts[2] + "$" + parts[3],
          "pbkdf2-sha256$1000$" + parts[2] + "$" + parts[3].left(20), "pbkdf2-sha256$1000$**$" + parts[3],
          "pbkdf2-sha256$1000$" + parts[2]})
        EXPECT_FALSE(VerifyPassword(bad, "secret")) << bad.toStdString();
    const QString random = RandomPassword(20);
    EXPECT_EQ(random.size(), 20);
    EXPECT_NE(random, RandomPassword(20));
}

#ifdef ZENTRA_DEV_PATH
TEST_F(DemoInstall, VerbReportsRefusalAndUsageByExitCode)
{
    QString chosenPassword;
    // Captures by reference, so changing chosenPassword between calls decides what the next
    // process finds in its environment.
    auto run = [&](const QStringList& args, QByteArray* output = nullptr) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child process gets the fixture's registry, so the test can change the key between
        // two runs and the program sees the change.
        env.insert("ZENTRA_REGISTRY_ROOT", m_registryRoot);
        env.insert("ZENTRA_DEMO_DESCRIPTION", ZENTRA_DEMO_DESCRIPTION_DIR);
        // Removed first, so a password set in the environment of whoever runs the tests cannot
        // change the output being checked.
        env.remove("ZENTRA_DEMO_PASSWORD");
        if (!chosenPassword.isEmpty())
            env.insert("ZENTRA_DEMO_PASSWORD", chosenPassword);
        process.setProcessEnvironment(env);
        process.start(ZENTRA_DEV_PATH, QStringList{"demo-install"} + args);
        // A second on an idle machine, a minute and more beside a full build: the wait ends
        // with the installer, and the ceiling only stops a hang.
        EXPECT_TRUE(process.waitForFinished(180000)) << "demo-install still runs after 180 s";
        // Standard output and standard error are joined, so the checks on the text do not depend
        // on which of them a message went to.
        if (output)
            *output = process.readAllStandardOutput() + process.readAllStandardError();
        return process.exitCode();
    };
    QByteArray output;
    // The exit codes used below: 0 for a run that did its work, 1 for a refused installation, 2
    // for a mistake in the arguments.
    EXPECT_EQ(run({"--root", m_install}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("the demo user is \"admin\" with the password \"")) << output.toStdString();
    // The way to start it names the program the build made (no "zentra" on the PATH here).
    EXPECT_TRUE(
        QRegularExpression("start it with: (zentra|/\\S+/zentra) DEMO").match(QString::fromUtf8(output)).hasMatch())
        << output.toStdString();
    // A second run names the user and says how to get a new password.
    EXPECT_EQ(run({"--root", m_install}, &output), 0);
    EXPECT_TRUE(output.contains("kept")) << output.toStdString();
    // The kept installation's password is stored only as a hash, so a second run has none to show.
    EXPECT_FALSE(output.contains("password \""));
    EXPECT_TRUE(output.contains("the demo user is \"admin\"")) << output.toStdString();
    EXPECT_TRUE(output.contains("--new-password")) << output.toStdString();
    // A chosen password is not shown, but the user it belongs to is.
    chosenPassword = "Chosen-Pw";
    EXPECT_EQ(run({"--root", m_install, "--new-password"}, &output), 0);
    EXPECT_FALSE(output.contains("Chosen-Pw"));
    EXPECT_TRUE(output.contains("the demo user is \"admin\" with the password from ZENTRA_DEMO_PASSWORD"))
        << output.toStdString();
    chosenPassword.clear();
    // Usage mistakes name the option.
    EXPECT_EQ(run({"--root"}, &output), 2);
    EXPECT_TRUE(output.contains("--root needs a folder")) << output.toStdString();
    EXPECT_EQ(run({"--bogus"}, &output), 2);
    EXPECT_TRUE(output.contains("unknown option \"--bogus\"")) << output.toStdString();
    {
        RegistryKey key(RegistryStore(), kKey, false);
        // Takes the demo's mark away, so the folder laid out above now counts as another
        // application's. Even --force is then refused, with 1 and not the 2 of a usage mistake.
        key.WriteBool("ISDEMOAPPLICATION", false);
    }
    EXPECT_EQ(run({"--root", m_install, "--force"}, &output), 1);
    EXPECT_TRUE(output.contains("not the demo")) << output.toStdString();
}
#endif

}  // namespace
