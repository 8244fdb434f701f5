// The demo's "Diagrams" menu in the running program (offscreen, logged in without dialogs):
// the project "Website relaunch" opens as an outline of its four tasks, its Scheduler
// Browser lists them (its dashboard page holds the metrics), and the organisation chart
// opens with its three positions, from the menu and from the navigation. The windows are
// kept in the test output folder.

#include "application/appl.h"
#include "planning/diagrams/organogram_window.h"
#include "planning/diagrams/scheduler_browser.h"
#include "planning/diagrams/tree_diagram_window.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "reports/metrics/metric_dashboard.h"
#include "shell/main_form.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/shown_window.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TMenuItem* diagramsEntry(TDAppl& appl, const QString& caption)
{
    auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    TMenuItem* menu = window && window->Menu() ? window->Menu()->Items()->Find(QStringLiteral("Diagrams")) : nullptr;
    return menu ? menu->Find(caption) : nullptr;
}

// The item with `caption` at any depth under `parent`.
TMenuItem* findItem(TMenuItem* parent, const char* caption)
{
    for (int i = 0; parent && i < parent->Count(); ++i) {
        if (QString(parent->Items(i)->Caption()).remove(u'&') == QLatin1String(caption))
            return parent->Items(i);
        if (TMenuItem* found = findItem(parent->Items(i), caption))
            return found;
    }
    return nullptr;
}

void keep(QWidget* window, const char* name)
{
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(window->grab().save(QDir(test::outputFolder()).filePath(QString::fromLatin1(name))));
}

TEST(DemoDiagrams, TheProjectItsTasksAndTheOrganisationChartOpenFromTheMenu)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Diagrams-Pw")));
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    auto messages = std::make_shared<test::MessageKeeper>();
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        for (const char* caption : {"Project diagram", "Scheduler browser", "Organisation chart"}) {
            TMenuItem* entry = diagramsEntry(appl, QString::fromLatin1(caption));
            if (!entry) {
                ADD_FAILURE() << "no " << caption << " in the Diagrams menu";
                return 0;
            }
            entry->Click();
        }
        auto* project = test::ShownWindow<diagrams::TreeDiagramWindow>();
        if (!project) {
            ADD_FAILURE() << "no project diagram; " << messages->shown.join(u'\n').toStdString();
            return 0;
        }
        EXPECT_EQ(project->Steps().size(), 4u);
        EXPECT_EQ(project->Steps()[2].caption, "Wireframes");
        EXPECT_EQ(project->LineCount(), 3);
        keep(project, "demo_project_diagram.png");

        auto* browser = test::ShownWindow<diagrams::SchedulerBrowser>();
        if (browser) {
            EXPECT_EQ(browser->Tasks()->Grid()->rowCount(), 5);
            EXPECT_EQ(browser->windowTitle(), "Project:Website relaunch");
            keep(browser, "demo_scheduler_browser.png");
            // The dashboard page shows the metrics of the task of the current row.
            QTableWidget* grid = browser->Tasks()->Grid();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualItemRect(grid->item(1, diagrams::TaskGrid::Activity)).center());
            QTabBar* tabs = browser->Pages()->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            EXPECT_EQ(browser->Pages()->currentWidget()->objectName(), "dashboard");
            EXPECT_NE(dynamic_cast<MetricDashboard*>(browser->Pages()->currentWidget()), nullptr);
        } else {
            ADD_FAILURE() << "no Scheduler Browser";
        }

        auto* chart = test::ShownWindow<diagrams::OrganogramWindow>();
        if (chart) {
            EXPECT_EQ(chart->Blocks().size(), 3u);
            EXPECT_EQ(chart->Lines().size(), 2u);
            EXPECT_EQ(chart->windowTitle(), "Organogram : Company");
            keep(chart, "demo_organogram.png");
        } else {
            ADD_FAILURE() << "no organisation chart";
        }
        EXPECT_TRUE(messages->shown.isEmpty()) << messages->shown.join(u'\n').toStdString();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (dynamic_cast<diagrams::TreeDiagramWindow*>(window) || dynamic_cast<diagrams::SchedulerBrowser*>(window)
                || dynamic_cast<diagrams::OrganogramWindow*>(window))
                window->close();
        return 0;
    });
}

// The navigation's "Organisation Chart" (the action map's entry) opens the chart that
// Diagrams › "Organisation chart in use" shows, rather than a word that it is not there.
TEST(DemoDiagrams, TheNavigationsOrganisationChartOpensTheChart)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Organogram-Pw")));
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    auto messages = std::make_shared<test::MessageKeeper>();
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        TMenuItem* entry = window && window->Menu() ? findItem(window->Menu()->Items(), "Organisation Chart") : nullptr;
        if (!entry) {
            ADD_FAILURE() << "the main menu has no \"Organisation Chart\"";
            return 0;
        }
        entry->Click();
        auto* chart = test::ShownWindow<diagrams::OrganogramWindow>();
        EXPECT_TRUE(messages->shown.isEmpty()) << messages->shown.join(u'\n').toStdString();
        if (!chart) {
            ADD_FAILURE() << "no organisation chart";
            return 0;
        }
        EXPECT_EQ(chart->Blocks().size(), 3u);
        chart->close();
        return 0;
    });
}

}  // namespace
}  // namespace zentra
