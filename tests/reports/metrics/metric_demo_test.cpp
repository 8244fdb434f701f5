// The demo's metrics in the running program (offscreen, logged in without dialogs): the
// main window's item "Metrics" opens the window "Metrics" with the administrator's
// two metrics, a row opened from the keyboard shows the chart of its months with the
// target gauge, and the chart's buttons move its period by 372 days. The window's picture
// is kept in the test output folder. The production optimiser's Dashboard button opens the
// summary the demo's expert draws: a row per active metric, each opening its months' bars
// below it or in a window of its own, and a row of their count that opens nothing.

#include "application/appl.h"
#include "planning/view/optimiser_window.h"
#include "platform/ui/application.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "reports/dashboard/chart_control.h"
#include "reports/dashboard/chart_window.h"
#include "reports/metrics/metric_dashboard.h"
#include "reports/metrics/metric_gauge.h"
#include "reports/metrics/metric_summary.h"
#include "shell/main_form.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"
#include "tests/support/screen_input.h"
#include "tests/support/shown_window.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

QWidget* metricsWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == u"MetricsWindow" && widget->isVisible())
            return widget;
    return nullptr;
}

TEST(DemoMetrics, TheMenuOpensTheMetricsWhoseRowsOpenIntoCharts)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Metrics-Pw")));
    auto messages = std::make_shared<test::MessageKeeper>();
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        EXPECT_TRUE(test::ClickMainWindowItem(appl, QStringLiteral("Metrics")));
        QWidget* window = metricsWindow();
        if (!window) {
            ADD_FAILURE() << "no Metrics window; " << messages->shown.join(u'\n').toStdString();
            return 0;
        }
        auto* list = window->findChild<QTreeWidget*>(QStringLiteral("right_list"));
        auto* dashboard = list ? dynamic_cast<MetricDashboard*>(list->parentWidget()) : nullptr;
        if (!dashboard || list->topLevelItemCount() != 2) {
            ADD_FAILURE() << "the administrator's two metrics are not listed";
            delete window;
            return 0;
        }
        // By level, the higher first.
        EXPECT_EQ(list->topLevelItem(0)->text(0), "Orders per month");
        EXPECT_EQ(list->topLevelItem(1)->text(0), "Order value");

        test::screen::Click(list->viewport(), list->visualItemRect(list->topLevelItem(1)).center());
        test::screen::Key(list, Qt::Key_Right);
        MetricChartFrame* chart = dashboard->chartOf(1);
        if (!chart) {
            ADD_FAILURE() << "the row opened no chart";
            delete window;
            return 0;
        }
        // The demo's values of January and February lie in the 372 days up to today only
        // while today is before February 2027: the period is moved back to them otherwise.
        while (chart->period().from > QDate(2026, 1, 31))
            QTest::mouseClick(chart->findChild<QToolButton*>(QStringLiteral("BackBtn")), Qt::LeftButton);
        const MetricChartPeriod shown = chart->period();
        EXPECT_EQ(shown.from.daysTo(shown.to), 372);
        EXPECT_GE(chart->chart().bars.size(), 1u);
        EXPECT_TRUE(chart->chart().gauge);
        EXPECT_NEAR(chart->gauge()->percent(), 83.2, 1e-9);
        window->resize(1166, 625);
        QTest::qWait(50);
        window->grab().save(QDir(test::outputFolder()).filePath("demo_metrics.png"));

        QTest::mouseClick(chart->findChild<QToolButton*>(QStringLiteral("ForwardBtn")), Qt::LeftButton);
        EXPECT_EQ(chart->period().from, shown.to);
        delete window;
        return 0;
    });
}

TDashboardChartWindow* chartWindow()
{
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (auto* form = dynamic_cast<TDashboardChartWindow*>(Screen()->Forms(i)); form && form->Visible())
            return form;
    return nullptr;
}

