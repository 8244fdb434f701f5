// The project manager offscreen, driven by the mouse and keys: a new project made with its
// folders, flags and settings; the messages of actions without a selection; the kernel
// copied into the selected project; a delete that needs two confirmations; a started
// server that keeps projects from being opened as clients.

#include "admin/project_folders.h"
#include "admin/project_manager.h"
#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/ini_file.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Drives the project manager window with simulated clicks and keys and judges it by three records:
// messages shown, questions asked and the callbacks it made. The fixture builds a temporary
// registry, a base folder with a tiny kernel, and the projects SHOP and BRANCH before a test opens
// its window. Tests then pick a row with select, pick an entry with choose, and compare the
// records with the files on disk. Answers to confirmations must be queued before the click that
// asks for them.
class ScreenUser : public UserInteraction {
public:
    void ShowMessage(const QString&, const QString& text) override { shown << text; }
    bool Confirm(const QString& text) override
    {
        asked << text;
        // An empty queue answers Cancel, so a confirmation that a test did not plan for refuses
        // the action. With {true, false} queued, the first question gets OK and the second Cancel.
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    QStringList shown, asked;
    QList<bool> answers;
};

class ProjectManagerTest : public testing::Test {
protected:
    ProjectManagerTest()
    {
        // Set before TDAppl is constructed, so that the temporary registry folder is already in
        // force when the application object comes to life.
        qputenv("ZENTRA_REGISTRY_ROOT", registry.path().toUtf8());
        appl = std::make_unique<TDAppl>();
        appl->User = user;
        QDir(base.path()).mkpath(kKernelFolder + "/HTML");
        // This one file is the mark of a kernel copy: tests look for it under a project's
        // RESOURCES folder.
        QFile kernelFile(base.filePath(kKernelFolder + "/OV_SYS21.DAT"));
        EXPECT_TRUE(kernelFile.open(QIODevice::WriteOnly));
        kernelFile.write("kernel table");
        kernelFile.close();
        WriteRefreshFlag(base.filePath(kKernelFolder + "/DEVELOPER.INI"), "YES");  // nothing due on activation
        TZServer* shop = appl->AddServer("SHOP");
        shop->RegistryKeyName = "SHOP";
        // Only SHOP is marked Local. The tests rely on the difference: Settings opens SHOP as
        // SETUP_SERVER and BRANCH as SETUP_CLIENT, and Start Server does nothing for BRANCH.
        shop->Local = true;
        CreateProjectFolders(base.path(), "SHOP");
        TZServer* branch = appl->AddServer("BRANCH");
        branch->RegistryKeyName = "BRANCH";
        // The actions only log a line such as "open BRANCH", so a test can check which action ran,
        // for which project and in what order, without opening anything.
        actions.openProject = [this](TZServer& p) { calls << "open " + p.Name; };
        actions.startServer = [this](TZServer& p) { calls << "serve " + p.Name; };
        actions.openSettings = [this](TZServer& p, const QString& role) { calls << role + " " + p.Name; };
        ports.AddApplication = [this](const QString& name) { return appl->AddServer(name); };
    }
    ~ProjectManagerTest() override { qunsetenv("ZENTRA_REGISTRY_ROOT"); }

