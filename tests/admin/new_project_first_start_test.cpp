// A project made by the Project Manager, as the program makes it (New Project in its
// window, the wizard's defaults, the platform's kernel copied in), started for the first
// time in this process with every service of the running program: its first start runs
// the System Upgrade before the login, so its database has its tables, and makes its
// first administrator, whose password the person at the screen is shown once and types
// at the login dialog; the main window then opens. The kernel is the installed demo's
// resources: its system dictionary makes every platform table; the system rows a full
// kernel ships besides are not among them.

#include "admin/admin_ports.h"
#include "admin/project_folders.h"
#include "admin/project_manager.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/posting.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "platform/base/registry.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// The person at the screen: reads what is shown, and logs in as the administrator with
// the password the first start showed.
class FirstAdministrator : public test::MessageKeeper {
public:
    bool Login(TZThread& context) override
    {
        ++logins;
        static const QRegularExpression given(QStringLiteral("\"admin\" with the password \"([^\"]+)\""));
        for (const QString& text : shown)
            if (const QRegularExpressionMatch match = given.match(text); match.hasMatch())
                password = match.captured(1);
        if (password.isEmpty())
            return false;
        context.LoginName = QStringLiteral("admin");
        context.Password = password;
        return true;
    }
    QString password;  // the one he was shown, kept for the next start
    int logins = 0;
    bool upgradeShown = false;
};

// The project started in this process as its program starts it, `person` at the screen;
// whether its main window opened with a user logged in.
bool startProject(const QString& name, const std::shared_ptr<FirstAdministrator>& person)
{
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    appl.User = person;
    bool opened = false;
    appl.Services.RunMessageLoop = [&] {
        QCoreApplication::processEvents();
        opened = appl.MainForm != nullptr && appl.Login.Result == 1;
        // He has read the upgrade's log in the database manager, and closes it.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == u"DatabaseManagerForm" && window->isVisible()) {
                person->upgradeShown = true;
                window->close();
            }
        QCoreApplication::processEvents();
        return 0;
    };
    EXPECT_EQ(appl.Start({name}), 0) << person->shown.join('\n').toStdString();
    if (appl.MainContext)
        appl.TerminateSession(*appl.MainContext);
    appl.State<MainThreadPosts>().Close();
    // Ending asked every Qt loop to quit: run one so the next start's dialogs wait again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    return opened;
}

// New Project in the Project Manager's window, as the user makes it: name, connection,
// database type, OK; the wizard that follows keeps its defaults. A dialog that refuses the
// values and stays open is left with Escape. Whether the dialog took them.
bool makeProject(TDAppl& process, const QString& base, const QString& name, const QString& connection)
{
    ProjectManagerActions actions;
    actions.openSettings = [](TZServer&, const QString&) {};
    ProjectManagerWindow window(process, process.State<AdminPorts>(), base, actions);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool driven = false, taken = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        QTest::keyClicks(dialog->findChild<QLineEdit*>("Edit1"), name);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("edit21"), connection);
        for (QRadioButton* kind : dialog->findChildren<QRadioButton*>())
            if (kind->text() == "MS Access")
                QTest::mouseClick(kind, Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        driven = true;
        taken = !dialog->isVisible();
        if (!taken)
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    poll.start();
    QMenuBar* bar = window.menuBar();
    QMenu* menu = bar->actions().first()->menu();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* entry = window.Action("New Project");
    EXPECT_NE(entry, nullptr);
    if (entry)
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    EXPECT_TRUE(driven);
    return taken;
}

// Ports of the test's own for a project, never the defaults the wizard wrote.
void useOwnPorts(const QString& registry, const QString& name)
{
    RegistryStore store(registry);
    RegistryKey key(store, QStringLiteral("Software\\zentravel\\%1\\").arg(name), true);
    key.WriteString(QStringLiteral("DovaRuzirServerPort"), QString::number(test::ReservedPort()));
    key.WriteString(QStringLiteral("WEB_PORT"), QString::number(test::ReservedPort()));
    key.WriteString(QStringLiteral("REMOTE_LISTEN_ADDRESS"), QStringLiteral("127.0.0.1"));
}

