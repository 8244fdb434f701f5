// Clients installed on new machines the way a user installs one, beside the demo hosted by
// the real program on 127.0.0.1 (offscreen): each machine is an empty folder with a home,
// a registry and a runtime folder of its own, `zentra INSTALL_CLIENT DEMO` shows its
// wizard on a real (virtual) X display with a window manager, the wizard is filled by key
// presses (xdotool) and the client is then started with `zentra DEMO` from that folder.
// A new client starts with nothing copied by hand: its screens come from the server. Its
// login offers the user its installation names, and the one who logs in is the one typed:
// messages reach him, whoever the installation named. Screenshots go to the test output
// folder.
//
// Skipped when Xvfb is not installed (scripts/setup installs it with openbox and xdotool).

#include "core/users/password_hash.h"
#include "platform/base/registry.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/real_display.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

const QString kHostPassword = QStringLiteral("Installed-Clients-Pw");
const QString kBrunoPassword = QStringLiteral("bruno-pw-41");
const QString kAnnaPassword = QStringLiteral("anna-pw-27");
const QString kWizardTitle = QStringLiteral("^zentra Dovaruzir Installation$");
// Any message box of the program: "zentra/" and its title, a title's code where the texts
// are not loaded, or a start's "Error".
// The chat window docked in a maximized main window: its input memo and its Post button.
const QPoint kChatInput(750, 701);
const QPoint kPostButton(508, 756);
const QString kMessageBoxTitle = QStringLiteral("^(zentra/.*|DLG_[A-Z]+|Error)$");

class InstalledClients : public DemoHostFixture {
protected:
    InstalledClients() : DemoHostFixture(kHostPassword, Ending::Kill) {}