    // Opens the first menu of the bar and clicks the entry at its drawn position. The ASSERT
    // macros return from this helper only, so after a failure here the calling test still runs on.
    void choose(ProjectManagerWindow& window, const QString& entry)
    {
        QMenuBar* bar = window.menuBar();
        QMenu* menu = bar->actions().first()->menu();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        // The popup has to be on screen before the entry's position inside it is used for a click.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* action = window.Action(entry);
        ASSERT_NE(action, nullptr) << entry.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // Rows follow the order in which the fixture added the servers: 0 is SHOP, 1 is BRANCH. The
    // click goes to the viewport because visualItemRect gives viewport coordinates.
    void select(ProjectManagerWindow& window, int row)
    {
        auto* list = window.findChild<QTreeWidget*>("AdvListView1");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
    }

    // Callers pass the opposite of the value they expect as whenMissing, so a flag file that was
    // never written fails the check. Expecting "YES" with "NO" as the default passes only if the
    // file says so.
    QString flag(const QString& project, const QString& file, const QString& whenMissing)
    {
        return RefreshFlag(base.filePath(project + "/RESOURCES/" + file), whenMissing);
    }

    // Members are destroyed in reverse order, so the application goes before the two temporary
    // folders it works in are removed.
    QTemporaryDir registry, base;
    std::shared_ptr<ScreenUser> user = std::make_shared<ScreenUser>();
    std::unique_ptr<TDAppl> appl;
    ProjectManagerActions actions;
    AdminPorts ports;
    QStringList calls;
};

TEST_F(ProjectManagerTest, ANewProjectGetsItsFoldersFlagsAndSettings)
{
    ProjectManagerWindow window(*appl, ports, base.path(), actions);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    bool driven = false;
    // The dialog is modal: the person at the screen acts once it shows.
    QTimer poll;
    // The timer has to run before the menu click, since that click does not return until the modal
    // dialog closes. Its timeouts arrive through the dialog's own event loop.
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the dialog is driven, so that events handled during the clicks below
        // cannot start the same sequence a second time.
        poll.stop();
        EXPECT_EQ(dialog->windowTitle(), "Define New Project");
        // Without a name, findChild returns the first push button it meets, so the test depends on
        // OK being that button.
        auto* ok = dialog->findChild<QPushButton*>();
        QTest::mouseClick(ok, Qt::LeftButton);  // nothing given: refused, the dialog stays
        QTest::keyClicks(dialog->findChild<QLineEdit*>("Edit1"), "Acme");
        QTest::mouseClick(ok, Qt::LeftButton);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("edit21"),
                         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + base.filePath("acme.sqlite"));
        QTest::mouseClick(ok, Qt::LeftButton);
        for (QRadioButton* kind : dialog->findChildren<QRadioButton*>())
            if (kind->text() == "MS Access")
                QTest::mouseClick(kind, Qt::LeftButton);
        QTest::mouseClick(ok, Qt::LeftButton);
        driven = true;
    });
    poll.start();
    choose(window, "New Project");
    // Guards against a dialog that never appeared; the flag is set only after the last click on
    // OK.
    ASSERT_TRUE(driven);
    // Four clicks on OK give three refusals, each naming just the first thing still lacking: the
    // name, then the connection, then the database type. The fourth click is accepted.
    EXPECT_EQ(user->shown, (QStringList{"Give the name of the project!", "Give a Connection to a database!",
                                        "Select database type!"}));
    // The project was typed as "Acme": the server's name comes out in capitals, while the folder
    // checked below keeps the typed spelling.
    EXPECT_EQ(calls, QStringList{"SETUP_SERVER ACME"});

    EXPECT_TRUE(QFile::exists(base.filePath("Acme/RESOURCES/OV_SYS21.DAT")));
    for (const char* folder : {"HTML", "BACKUP", "MY EDITS", "TEMP", "AGENTS"})
        EXPECT_TRUE(QDir(base.filePath(QString("Acme/RESOURCES/") + folder)).exists()) << folder;
    EXPECT_EQ(flag("Acme", "NEWPROJECT.INI", "NO"), "YES");
    EXPECT_EQ(flag("Acme", "DEVELOPER.INI", "YES"), "NO");
    TZThread& context = *appl->FindServer("Acme")->ServerContext;
    EXPECT_EQ(appl->ReadRegistryConfig("Acme", "DovaRuzirServerPort", true, &context), "8091");
    EXPECT_EQ(appl->ReadRegistryConfig("Acme", "LANGUAGE", true, &context), "ENGLISH");
    EXPECT_EQ(appl->ReadRegistryConfig("Acme", "DBPREPARED", true, &context), "YES");
    // Both paths are cleaned so that a trailing or doubled slash does not count as a difference.
    EXPECT_EQ(QDir::cleanPath(appl->ReadRegistryConfig("Acme", "INSTALLED", true, &context)),
              QDir::cleanPath(base.filePath("Acme")));
    auto* list = window.findChild<QTreeWidget*>("AdvListView1");
    // SHOP and BRANCH come from the fixture, so the new project must be the third row, index 2.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(2)->text(0), "ACME");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "Is Server");
    window.grab().save(
        QDir(qEnvironmentVariable("ZENTRA_TEST_SCREENSHOTS", base.path())).filePath("project_manager.png"));
}

TEST_F(ProjectManagerTest, ActionsNeedASelectionAndTheKernelIsCopiedIntoTheSelectedProject)
{
    ProjectManagerWindow window(*appl, ports, base.path(), actions);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const char* entry : {"Open Selected Project", "Settings", "Refresh Kernel", "Delete Project"})
        choose(window, entry);
    EXPECT_EQ(user->shown, QStringList(4, "You must select a Project!"));

    user->shown.clear();
    // Removing the file and raising the flag first means the checks after the refresh can pass
    // only through the refresh itself.
    QFile::remove(base.filePath("SHOP/RESOURCES/OV_SYS21.DAT"));
    WriteRefreshFlag(base.filePath("SHOP/RESOURCES/DEVELOPER.INI"), "YES");
    select(window, 0);
    EXPECT_EQ(window.windowTitle(), "Project Manager : SHOP");
    choose(window, "Refresh Kernel");
    EXPECT_EQ(user->shown, QStringList{"Done!"});
    EXPECT_TRUE(QFile::exists(base.filePath("SHOP/RESOURCES/OV_SYS21.DAT")));
    EXPECT_EQ(flag("SHOP", "DEVELOPER.INI", "YES"), "NO");
    EXPECT_EQ(flag("SHOP", "SHOP.INI", "NO"), "YES");

    choose(window, "Settings");
    select(window, 1);
    choose(window, "Settings");
    EXPECT_EQ(calls, (QStringList{"SETUP_SERVER SHOP", "SETUP_CLIENT BRANCH"}));
}

