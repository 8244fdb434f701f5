// The activity window's other views in the running demo (offscreen, in process), by the
// mouse and keys:
// - "Create": the code page takes the new prototype's code by keys; Create without a name
//   in the code is refused with a message, and with one the server has the prototype and
//   its code;
// - a user view opens folded to its activity on the main window's right-hand page (the
//   application places activities there); its show-more button unfolds the row of
//   buttons ("New Subprocess" among them, hidden) and folds it again; CollapseRightPage
//   narrows the right-hand page to 20 pixels.

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "application/appl.h"
#include "core/context/zthread.h"
#include "platform/db/connection.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"
#include "shell/main_form.h"
#include "tests/support/demo_run.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"
#include "workflow/activity/activity_window.h"
#include "workflow/workflow_ports.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

// A click in the middle of the control, through the window: whatever shows there takes it.
void clickControl(TControl* control)
{
    ASSERT_NE(control, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickTabOf(control));
    ASSERT_NO_FATAL_FAILURE(clickButton(control));
}

// Lines typed on the keyboard into the control, which holds the focus.
void typeInto(TControl* target, const QString& text)
{
    for (const QChar c : text) {
        if (c == u'\n')
            ASSERT_NO_FATAL_FAILURE(sendKey(widgetOf(target), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
        else
            ASSERT_NO_FATAL_FAILURE(screen::Type(widgetOf(target), QString(c)));
    }
}

TEST(ActivityViews, ANewPrototypeIsCreatedFromTheCodePage)
{
    RunDemo("Activity-Views-Pw-1", [](TDAppl& appl, DemoRun& run) {
        TActivityWindow* window = OpenActivityWindow(appl.State<WorkflowPorts>(), *appl.MainContext,
                                                     std::make_unique<TAgent>(*AgentEngine()), "Create", {"Code"});
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Caption(), "Create New Agent");
        TButton* create = window->Button("BitBtn6");
        ASSERT_TRUE(create && create->Visible());
        EXPECT_EQ(create->Caption(), "Create");
        auto* code = dynamic_cast<TMemo*>(window->FindComponent(u"CodeFrm"));
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(window->Pages()->Pages(0)->Caption(), "Code");

        clickControl(create);  // no code, no name
        ASSERT_EQ(run.person->shown.size(), 1);
        EXPECT_TRUE(run.person->shown.first().endsWith("Agent must have a name!"));
        EXPECT_EQ(TActivityWindow::Find("Create"), window);

        clickControl(code);
        typeInto(code, "start_agent_info\nAgentName = \"DEMO_NEW\"\nend_agent_info\nstart_action\nx = 1\nend_action");
        clickControl(create);
        EXPECT_EQ(run.person->shown.size(), 1) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(TActivityWindow::Find("Create"), nullptr);  // closed once created
        EXPECT_EQ(DemoDatabaseValue(run.database, "SELECT AGENTNAME FROM OV_AGENT WHERE AG_NAME = 'DEMO_NEW'"),
                  "DEMO_NEW");
        EXPECT_TRUE(DemoDatabaseValue(run.database, "SELECT VVAL FROM OV_STATUS WHERE ANAME = 'DEMO_NEW.' AND AVO LIKE "
                                                    "'%__code%'")
                        .contains("x = 1"));
    });
}

TEST(ActivityViews, AUserViewUnfoldsItsButtonsAndTheRightPageNarrows)
{
    RunDemo("Activity-Views-Pw-2", [](TDAppl& appl, DemoRun& run) {
        // The application places activities on the right-hand page.
        db::Connection database;
        database.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + run.database);
        database.open();
        database.execute("INSERT INTO OV_PARAM (PCODE, PVAL) VALUES ('OV_RIGHTALIGNEDACTIVITYFORM', 'TRUE')");
        appl.Services.RunScript("call ReloadParameters()", *appl.MainContext, nullptr);
        auto agent = std::make_unique<TAgent>(*AgentEngine());
        for (const auto& [name, value] : {std::pair{"FullName", "FLOW.7"},
                                          {"OV_STEP", "1"},
                                          {"STEP_ID", "1"},
                                          {"OV_PROCESS", "71"},
                                          {"DESCR", "Approve order 71"},
                                          {"FINISHED", "0"},
                                          {"ISTEP", "0"},
                                          {"USER_OWNER", "admin"}})
            agent->SetVar(QString::fromLatin1(name), 0, nullptr, QString::fromLatin1(value));
        TActivityWindow* window =
            OpenActivityWindow(appl.State<WorkflowPorts>(), *appl.MainContext, std::move(agent), "UserView", {});
        ASSERT_NE(window, nullptr);
        auto* main = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(main->RightPager->PageCount(), 1);  // docked on the right
        EXPECT_GT(main->RightPager->Width(), 20);

        // Folded to the activity's line; the show-more button unfolds and folds the buttons.
        EXPECT_TRUE(window->ButtonsCollapsed());
        TButton* more = window->Button("expcoll");
        TPanel* base = dynamic_cast<TPanel*>(window->FindComponent(u"base"));
        ASSERT_TRUE(more && base);
        EXPECT_EQ(base->Height(), 49);
        clickControl(more);
        EXPECT_FALSE(window->ButtonsCollapsed());
        EXPECT_EQ(base->Height(), window->Button("BackBtn")->Top() + window->Button("BackBtn")->Height() + 10);
        EXPECT_EQ(more->Caption(), "-");
        EXPECT_TRUE(window->Button("BackBtn")->Visible());
        EXPECT_FALSE(window->Button("NewProcessBtn")->Visible());
        EXPECT_EQ(window->Button("NewProcessBtn")->Caption(), "New Subprocess");
        clickControl(more);
        EXPECT_TRUE(window->ButtonsCollapsed());
        EXPECT_EQ(more->Caption(), "+");

        // A form's script narrows the right-hand page.
        appl.Services.RunScript("call CollapseRightPage()", *appl.MainContext, nullptr);
        EXPECT_EQ(main->RightPager->Width(), 20);
        window->CloseWindow();
        QCoreApplication::processEvents();
    });
}

}  // namespace
}  // namespace zentra