    void SetUp() override
    {
        RequireDisplayTools();
        if (IsSkipped() || HasFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        QString why;
        ASSERT_TRUE(display.Start(why)) << why.toStdString();
    }

    // A computer of its own: the empty folder the client is installed from, its home,
    // registry and runtime folder.
    struct Machine {
        QString folder;
        QProcessEnvironment env;
    };

    Machine newMachine(const QString& name)
    {
        const QString base = root.filePath(name);
        for (const char* folder : {"home", "registry", "run", "folder"})
            EXPECT_TRUE(QDir().mkpath(base + u'/' + QLatin1String(folder)));
        QFile::setPermissions(base + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Machine machine{base + "/folder", display.Environment()};
        machine.env.insert("HOME", base + "/home");
        machine.env.insert("XDG_RUNTIME_DIR", base + "/run");
        machine.env.insert("ZENTRA_REGISTRY_ROOT", base + "/registry");
        machine.env.insert("QT_QPA_PLATFORM", "xcb");
        machine.env.remove("ZENTRA_DEMO_PASSWORD");
        return machine;
    }

    // The program started on `machine` from its folder; it ends with the test.
    QProcess* run(const Machine& machine, const QStringList& arguments)
    {
        processes.push_back(std::make_unique<QProcess>());
        QProcess* p = processes.back().get();
        p->setProcessEnvironment(machine.env);
        p->setWorkingDirectory(machine.folder);
        TieToTest(*p);
        p->start(ZENTRA_EXECUTABLE, arguments);
        EXPECT_TRUE(p->waitForStarted(kWaitMs));
        return p;
    }

    // `zentra INSTALL_CLIENT DEMO` as a user runs it: the wizard's Client Setup gets the
    // server's address and port, the user's name and the folder, each typed, and
    // Continue (Return) saves it and ends the installation.
    void installClient(const Machine& machine, const QString& user)
    {
        QProcess* install = run(machine, {"INSTALL_CLIENT", "DEMO"});
        const QString wizard = display.WaitForWindow(kWizardTitle);
        ASSERT_FALSE(wizard.isEmpty()) << "no installation wizard: " << install->readAllStandardError().toStdString();
        display.Activate(wizard);
        pause(300);
        // Server Machine, Communication Port, Language, Use Active Directory, User Name,
        // Installed Dir.
        display.Keys({"ctrl+a"});
        display.Type("127.0.0.1");
        display.Keys({"Tab", "ctrl+a"});
        display.Type(QString::number(port));
        display.Keys({"Tab", "Tab", "Tab", "ctrl+a"});
        display.Type(user);
        display.Keys({"Tab", "ctrl+a"});
        display.Type(machine.folder);
        display.Keys({"Return"});
        ASSERT_TRUE(install->waitForFinished(kWaitMs)) << "the installation did not end after Continue";
        ASSERT_EQ(install->exitCode(), 0) << install->readAllStandardError().toStdString();
        // A client's own remote service listens on the port its server's has: on a machine of
        // its own that is its own address, here one of loopback's others.
        RegistryStore store(machine.env.value("ZENTRA_REGISTRY_ROOT"));
        RegistryKey key(store, QStringLiteral("Software\\zentravel\\DEMO\\"), true);
        ASSERT_EQ(key.ReadString("NUSERNAME"), user);
        key.WriteString("REMOTE_LISTEN_ADDRESS", QStringLiteral("127.0.0.%1").arg(++m_machines + 1));
    }

    // `zentra DEMO` on `machine`, logged in by keys: the name typed over the one offered
    // when `typedName` is given, else only the password. The main window of `user`, or
    // empty when none came.
    QString logIn(const Machine& machine, QProcess*& client, const QString& user, const QString& password,
                  const QString& typedName = {})
    {
        client = run(machine, {"DEMO"});
        const QString dialog = display.WaitForWindow(kLoginTitle);
        if (dialog.isEmpty()) {
            ADD_FAILURE() << "no login dialog: " << client->readAllStandardError().toStdString();
            return {};
        }
        display.Activate(dialog);
        pause(300);
        if (!typedName.isEmpty()) {
            // The dialog starts in the password when a name is offered: back to the name.
            display.Keys({"shift+Tab", "ctrl+a"});
            display.Type(typedName);
            display.Keys({"Tab"});
        }
        display.Type(password);
        display.Keys({"Return"});
        const QString window = display.WaitForWindow(QStringLiteral("^DEMO / %1$").arg(user));
        if (window.isEmpty())
            ADD_FAILURE() << "no main window of " << user.toStdString()
                          << (client->state() == QProcess::NotRunning ? " (the program ended): " : ": ")
                          << client->readAllStandardError().toStdString();
        return window;
    }

    // The program's visible windows: its main window, and its menus, boxes and alerts.
    int shownWindows(const QProcess* client) const
    {
        return display.X("xdotool", {"search", "--onlyvisible", "--pid", QString::number(client->processId())})
            .split(u'\n', Qt::SkipEmptyParts)
            .size();
    }

    // A message box of the program comes within `ms`; its text is not readable from outside.
    bool boxShown(int ms) const
    {
        return waitFor([&] { return !display.FindWindow(kMessageBoxTitle).isEmpty(); }, ms);
    }

    // Clicks at a point of a window's client area.
    void clickAt(const QString& window, QPoint at) const
    {
        display.X("xdotool",
                  {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()), "click", "1"});
    }

    static void pause(int ms) { QThread::msleep(ulong(ms)); }
    static QString shot(const char* name) { return outputFolder() + "/installed_clients_" + name + ".png"; }

    VirtualDisplay display;
    int m_machines = 0;
};

TEST_F(InstalledClients, ANewClientFetchesItsScreensFromTheServerAndOffersItsUser)
{
    addHostClerk("bruno", kBrunoPassword);
    hostExecute("UPDATE OV_USER SET UMENU = 'DEMO.MN' WHERE UNAME = 'bruno'");
    ASSERT_NO_FATAL_FAILURE(startHost());
    ScreenCamera camera(display.Display(), root.filePath("run"));
    const Machine machine = newMachine("bruno-pc");
    ASSERT_NO_FATAL_FAILURE(installClient(machine, "bruno"));

    // The dialog offers bruno, the installation's user: his password is all he types.
    QProcess* client = nullptr;
    const QString window = logIn(machine, client, "bruno", kBrunoPassword);
    ASSERT_FALSE(window.isEmpty());
    const QString copies = machine.folder + "/RESOURCES/127.0.0.1/";
    EXPECT_TRUE(QFileInfo::exists(copies + "zentra.ico"));

    // The customer list (Ctrl+K) opens from the server's form, without a word of fault.
    display.Activate(window);
    pause(1500);  // the window lays out its bars
    display.Keys({"ctrl+k"});
    EXPECT_FALSE(boxShown(5000)) << "opening the customer list said something";
    EXPECT_TRUE(QFileInfo::exists(copies + "CUSTOMER_B.FM"));
    EXPECT_TRUE(camera.Save(shot("customer_list")));

    // bruno takes part in no chat: Together › Team chat (Alt+T, its first item) tells him so.
    display.Keys({"alt+t"});
    pause(500);
    display.Keys({"Return"});
    EXPECT_TRUE(boxShown(10000)) << "a chat bruno takes no part in opened without a word";
    pause(300);
    EXPECT_TRUE(camera.Save(shot("no_chat")));
    EXPECT_EQ(client->state(), QProcess::Running);
}

TEST_F(InstalledClients, AChatLineReachesTheUserWhoLoggedInWhateverUserTheInstallationNames)
{
    hostExecute("UPDATE OV_USER SET UPASSWORD = :P WHERE UNAME = 'anna'", HashPassword(kAnnaPassword, 1000));
    ASSERT_NO_FATAL_FAILURE(startHost());
    ScreenCamera camera(display.Display(), root.filePath("run"));
    // Both machines were installed for admin; anna logs in at the second.
    const Machine first = newMachine("office-1"), second = newMachine("office-2");
    ASSERT_NO_FATAL_FAILURE(installClient(first, "admin"));
    ASSERT_NO_FATAL_FAILURE(installClient(second, "admin"));
    QProcess* adminClient = nullptr;
    QProcess* annaClient = nullptr;
    const QString adminWindow = logIn(first, adminClient, "admin", kHostPassword);
    ASSERT_FALSE(adminWindow.isEmpty());
    const QString annaWindow = logIn(second, annaClient, "anna", kAnnaPassword, "anna");
    ASSERT_FALSE(annaWindow.isEmpty());

    // Both open the demo's team chat from Together (Alt+T, its first item).
    for (const QString& window : {annaWindow, adminWindow}) {
        display.Activate(window);
        pause(1500);
        display.Keys({"alt+t"});
        pause(500);
        display.Keys({"Return"});
        pause(2000);
    }
    EXPECT_TRUE(camera.Save(shot("chats_open")));
    const int annasWindows = shownWindows(annaClient);

    // admin writes a line and posts it.
    clickAt(adminWindow, kChatInput);
    display.Type("Can we raise their credit to 8000?");
    clickAt(adminWindow, kPostButton);
    EXPECT_TRUE(waitFor(
        [&] { return hostValue("SELECT COUNT(*) FROM OV_CHAT_ENTRY WHERE ETEXT LIKE 'Can we%'") == "1"; }, 10000))
        << "admin's line was not posted";

    // anna's client, behind admin's, fetches the line at its next poll and tells her: an
    // alert shows for some seconds in the screen's corner.
    EXPECT_TRUE(waitFor([&] { return shownWindows(annaClient) > annasWindows; }, 30000))
        << "anna was not told of admin's line";
    pause(300);
    EXPECT_TRUE(camera.Save(shot("anna_told")));
    display.Activate(annaWindow);
    pause(1000);
    EXPECT_TRUE(camera.Save(shot("anna_chat")));
}

}  // namespace
}  // namespace zentra