TEST_F(ProjectManagerTest, DeleteNeedsTwoConfirmationsAndRemovesOnlyTheProjectsFolder)
{
    // SHOPPING begins with the deleted project's name, so a delete that matched by prefix would
    // take it too.
    QDir(base.path()).mkpath("SHOPPING");
    ProjectManagerWindow window(*appl, ports, base.path(), actions);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    select(window, 0);

    user->answers = {true, false};
    choose(window, "Delete Project");
    EXPECT_EQ(user->asked, QStringList(2, "Are you sure? Delete SHOP?"));
    EXPECT_TRUE(QDir(base.filePath("SHOP")).exists()) << "the second answer was Cancel";

    // The first attempt used up both answers, so the queue is filled afresh.
    user->answers = {true, true};
    choose(window, "Delete Project");
    EXPECT_FALSE(QDir(base.filePath("SHOP")).exists());
    EXPECT_TRUE(QDir(base.filePath("SHOPPING")).exists());
    EXPECT_TRUE(QDir(base.filePath(kKernelFolder)).exists());
}

TEST_F(ProjectManagerTest, AStartedServerKeepsProjectsFromBeingOpenedAsClients)
{
    ProjectManagerWindow window(*appl, ports, base.path(), actions);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    select(window, 1);  // BRANCH is a client of another server: nothing starts
    choose(window, "Start Server");
    EXPECT_TRUE(calls.isEmpty());
    choose(window, "Open Selected Project");
    EXPECT_EQ(calls, QStringList{"open BRANCH"});

    select(window, 0);
    choose(window, "Start Server");
    EXPECT_EQ(calls.last(), "serve SHOP");
    choose(window, "Open Selected Project");
    EXPECT_EQ(user->shown, QStringList{"A Server has been started!"});
    // Still "open BRANCH" and "serve SHOP": the refused open reached no callback.
    EXPECT_EQ(calls.size(), 2);
}

// The kernel refresh of each activation: a refresh that fails is told once, with its
// error, not again at every later activation; a base without a kernel has nothing to
// refresh and says nothing.
TEST_F(ProjectManagerTest, AFailingKernelRefreshIsToldOnceAndNoKernelMeansNothingToRefresh)
{
    // A window already active gets no new activation, so focus moves to another window and back,
    // three times.
    const auto activateThreeTimes = [](ProjectManagerWindow& window) {
        QWidget other;
        other.show();
        for (int i = 0; i < 3; ++i) {
            other.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
            window.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        }
    };
    {
        // The kernel asks to be copied, and SHOP's RESOURCES is a file: the copy fails.
        QFile::remove(base.filePath(kKernelFolder + "/DEVELOPER.INI"));
        // The folder must go first, or a plain file could not take its name.
        QDir(base.filePath("SHOP/RESOURCES")).removeRecursively();
        QFile blocker(base.filePath("SHOP/RESOURCES"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ProjectManagerWindow window(*appl, ports, base.path(), actions);
        window.show();
        activateThreeTimes(window);
        // Fatal, because the lines below index the first message.
        ASSERT_EQ(user->shown.size(), 1) << user->shown.join('\n').toStdString();
        EXPECT_TRUE(user->shown[0].startsWith("The kernel could not be copied into the projects: "));
        EXPECT_TRUE(user->shown[0].contains("OV_SYS21.DAT")) << user->shown[0].toStdString();
    }
    user->shown.clear();
    {
        // SHOP's RESOURCES is still a plain file here, so an attempted copy would fail again and
        // be reported. The new window and the cleared list keep the first block's message out of
        // this check.
        QDir(base.filePath(kKernelFolder)).removeRecursively();
        ProjectManagerWindow window(*appl, ports, base.path(), actions);
        window.show();
        activateThreeTimes(window);
        EXPECT_TRUE(user->shown.isEmpty()) << user->shown.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(base.filePath(kKernelFolder))) << "nothing is written for a missing kernel";
    }
}

}  // namespace
}  // namespace zentra