TEST(DemoMetrics, TheOptimisersDashboardButtonShowsTheExpertsSummary)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Summary-Pw")));
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    auto messages = std::make_shared<test::MessageKeeper>();
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        auto* main = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        TMenuItem* erp = main && main->Menu() ? main->Menu()->Items()->Find(QStringLiteral("ERP")) : nullptr;
        TMenuItem* entry = erp ? erp->Find(QStringLiteral("Optimizing Algorithm")) : nullptr;
        if (!entry) {
            ADD_FAILURE() << "no Optimizing Algorithm in the ERP menu";
            return 0;
        }
        entry->Click();
        planning::OptimiserWindow* optimiser = test::ShownWindow<planning::OptimiserWindow>();
        if (!optimiser) {
            ADD_FAILURE() << "no optimiser window; " << messages->shown.join(u'\n').toStdString();
            return 0;
        }
        QTest::mouseClick(optimiser->findChild<QPushButton*>(QStringLiteral("AdvGlowButton1")), Qt::LeftButton);
        QWidget* window = metricsWindow();
        auto* list = window ? window->findChild<QTreeWidget*>(QStringLiteral("right_list")) : nullptr;
        if (!list) {
            ADD_FAILURE() << "no Metrics window; " << messages->shown.join(u'\n').toStdString();
            optimiser->close();
            return 0;
        }
        // The demo's plan is for the process 901, which the expert names in the caption.
        EXPECT_EQ(window->windowTitle(), "Metrics of the plan 901");
        EXPECT_EQ(list->headerItem()->text(0), "Title");
        EXPECT_EQ(list->headerItem()->text(1), "Value");
        EXPECT_EQ(list->headerItem()->text(2), "Units");
        if (list->topLevelItemCount() != 3) {
            ADD_FAILURE() << "not the demo's two metrics and their count; "
                          << messages->shown.join(u'\n').toStdString();
            optimiser->close();
            return 0;
        }
        EXPECT_EQ(list->topLevelItem(0)->text(0), "Orders per month");
        EXPECT_EQ(list->topLevelItem(0)->text(1).toDouble(), 2.0);
        EXPECT_EQ(list->topLevelItem(0)->text(2), "orders");
        EXPECT_EQ(list->topLevelItem(1)->text(0), "Order value");
        EXPECT_EQ(list->topLevelItem(1)->text(1).toDouble(), 416.0);
        EXPECT_EQ(list->topLevelItem(1)->text(2), "EUR");
        EXPECT_EQ(list->topLevelItem(2)->text(0), "Active metrics");
        EXPECT_EQ(list->topLevelItem(2)->text(1).toInt(), 2);
        // The title takes six tenths of the list, the value three.
        window->resize(1166, 625);
        QTest::qWait(50);
        const int width = list->viewport()->width();
        EXPECT_NEAR(list->columnWidth(0), width * 0.6, 1.0);
        EXPECT_NEAR(list->columnWidth(1), width * 0.3, 1.0);
        window->grab().save(QDir(test::outputFolder()).filePath("demo_metrics_summary.png"));

        const auto openByMouse = [&](int row) {
            const QRect node = list->visualItemRect(list->topLevelItem(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(list->indentation() / 2, node.center().y()));
            EXPECT_TRUE(list->topLevelItem(row)->isExpanded()) << row;
        };
        const auto isTwelveMonths = [](const dashboard::DashboardChart& drawn, double february) {
            return drawn.series.size() == 1 && drawn.series[0].values.size() == 12
                   && drawn.series[0].values[1] == february;
        };
        auto* summary = dynamic_cast<MetricSummaryDashboard*>(list->parentWidget());
        if (!summary) {
            ADD_FAILURE() << "the list is not a summary's";
            delete window;
            optimiser->close();
            return 0;
        }

        // The first metric's months open below its row, as high as the expert says.
        openByMouse(0);
        TDashboardChart* below = summary->chartOf(0);
        if (!below) {
            ADD_FAILURE() << "the first row opened no chart; " << messages->shown.join(u'\n').toStdString();
        } else {
            EXPECT_EQ(below->Chart().title, "Orders per month");
            EXPECT_TRUE(isTwelveMonths(below->Chart(), 2.0)) << "February's two orders";
            EXPECT_EQ(list->visualItemRect(list->topLevelItem(0)->child(0)).height(), 300);
            QTest::qWait(50);
            window->grab().save(QDir(test::outputFolder()).filePath("demo_metrics_summary_open.png"));
        }
        EXPECT_EQ(chartWindow(), nullptr);

        // The second's open in a window of its own, leaving its detail row empty.
        openByMouse(1);
        EXPECT_TRUE(list->topLevelItem(1)->child(0)->isHidden());
        TDashboardChartWindow* chart = chartWindow();
        if (!chart) {
            ADD_FAILURE() << "the second row opened no chart window; " << messages->shown.join(u'\n').toStdString();
        } else {
            EXPECT_EQ(chart->Chart()->Chart().title, "Order value");
            EXPECT_TRUE(isTwelveMonths(chart->Chart()->Chart(), 416.0)) << "February's value";
            chart->Close();
        }
        EXPECT_TRUE(messages->shown.isEmpty()) << messages->shown.join(u'\n').toStdString();

        // The count's row has no chart: opening it says so, and no chart window opens.
        const QRect countRow = list->visualItemRect(list->topLevelItem(2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(list->indentation() / 2, countRow.center().y()));
        EXPECT_EQ(messages->shown, QStringList{"A_USERS_MESSAGE:There is no expanded view!"});
        EXPECT_EQ(chartWindow(), nullptr);
        EXPECT_TRUE(list->topLevelItem(2)->child(0)->isHidden());
        delete window;
        optimiser->close();
        return 0;
    });
}

}  // namespace
}  // namespace zentra
