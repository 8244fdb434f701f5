// The database manager window offscreen, driven by the mouse: the application's tables
// with the connection's secret masked, a start option that names one table (every later
// upgrade of the window keeps to it), the schema commands and System Upgrade from its
// menus, each writing to the log; in transfer mode another database chosen by its
// data-link file and a table moved there. Below the window: the data-link files our
// reader takes and refuses, a transfer that fails mid-way, and the secrets of connection
// texts masked by their keys.

#include "admin/admin_commands.h"
#include "admin/admin_ports.h"
#include "admin/connection_text.h"
#include "admin/data_link_file.h"
#include "admin/database_manager.h"
#include "admin/system_forms/system_forms.h"
#include "admin/table_transfer.h"
#include "core/users/user_interaction.h"
#include "platform/base/exception.h"
#include "platform/base/ini_file.h"
#include "platform/base/path_resolver.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "script/engine.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "storage/resources/project_folders.h"
#include "storage/schema/schema_ddl.h"
#include "storage/tables/table_builtins.h"
#include "tests/storage/schema_fixture.h"
#include "tests/storage/session_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace zentra::test {
namespace {

// A data-link file as the Windows tools write it: UTF-16 with its byte-order mark.
QByteArray dataLink(const QString& connection)
{
    // The connection stands on the third line, after the section and a comment; an empty
    // connection leaves that line blank, which the refusal test relies on.
    const QString text = "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n" + connection + "\r\n";
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        // Low byte first, as the mark FF FE announces: '[' is U+005B and goes out as 5B 00.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Answers the file dialog with one path.
class ChoosingUser : public UserInteraction {
public:
    explicit ChoosingUser(QString path) : path(std::move(path)) {}
    // Gives the same path for every question, whether the file exists or not, so one object serves
    // both an export and the import after it. The title is kept so that a test can tell which
    // question was asked.
    std::optional<QString> ChooseFile(const FileQuestion& question) override
    {
        asked = question.Title;
        return path;
    }
    QString path;
    QString asked;
};

// Reads the first field of the first row over a connection of its own, so it sees what the tested
// code committed, not what is still pending on another connection. No row gives a null string,
// which compares equal to "".
QString valueOf(const QString& connectionText, const QString& sql)
{
    db::Connection connection;
    connection.setConnectionString(connectionText);
    connection.open();
    // Declared after the connection it points to, so that it is destroyed first.
    db::SqlDataset data(&connection);
    data.setCommandText(sql);
    data.open();
    return data.eof() ? QString() : data.field(0).asString();
}

// Gives the window a schema of two tables, A and B, and services that only write down their calls,
// so a test sees what an entry asks for without an upgrade running. A call reads "upgrade ALL A";
// without a table the text ends in a blank, as in "upgrade SYSTEM ".
class DatabaseManagerTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // The lines below need the server and the session, which a failed base may not have made.
        if (HasFatalFailure())
            return;
        schema = std::make_shared<TRdb>();
        BuildTwoTableSchema(*schema);
        server->Schema = schema;
        // Plants a secret in the connection text; the first test looks for it in the tree and must
        // not find it.
        server->DbConnection += ";Jet OLEDB:Database Password=s3cret";
        services.readSchema = [this](const QString& scope) {
            calls << "read " + scope;
            return QString("- Load the database schema\r\n\r\n- Job is finished!");
        };
        services.upgradeDatabase = [this](const QString& scope, const QString& table) {
            calls << "upgrade " + scope + " " + table;
            return QString("- Upgrade Tables\r\n- Job is finished");
        };
    }

