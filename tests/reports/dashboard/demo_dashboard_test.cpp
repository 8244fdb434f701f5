// The demo's dashboard as a user works it, in process and offscreen with the real widgets:
// "Dashboard" of the Reports menu asks the demo's expert and shows its boxes; a narrower
// window moves them into fewer columns without asking again; a letter scrolls to its box;
// a box's button opens its chart in a window of its own (pie, bars, horizontal bars, lines,
// Gantt). A user with the CEO-dashboard right picks the view "All" from the window's
// "Views" menu, which asks the expert again; anyone else has no such menu. Pictures of
// each are kept in the test output folder.

#include "agents/agent_lookup.h"
#include "application/appl.h"
#include "builtins/forms/form_access.h"
#include "core/context/zthread.h"
#include "core/users/user_rights.h"
#include "platform/ui/application.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/strings.h"
#include "reports/dashboard/box_dashboard.h"
#include "reports/dashboard/chart_control.h"
#include "reports/dashboard/chart_window.h"
#include "reports/dashboard/expert_chart.h"
#include "reports/dashboard/kpi_wizard.h"
#include "script/engine.h"
#include "tests/support/demo_run.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

template <class Form>
Form* openForm()
{
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (auto* form = dynamic_cast<Form*>(Screen()->Forms(i)); form && form->Visible())
            return form;
    return nullptr;
}

void saveShot(TControl& control, const QString& name)
{
    EXPECT_TRUE(control.RenderImage().save(test::outputFolder() + "/" + name)) << name.toStdString();
}

TEST(DemoDashboard, TheBoxesComeFromTheExpertAndEachButtonOpensItsChart)
{
    RunDemo("Dashboard-Pw-1", [](TDAppl& appl, DemoRun& run) {
        TMenuItem* item = menuItem(appl, {"Reports", "Dashboard"});
        ASSERT_NE(item, nullptr);
        item->Click();
        QCoreApplication::processEvents();
        TBoxesDashboardFrm* boxes = openForm<TBoxesDashboardFrm>();
        ASSERT_NE(boxes, nullptr) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(boxes->Caption(), "Demo dashboard");
        ASSERT_EQ(boxes->BoxCount(), 5);
        EXPECT_EQ(boxes->BoxValue(4), "GANTT");
        saveShot(*boxes, "demo_dashboard_boxes.png");

        // Three boxes of 240 and their margins fit the 792 pixels: the fourth starts row two.
        EXPECT_EQ(boxes->Box(3)->Left(), 12);
        EXPECT_GT(boxes->Box(3)->Top(), boxes->Box(2)->Top());
        // Narrower: two columns, the same boxes, not asked again.
        boxes->SetBounds(boxes->Left(), boxes->Top(), 560, boxes->Height());
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes->Box(2)->Left(), 12);
        EXPECT_EQ(boxes->Box(3)->Left(), 264);
        EXPECT_EQ(boxes->BoxValue(4), "GANTT");
        // Narrower and lower still: one column that scrolls (the letter row, whose buttons
        // keep their places, still shows up to "O").
        boxes->SetBounds(boxes->Left(), boxes->Top(), 360, 320);
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes->Box(1)->Left(), 12);
        EXPECT_EQ(boxes->Box(1)->Top(), 174);

        // The letter "O" scrolls "Orders by month" to the top of the boxes.
        ASSERT_TRUE(boxes->LetterRow()->Visible());
        TControl* letterO = boxes->LetterRow()->Controls(14);
        EXPECT_EQ(letterO->Caption(), "O");
        clickButton(letterO);
        EXPECT_EQ(boxes->Box(3)->Top(), 0);
        saveShot(*boxes, "demo_dashboard_boxes_scrolled.png");

        const std::pair<int, const char*> charts[] = {
            {0, "pie"}, {1, "bars"}, {2, "hbars"}, {3, "lines"}, {4, "gantt"}};
        for (const auto& [box, name] : charts) {
            TGlowButton* button = boxes->BoxButton(box, 0);
            EXPECT_EQ(button->Caption(), "Show chart");
            boxes->BoxArea()->ScrollInView(boxes->Box(box));
            clickButton(button);
            QCoreApplication::processEvents();
            TDashboardChartWindow* window = openForm<TDashboardChartWindow>();
            ASSERT_NE(window, nullptr) << name << ": " << run.person->shown.join('\n').toStdString();
            const dashboard::DashboardChart& chart = window->Chart()->Chart();
            EXPECT_TRUE(chart.draw) << name << ": " << run.person->shown.join(u'\n').toStdString();
            EXPECT_EQ(window->Caption(), chart.title);
            if (box == 3) {
                EXPECT_EQ(chart.kind, dashboard::ChartKind::Line);
                EXPECT_EQ(chart.labels.size(), 6);
                ASSERT_EQ(chart.series.size(), 2u);
                EXPECT_DOUBLE_EQ(chart.series[0].values[1], 416);  // two orders in February
                EXPECT_DOUBLE_EQ(chart.series[1].values[1], 208);  // and their mean
            }
            if (box == 4) {
                EXPECT_EQ(chart.kind, dashboard::ChartKind::Gantt);
                EXPECT_EQ(chart.gantt.size(), 6u);
            }
            if (box == 0) {
                EXPECT_EQ(chart.kind, dashboard::ChartKind::Pie);
                double customers = 0;
                for (double v : chart.series.at(0).values)
                    customers += v;
                EXPECT_EQ(customers, 10005);  // the five written and the 10,000 generated
            }
            saveShot(*window, QStringLiteral("demo_dashboard_chart_%1.png").arg(name));
            window->Close();
            QCoreApplication::processEvents();
        }
        boxes->Close();
    });
}

