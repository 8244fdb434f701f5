// A shop-floor layout published between two processes on 127.0.0.1: the demo hosted by the
// real program, and its users' desktop clients run here one after another. The
// administrator opens the job executor, gives its layout a script, saves it from the
// window's "Menu" and publishes it; a clerk's client, which never had the file, opens the
// executor on the published layout and runs its script. The clerk has no "Menu", and the
// host refuses the layout he sends himself.

#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "scheduling/view/job_executor_window.h"
#include "scheduling/view/scheduler_layout.h"
#include "scheduling/view/scheduler_layout_file.h"
#include "storage/resources/project_resources.h"
#include "storage/resources/res_stream.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_client.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>

namespace zentra::sched {
namespace {

const QString kAdminPassword = QStringLiteral("Layout-Publish-Admin-Pw");
const QString kClerkPassword = QStringLiteral("layout-publish-clerk-pw");
const QString kLayout = QStringLiteral("JOBEXEC.BSCH");
const QString kScript = QStringLiteral("lib\nproc Form_Start(form)\n  shift_note = \"published\"\nend\n");

QString scriptOf(const QString& path)
{
    if (!QFile::exists(path))
        return QStringLiteral("<missing>");
    std::unique_ptr<TRes> res = TRes::OpenFile(path);
    const QString script = ReadSchedulerLayout(*res);
    res->Handle = -1;
    return script;
}

JobExecutorWindow* openExecutor(TDAppl& appl, TZThread& context)
{
    appl.Services.RunScript("call OpenJobExecutor(\"" + kLayout + "\",\"\")", context, nullptr);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<JobExecutorWindow*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// Opens the window's "Menu" with the mouse and clicks the item `name`.
void clickMenuItem(JobExecutorWindow& window, const QString& name)
{
    QMenuBar* bar = window.MenuBar();
    ASSERT_NE(bar, nullptr);
    QMenu* menu = bar->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
    auto* item = menu->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTest::qWait(0);
}

class LayoutPublish : public zentra::test::DemoHostFixture {
protected:
    LayoutPublish() : DemoHostFixture(kAdminPassword, Ending::Terminate) {}

    // `work` as the desktop client of `login`, whose resources are in a folder of its own.
    void asDesktopClient(const QString& login, const QString& password,
                         const std::function<void(TDAppl&, TZThread&)>& work)
    {
        SetGuiMode(true);
        const std::shared_ptr<void> restoreGui(nullptr, [](void*) { SetGuiMode(false); });
        TDAppl appl;
        TSessionPool sessions(appl);
        const AgentServicesPtr agents = RegisterAgentServices(appl, nullptr);
        RegisterStartUpSession(appl, sessions);
        appl.Services.ShowUserMessage = [](const QString&, const QString&) {};
        TZThread& context = zentra::test::AddRemoteDemoApplication(appl, port, root.filePath("client-" + login), login);
        context.Password = password;
        appl.LoginUser(true, context);
        ASSERT_EQ(appl.Login.Result, 1) << login.toStdString();
        work(appl, context);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (dynamic_cast<JobExecutorWindow*>(widget))
                widget->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        appl.EndSession();
    }

    QString hostLayout() const { return root.filePath("host/RESOURCES/" + kLayout); }
};

TEST_F(LayoutPublish, ALayoutSavedAndPublishedByTheAdministratorRunsInAnotherUsersClient)
{
    addHostClerk(QStringLiteral("clerk"), kClerkPassword);
    ASSERT_NO_FATAL_FAILURE(startHost());

    asDesktopClient("admin", kAdminPassword, [&](TDAppl& appl, TZThread& context) {
        appl.ResourceSavePermission = true;  // as the program's start gives a developer's desk
        JobExecutorWindow* window = openExecutor(appl, context);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->Layout().ScriptText().isEmpty()) << "no layout anywhere yet";
        window->Layout().SetScriptText(kScript);  // the code editor's OK
        ASSERT_NO_FATAL_FAILURE(clickMenuItem(*window, "SaveMI1"));
        EXPECT_EQ(scriptOf(root.filePath("client-admin/127.0.0.1/" + kLayout)), kScript);
        ASSERT_NO_FATAL_FAILURE(clickMenuItem(*window, "SaveResourceToServer1"));
    });
    EXPECT_EQ(scriptOf(hostLayout()), kScript);

    asDesktopClient("clerk", kClerkPassword, [&](TDAppl& appl, TZThread& context) {
        JobExecutorWindow* window = openExecutor(appl, context);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Layout().ScriptText(), kScript);
        EXPECT_EQ(window->Layout().Var("shift_note"), "published") << "Form_Start ran";
        EXPECT_EQ(window->MenuBar(), nullptr);
        // His own copy changed and sent as the menu would: the host keeps the published one.
        const QString local = root.filePath("client-clerk/127.0.0.1/" + kLayout);
        {
            TRes res;
            WriteSchedulerLayout(res, "lib\nproc Form_Start(form)\n  shift_note = \"mine\"\nend\n");
            ASSERT_TRUE(QFile::remove(local));
            res.SaveToFile(local);
        }
        SaveResourceToServer(kLayout, QString(), context);
    });
    EXPECT_EQ(scriptOf(hostLayout()), kScript);
}

}  // namespace
}  // namespace zentra::sched