TEST(NewProjectFirstStart, RunsTheSystemUpgradeAndOpensWithItsFirstAdministrator)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("New-Project-Kernel-Pw")));
    const QString base = demo.root.filePath("projects");
    // The platform's kernel beside the projects: the demo's resources.
    QDir().mkpath(base + "/" + kKernelFolder);
    QDirIterator kernel(demo.root.filePath("demo/RESOURCES"), QDir::Files);
    while (kernel.hasNext()) {
        const QString file = kernel.next();
        ASSERT_TRUE(QFile::copy(file, base + "/" + kKernelFolder + "/" + QFileInfo(file).fileName()));
    }
    WriteRefreshFlag(base + "/" + kKernelFolder + "/DEVELOPER.INI", "YES");
    const QString database = base + "/acme.sqlite";

    SetGuiMode(true);
    const std::shared_ptr<void> restoreGui(nullptr, [](void*) { SetGuiMode(false); });
    {
        TDAppl manager;
        TSessionPool sessions(manager);
        const AgentServicesPtr agents = RegisterAllServices(manager, sessions);
        EXPECT_TRUE(makeProject(manager, base, "ACME", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database));
    }
    ASSERT_TRUE(QFileInfo::exists(base + "/ACME/RESOURCES/NEWPROJECT.INI"));
    useOwnPorts(demo.registry, "ACME");

    auto person = std::make_shared<FirstAdministrator>();
    EXPECT_TRUE(startProject("ACME", person));
    EXPECT_EQ(person->logins, 1);
    EXPECT_TRUE(person->upgradeShown);
    EXPECT_FALSE(person->password.isEmpty());
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'OV_PROCESS'"), "1");
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT COUNT(*) FROM OV_USER"), "1");
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT ISADMIN FROM OV_USER WHERE UNAME = 'admin'"), "1");
    for (const QString& text : person->shown)
        EXPECT_FALSE(text.contains("no such table")) << text.toStdString();

    // The next start logs him in with his password: no second administrator, no password
    // shown again.
    auto again = std::make_shared<FirstAdministrator>();
    again->password = person->password;
    EXPECT_TRUE(startProject("ACME", again));
    EXPECT_TRUE(again->shown.filter("with the password").isEmpty()) << again->shown.join('\n').toStdString();
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT COUNT(*) FROM OV_USER"), "1");
}

// No kernel folder beside the projects: New Project refuses a database the program cannot
// make itself and says what it needs; given a new SQLite file it makes the platform's tables
// and system rows at once, so that the first start needs no upgrade: it makes the first
// administrator, shows his password once, and he logs in. Its boxes have their words.
TEST(NewProjectFirstStart, WithoutAKernelTheProgramMakesThePlatformsTables)
{
    test::DemoFolder folders;  // a registry and runtime folder of the test's own, no demo
    const QString base = folders.root.filePath("projects");
    ASSERT_TRUE(QDir().mkpath(base));
    const QString database = base + "/shop.sqlite";

    SetGuiMode(true);
    const std::shared_ptr<void> restoreGui(nullptr, [](void*) { SetGuiMode(false); });
    {
        TDAppl manager;
        TSessionPool sessions(manager);
        const AgentServicesPtr agents = RegisterAllServices(manager, sessions);
        auto person = std::make_shared<test::MessageKeeper>();
        manager.User = person;
        EXPECT_FALSE(
            makeProject(manager, base, "SHOP", "Provider=SQLOLEDB;Data Source=db.example;Initial Catalog=shop"));
        ASSERT_EQ(person->shown.size(), 1);
        EXPECT_EQ(person->shown[0].toStdString(),
                  "A_USERS_MESSAGE:Without the kernel folder the program makes a new project's tables only in a new "
                  "SQLite database file: give a connection string "
                  "\"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>\"");
        EXPECT_FALSE(QFileInfo::exists(base + "/SHOP"));
        EXPECT_TRUE(makeProject(manager, base, "SHOP", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database));
        EXPECT_EQ(person->shown.size(), 1) << person->shown.join('\n').toStdString();
    }
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT COUNT(*) FROM OV_USER"), "0");
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT MSG2 FROM OV_UMESSAGE WHERE MSG1 = 'DLG_ATTENTION'"),
              "Attention");
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT COUNT(*) FROM OV_ACTMAP WHERE SYSTEM_FLAG <> '1'"), "0");
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'CUSTOMER'"), "0");
    EXPECT_TRUE(QFileInfo::exists(base + "/SHOP/RESOURCES/OV_DATASYS.DB"));
    useOwnPorts(folders.registry, "SHOP");

    auto person = std::make_shared<FirstAdministrator>();
    EXPECT_TRUE(startProject("SHOP", person)) << person->shown.join('\n').toStdString();
    EXPECT_EQ(person->logins, 1);
    EXPECT_FALSE(person->upgradeShown) << "the database needed no upgrade";
    EXPECT_FALSE(person->password.isEmpty());
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT ISADMIN FROM OV_USER WHERE NUNAME = 'admin'"), "1");
    for (const QString& text : person->shown) {
        EXPECT_FALSE(text.contains("no such table")) << text.toStdString();
        EXPECT_FALSE(text.contains("Developer")) << text.toStdString();
    }
}

}  // namespace
}  // namespace zentra