// A chart frame set to open in a window of its own runs the OpenChart line instead of asking
// in place: the values reach the expert as they are, quotes and all, and the frame stays
// empty.
TEST(DemoDashboard, TheViewsMenuIsTheCeosAndChoosingAViewAsksTheExpertAgain)
{
    RunDemo("Dashboard-Pw-4", [](TDAppl& appl, DemoRun& run) {
        TMenuItem* item = menuItem(appl, {"Reports", "Dashboard"});
        ASSERT_NE(item, nullptr);
        item->Click();
        QCoreApplication::processEvents();
        TBoxesDashboardFrm* boxes = openForm<TBoxesDashboardFrm>();
        ASSERT_NE(boxes, nullptr) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(boxes->Menu(), nullptr) << "the demo's administrator has no CEO dashboard";
        boxes->Close();
        QCoreApplication::processEvents();

        appl.MainContext->State<UserRights>().CeoDashboard = true;
        item->Click();
        QCoreApplication::processEvents();
        boxes = openForm<TBoxesDashboardFrm>();
        ASSERT_NE(boxes, nullptr);
        ASSERT_NE(boxes->Menu(), nullptr);
        TMenuItem* views = boxes->Menu()->Items()->Find("Views");
        ASSERT_NE(views, nullptr);
        ASSERT_EQ(views->Count(), 1);
        EXPECT_EQ(views->Items(0)->Caption(), "All");
        views->Items(0)->Click();
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes->CurrentView(), "NORMAL");
        ASSERT_EQ(boxes->BoxCount(), 5);
        EXPECT_EQ(boxes->BoxValue(4), "GANTT");
        saveShot(*boxes, "demo_dashboard_views.png");
        boxes->Close();
        QCoreApplication::processEvents();
    });
}

