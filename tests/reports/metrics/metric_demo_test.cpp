// The demo's metrics in the running program (offscreen, logged in without dialogs): the
// main window's item "Metrics" opens the window "Metrics" with the administrator's
// two metrics, a row opened from the keyboard shows the chart of its months with the
// target gauge, and the chart's buttons move its period by 372 days. The window's picture
// is kept in the test output folder.

#include "core/appl.h"
#include "reports/metrics/metric_dashboard.h"
#include "reports/metrics/metric_gauge.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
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

        list->setFocus();
        list->setCurrentItem(list->topLevelItem(1));
        QTest::keyClick(list, Qt::Key_Right);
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

}  // namespace
}  // namespace zentra