    // Opens a menu of the bar and clicks one of its entries, as the user does.
    void choose(DatabaseManagerWindow& window, const QString& menuTitle, const QString& entry)
    {
        auto* bar = window.findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        QMenu* menu = nullptr;
        // Titles are compared without the & that marks the shortcut letter, so callers pass the
        // title as it is shown.
        for (QAction* top : bar->actions())
            if (top->text().remove(u'&') == menuTitle)
                menu = top->menu();
        ASSERT_NE(menu, nullptr) << menuTitle.toStdString();
        // The popup has to be on screen before one of its entries can be clicked. The ASSERTs here
        // leave only this helper; the calling test runs on.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // The entry is found in the whole window but clicked at its place in the opened menu, so
        // title and entry must belong together.
        QAction* action = window.Action(entry);
        ASSERT_NE(action, nullptr) << entry.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // Where a screenshot goes: the folder ZENTRA_TEST_SCREENSHOTS names, to be looked at,
    // else the test's own.
    QString screenshot(const QString& name) const
    {
        // The fallback counts only when the variable is unset; set but empty, it names the current
        // folder.
        return QDir(qEnvironmentVariable("ZENTRA_TEST_SCREENSHOTS", dir.path())).filePath(name);
    }

    QString logText(DatabaseManagerWindow& window) { return window.findChild<QPlainTextEdit*>("memo")->toPlainText(); }

    // Tests change single services, such as runCommand, before they construct their window.
    UpgradeServices services;
    QStringList calls;
};

TEST_F(DatabaseManagerTest, TheTablesShowUnderTheDatabasesNameNeverItsConnectionString)
{
    // OPEN_DEVELOPER opens the window without starting any work, which the check of calls at the
    // end confirms.
    DatabaseManagerWindow window(*ctx, services, "OPEN_DEVELOPER", {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* tree = window.findChild<QTreeWidget*>("mydata");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    // The expected name is cut from the text by hand: in "Provider=X;Data
    // Source=/t/a.sqlite;Jet..." the part after the second '=' begins with the path, the first ';'
    // ends it, and the base name is "a". This needs Data Source to be the second key.
    EXPECT_EQ(root->text(0), "zentravel Database ("
                                 + QFileInfo(server->DbConnection.section('=', 2).section(';', 0, 0)).completeBaseName()
                                 + ")");
    EXPECT_FALSE(root->text(0).contains("Provider=")) << root->text(0).toStdString();
    EXPECT_FALSE(root->text(0).contains("s3cret"));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "B");  // the model's order, reversed
    EXPECT_EQ(root->child(1)->text(0), "A");
    EXPECT_TRUE(calls.isEmpty()) << "a developer's opening ran something";
    window.grab().save(screenshot("database_manager.png"));
}

TEST_F(DatabaseManagerTest, AStartOptionNamesTheTableOfEveryUpgradeOfTheWindow)
{
    DatabaseManagerWindow window(*ctx, services, "ONLY_TABLE_UPGRADE", {"A"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // This start option runs its upgrade on opening, before any click.
    EXPECT_EQ(calls, QStringList{"upgrade ALL A"});
    EXPECT_TRUE(logText(window).contains("- Upgrade Table : A\n..........wait for server responce!"));

    choose(window, "Actions", "1 - Read Schema");
    choose(window, "Actions", "2 - Upgrade Database");
    // Reading the schema takes the scope "data" and no table; only the upgrade repeats the A of
    // the start option.
    EXPECT_EQ(calls, (QStringList{"upgrade ALL A", "read data", "upgrade ALL A"}));

    choose(window, "Upgrade", "System Upgrade");
    EXPECT_EQ(window.Log().Lines().last(), "System Upgrade is finished!");
    // Skips the three calls checked above. The order counts: the system tables are upgraded first
    // and without a table name, then the schema is read, then the data upgrade runs, still limited
    // to A.
    EXPECT_EQ(calls.mid(3), (QStringList{"upgrade SYSTEM ", "read data", "upgrade ALL A"}));
    EXPECT_EQ(ReadIniValue(dir.filePath("DEVELOPER.INI"), "OPTIONS", "REFRESH_PROJECT"), "YES");
    window.grab().save(screenshot("database_manager_upgraded.png"));
}

// The set-up login that skips the server opens a new database: its System Upgrade, with
// the session's own services, ends by making the first administrator and says so.
TEST_F(DatabaseManagerTest, TheSystemUpgradeOfAnOfflineSetUpCreatesTheFirstAdministrator)
{
    // The upgrade service used here makes no tables, so the user and resource tables are created
    // by hand.
    for (const char* sql :
         {"CREATE TABLE OV_USER (OV_USER INTEGER PRIMARY KEY, UNAME TEXT, NUNAME TEXT, ISADMIN TEXT, ISDEVELOPER "
          "TEXT, CEO_DASHBOARD TEXT, UPASSWORD TEXT)",
          "CREATE TABLE OV_RESOURCE (OV_RESOURCE INTEGER PRIMARY KEY, RECID INTEGER, RTITLE TEXT, RTYPE TEXT, RNAME "
          "TEXT)",
          "CREATE TABLE OV_RESOURCE_GROUP (OV_RESOURCE_GROUP INTEGER PRIMARY KEY, RECID INTEGER, GTITLE TEXT, RTYPE "
          "TEXT)",
          "CREATE TABLE OV_RESOURCE_GROUP_ITM (OV_RESOURCE_GROUP_ITM INTEGER PRIMARY KEY, OV_RESOURCE_GROUP INTEGER, "
          "OV_RESOURCE INTEGER, PERCENT DOUBLE)"})
        ExecuteStatement(ctx, QString::fromLatin1(sql));
    ScriptEngine engine;
    // Takes the session's real services and replaces only reading, upgrading and importing, so the
    // making of the administrator runs for real.
    UpgradeServices session = SessionUpgradeServices(*ctx, engine);
    session.readSchema = services.readSchema;
    session.upgradeDatabase = services.upgradeDatabase;
    int imports = 0;
    session.importResourceFiles = [&] { ++imports; };
    const auto countAdmins = [this] {
        // Both conditions count: a user named admin without the administrator flag would give 0.
        return QueryValue(ctx, "SELECT COUNT(*) FROM OV_USER WHERE UNAME = 'admin' AND ISADMIN = '1'");
    };

    // An ordinary login: no administrator is made.
    app.State<AdminPorts>().OfflineSetUpLogin = [] { return false; };
    {
        // SETUP_SERVER starts the System Upgrade on opening, so no menu is clicked. The block ends
        // this window before the login's answer changes.
        DatabaseManagerWindow window(*ctx, session, "SETUP_SERVER", {});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.Log().Lines().last(), "System Upgrade is finished!");
    }
    EXPECT_EQ(countAdmins(), "0");
    // Only this answer differs between the two runs, so the new user and the closing lines come
    // from it.
    app.State<AdminPorts>().OfflineSetUpLogin = [] { return true; };
    DatabaseManagerWindow window(*ctx, session, "SETUP_SERVER", {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.Log().Lines().mid(window.Log().Lines().size() - 4),
              (QStringList{"", "User 'admin' with black password created!", "",
                           "Exit application now and login as 'admin'"}));
    EXPECT_EQ(countAdmins(), "1");
    EXPECT_EQ(imports, 2) << "each System Upgrade registers the resource files";
}

TEST_F(DatabaseManagerTest, ATableMovesToTheDatabaseOfADataLinkFile)
{
    TSTable* a = schema->FindTable("A");
    // The fixture fills only the schema model; table A enters the session's database with this
    // statement.
    TZQuery create(ctx);
    create.SQL = ddl::CreateTableLines(ctx->SqlFlavour, *a, "A_ID");
    create.Execute();
    // The Greek name shows whether text outside ASCII survives the move.
    for (const char* row :
         {"INSERT INTO A (A_ID, NAME) VALUES (1, 'one')", "INSERT INTO A (A_ID, NAME) VALUES (2, 'two')",
          "INSERT INTO A (A_ID, NAME) VALUES (3, 'Τρία')"})
        ExecuteSQL(row, ctx);
    // The text names the Jet provider, yet the file is opened with SQLite, as the log line checked
    // below says. Nothing creates the file beforehand.
    const QString other = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("other.sqlite");
    {
        // The block closes the file, so its bytes are on disk before the window reads them.
        QFile udl(dir.filePath("OTHER.UDL"));
        ASSERT_TRUE(udl.open(QIODevice::WriteOnly));
        udl.write(dataLink(other));
    }
    auto user = std::make_shared<ChoosingUser>(dir.filePath("OTHER.UDL"));
    app.User = user;

    DatabaseManagerWindow window(*ctx, services, "OPEN_DEVELOPER", {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The entry's text is also its state: the click switches the mode and renames the entry, which
    // is then found under its new text.
    choose(window, "Actions", "Transfer Data is Off");
    ASSERT_TRUE(window.TransferMode());
    EXPECT_NE(window.Action("Transfer Data is On"), nullptr);
    // Hidden buttons are passed over, so a caption that the present mode does not show counts as
    // missing. The result lets the test stop instead of going on without a click.
    const auto pressButton = [&](const QString& text) {
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->text() == text && b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                return true;
            }
        return false;
    };
    // ChoosingUser answers the file question at once, so the target is already connected when the
    // click returns.
    ASSERT_TRUE(pressButton("Select Other Database"));
    EXPECT_EQ(user->asked, "Select the UDL File");
    EXPECT_TRUE(logText(window).contains("- Target Database Connected... (the desktop database file opens with the "
                                         "embedded SQLite provider)"))
        << logText(window).toStdString();
    auto* otherTree = window.findChild<QTreeWidget*>("otherdata");
    ASSERT_TRUE(otherTree->isVisible());
    EXPECT_EQ(otherTree->topLevelItem(0)->text(0), "External Database (other)");

    auto* tree = window.findChild<QTreeWidget*>("mydata");
    // The tree lists the model backwards, so B is child 0 and A is child 1; the next line guards
    // this index.
    QTreeWidgetItem* itemA = tree->topLevelItem(0)->child(1);
    ASSERT_EQ(itemA->text(0), "A");
    // The click goes to the viewport, the part of the tree that receives mouse events and to which
    // visualItemRect refers.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(itemA).center());
    ASSERT_TRUE(pressButton("Transfer Data >>"));
    EXPECT_TRUE(logText(window).contains("A : 3 rows")) << logText(window).toStdString();
    // Read over a separate connection, so the three rows must have been committed, not just sent.
    EXPECT_EQ(valueOf(other, "SELECT COUNT(*) FROM A"), "3");
    EXPECT_EQ(valueOf(other, "SELECT NAME FROM A WHERE A_ID = 3"), "Τρία");
    // The target began without tables, so the transfer had to create A itself and the tree had to
    // be read again.
    ASSERT_EQ(otherTree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(otherTree->topLevelItem(0)->child(0)->text(0), "A");

    // Create Tables makes the selected table there, empty, and leaves one it has alone.
    QTreeWidgetItem* itemB = tree->topLevelItem(0)->child(0);
    // The plain click replaces the selection with B and the control-click adds A, so one run meets
    // a table the target lacks and one it has.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(itemB).center());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, tree->visualItemRect(itemA).center());
    ASSERT_TRUE(pressButton("Create Tables"));
    // Comparing the whole log also shows that the lines of the earlier transfer are gone: table
    // creation starts with an empty log.
    EXPECT_EQ(window.Log().Lines(), (QStringList{"", "- Create the Tables...", "", "B : created", "A : exists already",
                                                 "", "- Table Creation is finished"}));
    EXPECT_EQ(valueOf(other, "SELECT COUNT(*) FROM B"), "0");
    // A table that exists already keeps its rows; had it been made anew, the count would be 0.
    EXPECT_EQ(valueOf(other, "SELECT COUNT(*) FROM A"), "3");
    ASSERT_EQ(otherTree->topLevelItem(0)->childCount(), 2);
    window.grab().save(screenshot("database_manager_transfer.png"));
    app.User.reset();
}

TEST(DataLinkFile, OurReaderTakesTheFilesOfTheWindowsToolsAndRefusesOthers)
{
    const DataLink jet = ParseDataLink(dataLink("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/shop.mdb"));
    EXPECT_EQ(jet.connection, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/shop.mdb");
    // The dialect follows from the provider's name, so it stays MSACCESS although the note speaks
    // of SQLite.
    EXPECT_EQ(jet.dialect, "MSACCESS");
    EXPECT_TRUE(jet.note.contains("SQLite"));
    const DataLink sqlServer =
        ParseDataLink(dataLink("Provider=SQLOLEDB.1;Password=p;User ID=sa;Initial Catalog=SHOP;Data Source=db"));
    EXPECT_EQ(sqlServer.dialect, "MSSQLSERVER");
    EXPECT_EQ(ParseDataLink(dataLink("Provider=OraOLEDB.Oracle.1;Data Source=ORCL")).dialect, "ORACLE");
    // A file without a byte-order mark, in single-byte text and with bare LF line ends, is
    // accepted as well.
    EXPECT_EQ(ParseDataLink("[oledb]\n; saved by hand\nProvider=MSDASQL;DSN=shop\n").connection,
              "Provider=MSDASQL;DSN=shop");

    EXPECT_THROW(ParseDataLink("Provider=SQLOLEDB;Data Source=db"), EReadError);    // no section
    EXPECT_THROW(ParseDataLink(dataLink("").replace("Provider", "")), EReadError);  // no connection
    EXPECT_THROW(ParseDataLink(QByteArray(kMaxDataLinkBytes + 1, 'x')), EReadError);
    // A file of exactly the bound is read: padded with comments, its connection counts.
    QByteArray padded = "[oledb]\nProvider=MSDASQL;DSN=shop\n;";
    // The size is taken before the append, so the total is exactly kMaxDataLinkBytes. The ';' that
    // ends the text above turns the padding into a comment.
    padded += QByteArray(kMaxDataLinkBytes - padded.size(), 'x');
    EXPECT_EQ(ParseDataLink(padded).connection, "Provider=MSDASQL;DSN=shop");
    // The extra byte only lengthens the comment, so the length alone can be the reason for the
    // refusal.
    padded += 'x';
    EXPECT_THROW(ParseDataLink(padded), EReadError);
    // The same file on disk: read whole up to the bound, refused one byte past it.
    const QTemporaryDir folder;
    QFile file(folder.filePath("shop.udl"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(padded);
    // Closing writes out what is still buffered; the reader opens the file by its name.
    file.close();
    EXPECT_THROW(ReadDataLinkFile(file.fileName()), EReadError);
    // Cuts off the one byte past the bound, so the same file is now accepted.
    ASSERT_TRUE(file.resize(kMaxDataLinkBytes));
    EXPECT_EQ(ReadDataLinkFile(file.fileName()).connection, "Provider=MSDASQL;DSN=shop");
}

TEST_F(DatabaseManagerTest, ATransferFailingMidWayLeavesTheTargetsRows)
{
    TSTable* a = schema->FindTable("A");
    TZQuery create(ctx);
    create.SQL = ddl::CreateTableLines(ctx->SqlFlavour, *a, "A_ID");
    create.Execute();
    // Both source rows carry the same name. The target below allows a name only once, so the first
    // row goes in and the second fails, which puts the failure in the middle of the transfer.
    ExecuteSQL("INSERT INTO A (A_ID, NAME) VALUES (1, 'same')", ctx);
    ExecuteSQL("INSERT INTO A (A_ID, NAME) VALUES (2, 'same')", ctx);
    db::Connection target;
    target.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("target.sqlite"));
    target.open();
    target.execute("CREATE TABLE A (A_ID INTEGER, NAME TEXT UNIQUE)");
    // The row that must outlive the failed transfer; neither its key nor its name clashes with the
    // source rows.
    target.execute("INSERT INTO A (A_ID, NAME) VALUES (9, 'kept')");

    EXPECT_THROW(TransferTable(*a, *ctx->Connection, target, "MSACCESS"), std::exception);
    // "1kept" is the count joined to the name: one row, and the old one. A leftover of the first
    // copied row would change the count or the name. The second connection sees only committed
    // data.
    EXPECT_EQ(valueOf(target.connectionString(), "SELECT COUNT(*) || NAME FROM A"), "1kept");
}

TEST(ConnectionText, SecretsAreMaskedByTheirKeys)
{
    // The key decides, wherever it stands, and the mask reaches to the next ';' or the end. Blanks
    // after the '=' go with the secret while one before it stays: "User Password = p" becomes
    // "User Password =****". Persist Security Info holds no secret and is left as it is.
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"DRIVER=FreeTDS;SERVER=db;UID=sa;PWD=x;", "DRIVER=FreeTDS;SERVER=db;UID=sa;PWD=****;"},
        {"Provider=SQLOLEDB.1;Password=p;User ID=sa", "Provider=SQLOLEDB.1;Password=****;User ID=sa"},
        {"Provider=MSDAORA;User Password = p", "Provider=MSDAORA;User Password =****"},
        {"Data Source=C:\\x.mdb;Persist Security Info=False", "Data Source=C:\\x.mdb;Persist Security Info=False"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskedConnectionString(c.given), c.shown) << c.given;
}

TEST(ConnectionText, TheDatabasesNameIsItsCatalogueOrItsFilesBaseName)
{
    // A catalogue, given as Initial Catalog or Database, goes before Data Source: "Initial
    // Catalog=SHOP;Data Source=db" gives SHOP. Otherwise the source loses its folder and ending,
    // with either kind of slash: C:\data\shop.mdb gives shop. The key "Jet OLEDB:Database
    // Password" must not pass for Database. Text without either key, or with an unclosed quote,
    // gives an empty name and no exception.
    const struct {
        const char* given;
        const char* name;
    } cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/home/a/DEMO.sqlite;Jet OLEDB:Database Password=s", "DEMO"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\data\\shop.mdb", "shop"},
        {"Provider=SQLOLEDB.1;Password=p;User ID=sa;Initial Catalog=SHOP;Data Source=db", "SHOP"},
        {"DRIVER=FreeTDS;SERVER=db;Database=STOCK;UID=sa;PWD=x", "STOCK"},
        {"Provider=OraOLEDB.Oracle;Data Source=ORCL;User ID=u;Password=p", "ORCL"},
        {"Provider=SQLOLEDB;User ID=sa", ""},
        {"Data Source=\"unclosed", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseNameOf(c.given), c.name) << c.given;
}

TEST_F(DatabaseManagerTest, ExportAndImportTableMoveOneTableThroughTheChosenFile)
{
    TZQuery create(ctx);
    create.SQL = ddl::CreateTableLines(ctx->SqlFlavour, *schema->FindTable("A"), "A_ID");
    create.Execute();
    ExecuteSQL("INSERT INTO A (A_ID, NAME) VALUES (4, 'four')", ctx);
    // The doubled quote is SQL for a single one, so the stored name is "nine's"; it has to come
    // through the file unchanged.
    ExecuteSQL("INSERT INTO A (A_ID, NAME) VALUES (9, 'nine''s')", ctx);
    // One path answers both questions: the export creates the file and the import reads it back.
    auto user = std::make_shared<ChoosingUser>(dir.filePath("A.DAT"));
    app.User = user;

    DatabaseManagerWindow window(*ctx, services, "OPEN_DEVELOPER", {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The test selects nothing in the tree; of what it passes to the window, only the file's name
    // mentions A.
    choose(window, "Actions", "Export Table");
    EXPECT_EQ(user->asked, "Export Table");
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("A.DAT")));

    // With the table emptied, the rows counted below can only come from the file.
    ExecuteSQL("DELETE FROM A", ctx);
    choose(window, "Actions", "Import Table");
    EXPECT_EQ(user->asked, "Import Table");
    EXPECT_EQ(SelectFrom("SELECT COUNT(*) FROM A", ctx), "2");
    EXPECT_EQ(SelectFrom("SELECT NAME FROM A WHERE A_ID = 9", ctx), "nine's");
    EXPECT_EQ(logText(window).trimmed(), "") << "an entry that worked logged a failure";
}

// Each entry of the menus either works or says what it waits for: the platform's forms
// the application's resources lack are named, the utilities run through the script
// engine, and the local set's entries belong to another application.
TEST_F(DatabaseManagerTest, FormAndToolEntriesOpenWhatTheyNameOrSayWhatIsMissing)
{
    QStringList commands;
    // Records the command text instead of running it, so the checks need no script engine.
    services.runCommand = [&](const QString& text) { commands << text; };
    DatabaseManagerWindow window(*ctx, services, "OPEN_DEVELOPER", {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Action gives null for a text that no entry has.
    EXPECT_EQ(window.Action("Edit LOC Schema"), nullptr);
    EXPECT_EQ(window.Action("Permissions for LOC"), nullptr);

    choose(window, "Actions", "Edit System Database Schema");
    choose(window, "Documents", "Permissions for ZEN");
    // A missing form is noticed before any command is issued; the entry leaves only its line in
    // the log.
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_TRUE(logText(window).contains("The form OV_DBSCHEMA0.FM is not among the application's resources"))
        << logText(window).toStdString();
    EXPECT_TRUE(logText(window).contains("The form OV_DEF_DOCPERM1.FM is not among the application's resources"));

    auto* bar = window.findChild<QMenuBar*>();
    // Utilities sits on the bar itself and opens no menu, so choose does not fit; the click runs
    // its command directly.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window.Action("Utilities")).center());
    EXPECT_EQ(commands, QStringList{"call OpenLibraryUtilities()"});
    window.grab().save(screenshot("database_manager_entries.png"));
}

// With the platform's forms written into the application's resources, as every
// application gets them, each form entry runs the command that opens its form.
TEST_F(DatabaseManagerTest, WithThePlatformsFormsInstalledTheFormEntriesOpenThem)
{
    // The session reads its forms from its copy of the server's resources.
    if (server->ServerAddress.isEmpty())
        server->ServerAddress = "127.0.0.1";
    // Asked for after the address has been filled in, because the folder belongs to the session's
    // copy of that server's resources.
    const QString copies = ResolvePath(ServerCopyFolderOf(*ctx));
    ASSERT_TRUE(QDir().mkpath(copies));
    // The forms must be in place before the entries are clicked; the test above shows the same two
    // entries without them.
    const QStringList written = InstallSystemForms(copies);
    ASSERT_TRUE(written.contains("OV_DBSCHEMA0.FM") && written.contains("OV_DEF_DOCPERM1.FM"))
        << written.join(' ').toStdString();
    QStringList commands;
    services.runCommand = [&](const QString& text) { commands << text; };
    DatabaseManagerWindow window(*ctx, services, "OPEN_DEVELOPER", {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    choose(window, "Actions", "Edit System Database Schema");
    choose(window, "Actions", "Edit Local Database Schema");
    choose(window, "Documents", "Permissions for ZEN");
    // Compared as text, separators included: the system schema and the permissions use semicolons,
    // while the local schema uses commas and passes a fourth argument, 1.
    EXPECT_EQ(commands, (QStringList{"call OpenFormTop(\"ptBrowse\";\"OV_DBSCHEMA0.FM\";\"QRY.DATA\")",
                                     "call OpenFormTop(\"ptBrowse\",\"OV_DBSCHEMA1.FM\",\"QRY.DATA\",1)",
                                     "call OpenFormTop(\"ptBrowse\";\"OV_DEF_DOCPERM1.FM\";\"QRY.DATA\")"}));
    EXPECT_FALSE(logText(window).contains("is not among")) << logText(window).toStdString();
}

// Clear Record Locks asks first; Cancel sends nothing (the clearing itself is shown
// between two processes).
TEST_F(DatabaseManagerTest, ClearRecordLocksAsksAndCancelSendsNothing)
{
    DatabaseManagerWindow window(*ctx, services, "OPEN_DEVELOPER", {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QString shown;
    // Takes the place of the message box, which would otherwise wait for a user and hold up the
    // click.
    ui::SetMessageHandler([&](const TMessageRequest& request) {
        shown = request.Caption + "|" + request.Text;
        return int(mrCancel);
    });
    choose(window, "Locks", "Clear Record Locks");
    // The handler refers to the local variable shown; left installed, it would answer the messages
    // of later tests and write to a string that no longer exists.
    ui::SetMessageHandler(nullptr);
    EXPECT_EQ(shown, "Warning|Are you sure?\nAll Record Locks will be cleared!");
    EXPECT_EQ(logText(window).trimmed(), "");
}

TEST_F(DatabaseManagerTest, SelectAllPicksEveryTableButTheDatabaseRoot)
{
    DatabaseManagerWindow window(*ctx, services, "OPEN_DEVELOPER", {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The button is expected to be visible in transfer mode, so the mode is switched on first.
    choose(window, "Actions", "Transfer Data is Off");
    auto* selectAll = window.findChild<QPushButton*>("selectAllTables");
    ASSERT_NE(selectAll, nullptr);
    ASSERT_TRUE(selectAll->isVisible());
    QTest::mouseClick(selectAll, Qt::LeftButton);
    auto* tree = window.findChild<QTreeWidget*>("mydata");
    QStringList selected;
    for (const QTreeWidgetItem* item : tree->selectedItems())
        selected << item->text(0);
    // The order of selectedItems is not fixed, so the names are sorted before the comparison. A
    // selected root would appear as a third name.
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"A", "B"}));
}

}  // namespace
}  // namespace zentra::test