TEST(DemoDashboard, AChartSetToItsOwnWindowOpensThereWithItsValues)
{
    RunDemo("Dashboard-Pw-2", [](TDAppl& appl, DemoRun& run) {
        TDashboardChart inPlace(nullptr);
        DashboardSettings settings;
        settings.expert = "DEMO_DASHBOARD";
        settings.agentFunction = "GANTT";
        settings.parameters = {"say \"hi\"", "a\")\ncall CloseForm(\""};
        settings.expandToWindow = "1";
        settings.expandHeight = "abc";
        ASSERT_NE(AgentEngine(), nullptr);
        ShowDashboardChart(settings, inPlace, *AgentEngine(), *appl.MainContext, nullptr);
        QCoreApplication::processEvents();
        EXPECT_FALSE(inPlace.Chart().draw);  // nothing asked in place
        TDashboardChartWindow* window = openForm<TDashboardChartWindow>();
        ASSERT_NE(window, nullptr) << run.person->shown.join(u'\n').toStdString();
        EXPECT_EQ(window->Chart()->Chart().kind, dashboard::ChartKind::Gantt);
        EXPECT_EQ(window->Caption(), "Deliveries");
        window->Close();

        // In place, the frame takes the default height when "expand_height" is no number.
        settings.expandToWindow = "0";
        ShowDashboardChart(settings, inPlace, *AgentEngine(), *appl.MainContext, nullptr);
        EXPECT_EQ(inPlace.Height(), kDefaultDashboardHeight);
        EXPECT_EQ(inPlace.Chart().gantt.size(), 6u);
    });
}

// The data element wizard lists the agents, narrows the steps and tables by the choice
// before, starts the tables with the step table and lists its fields from the platform
// dictionary; Cancel writes nothing, and a form without the target fields says so.
TEST(DemoDashboard, TheDataElementWizardNarrowsItsListsAndSaysWhatItCannotWrite)
{
    RunDemo("Dashboard-Pw-3", [](TDAppl& appl, DemoRun& run) {
        // The command shows it modally; Cancel closes it and writes nothing.
        bool shown = false;
        QTimer::singleShot(50, [&] {
            if (TWizKPIForm* wizard = openForm<TWizKPIForm>()) {
                shown = wizard->IsModal();
                static_cast<TControl*>(FindOwnedComponent(*wizard, "Button2"))->Click();
            }
        });
        AgentEngine()->RunCommandText("call CreateKPI(\"1\")", nullptr, appl.MainContext);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(run.person->shown.isEmpty()) << run.person->shown.join(u'\n').toStdString();

        // Its lists, as the choices are made. A mouse press into a window whose combo box has
        // taken a choice sets off an endless exchange of activations with the main window on
        // the offscreen platform (a modal loop then never ends): the choices are made as the
        // combo boxes report them and the buttons pressed as a click reaches them, in a wizard
        // shown as any other window.
        TWizKPIForm wizard(nullptr, *appl.MainContext, "1");
        wizard.Show();
        const auto items = [](TComboBox* list) { return list->Items()->Text().split("\r\n", Qt::SkipEmptyParts); };
        const QStringList agents = items(wizard.Procedure());
        EXPECT_TRUE(agents.contains("DEMO_DASHBOARD")) << agents.join(',').toStdString();
        EXPECT_TRUE(agents.contains("DEMO_REMINDER"));
        // A quote in a typed choice is a value like any other.
        wizard.Procedure()->TextFromPeer("O'Brien");
        EXPECT_TRUE(items(wizard.Step()).isEmpty());
        wizard.Procedure()->ItemIndexFromPeer(int(agents.indexOf("DEMO_REMINDER")));
        wizard.Step()->TextFromPeer("Review the orders");
        const QStringList tables = items(wizard.Table());
        ASSERT_FALSE(tables.isEmpty());
        EXPECT_EQ(tables.first(), "OV_STEP");
        wizard.Table()->ItemIndexFromPeer(0);
        const QStringList fields = items(wizard.Field());
        EXPECT_TRUE(fields.contains("STEP_DESCR")) << fields.join(',').toStdString();
        wizard.Field()->ItemIndexFromPeer(int(fields.indexOf("STEP_DESCR")));
        saveShot(wizard, "demo_dashboard_kpi_wizard.png");
        // No form on top holds the four fields: the press says so.
        wizard.CreateButton()->Click();
        EXPECT_EQ(run.person->shown.filter("data element").size(), 1) << run.person->shown.join(u'\n').toStdString();
    });
}

}  // namespace
}  // namespace zentra
