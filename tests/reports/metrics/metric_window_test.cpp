// The window "Metrics" on a SQLite application, driven by keys and the mouse offscreen:
// the metric rows with their progress bars and status lights, a row folded open into its
// chart with the gauge, the period moved back by the chart's button, the row folded
// again, and a metric without a target opening a chart without a gauge. The window's
// picture is saved to the test output folder.

#include "tests/agents/workflow_world.h"

#include "agents/agent.h"
#include "platform/base/day_number.h"
#include "reports/metrics/metric_dashboard.h"
#include "reports/metrics/metric_gauge.h"
#include "storage/sql/sql_literal.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

class MetricsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<test::WorkflowWorld>(dir.path(), true);
        world->session->UserKey = QStringLiteral("1");
        run("INSERT INTO OV_METRIC (OV_METRIC, TITLE, COMM, IS_ACTIVE, MLEVEL, DECIMALS, UNITMEAS, CURR_VAL, "
            "CURR_TARGET_VAL, CURR_TARGET_PC, SET_TARGET, CURR_STATUS) VALUES (1, 'Orders per month', "
            "'Orders taken', '1', 1, 0, 'orders', 12, 20, 60, '1', '2')");
        run("INSERT INTO OV_METRIC (OV_METRIC, TITLE, COMM, IS_ACTIVE, MLEVEL, DECIMALS, UNITMEAS, CURR_VAL, "
            "SET_TARGET, CURR_TARGET_VAL) VALUES (2, 'Order value', 'Value of the orders', '1', 2, 2, 'EUR', "
            "1530.5, '0', 0)");
        const QDate today = QDate::currentDate();
        int key = 1;
        for (const auto& [metric, daysAgo, val, status] :
             {std::tuple{1, 70, 9, "3"}, {1, 40, 12, "2"}, {1, 10, 15, "1"}, {1, 400, 30, "1"}, {2, 20, 1530, "0"}})
            run(QStringLiteral("INSERT INTO OV_METRIC_VAL (OV_METRIC_VAL, OV_METRIC, OV_METRIC_REL, DAT, VAL, "
                               "VAL_IS_NULL, VSTATUS) VALUES (%1, %2, 0, CDATE('%3'), %4, '0', '%5')")
                    .arg(key++)
                    .arg(metric)
                    .arg(sql::SqlDateLiteral(world->session->SqlFlavour, daynum::fromDate(today.addDays(-daysAgo))))
                    .arg(val)
                    .arg(QLatin1String(status)));
    }

    void run(const QString& sql) { world->execute(sql); }

    MetricRequest request()
    {
        return [this](const QStringList& arguments) {
            return AgentExecute(*world->application->State<AgentDirectory>().ServerAgent, world->session->SessionKey,
                                arguments.value(1), arguments, nullptr, world->session);
        };
    }

    QTemporaryDir dir;
    std::unique_ptr<test::WorkflowWorld> world;
};

void clickRow(QTreeWidget* list, int row)
{
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    test::screen::Click(list->viewport(), rect.center());
}

TEST_F(MetricsWindow, RowsFoldOpenIntoChartsWhosePeriodTheButtonsMove)
{
    std::unique_ptr<QWidget> window(OpenMetricsWindow(request(), *world->session, {"ALL_MODE"}));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* list = window->findChild<QTreeWidget*>("right_list");
    ASSERT_TRUE(list);
    auto* dashboard = dynamic_cast<MetricDashboard*>(list->parentWidget());
    ASSERT_TRUE(dashboard);
    EXPECT_EQ(window->windowTitle(), "Metrics");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Order value");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "   1530.50");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "Orders per month");
    // The metric with a target has its progress bar and its status light, the other neither.
    auto* progress = dynamic_cast<QProgressBar*>(list->itemWidget(list->topLevelItem(1), 5));
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->value(), 60);
    EXPECT_FALSE(list->topLevelItem(1)->icon(6).isNull());
    EXPECT_FALSE(list->itemWidget(list->topLevelItem(0), 5));
    EXPECT_TRUE(list->topLevelItem(0)->icon(6).isNull());
    EXPECT_FALSE(list->topLevelItem(1)->isExpanded());

    // The second row opened from the keyboard: its chart of the 372 days up to today.
    clickRow(list, 1);
    test::screen::Key(list, Qt::Key_Right);
    ASSERT_TRUE(list->topLevelItem(1)->isExpanded());
    MetricChartFrame* chart = dashboard->chartOf(1);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->period().to, QDate::currentDate());
    EXPECT_EQ(chart->period().from, QDate::currentDate().addDays(-372));
    ASSERT_EQ(chart->chart().bars.size(), 3u);
    EXPECT_EQ(chart->chart().bars[2].value, 15);
    // One colour per status: the month of status "1" is green; the month of status "2"
    // is the colour the row's light shows for the same status.
    EXPECT_EQ(chart->chart().bars[2].colour, QColor(Qt::green));
    const QImage light = list->topLevelItem(1)->icon(6).pixmap(18, 18).toImage();
    EXPECT_EQ(light.pixelColor(9, 9), chart->chart().bars[1].colour);
    QTest::qWait(50);
    EXPECT_TRUE(chart->gauge()->isVisible());
    EXPECT_EQ(chart->gauge()->percent(), 60);
    window->grab().save(QDir(test::outputFolder()).filePath("metrics_window_open_row.png"));

    // Back by 372 days: the value of 400 days ago alone.
    auto* back = chart->findChild<QToolButton*>("BackBtn");
    ASSERT_TRUE(back);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(chart->period().to, QDate::currentDate().addDays(-372));
    ASSERT_EQ(chart->chart().bars.size(), 1u);
    EXPECT_EQ(chart->chart().bars[0].value, 30);
    QTest::mouseClick(chart->findChild<QToolButton*>("ForwardBtn"), Qt::LeftButton);
    EXPECT_EQ(chart->period().to, QDate::currentDate());
    EXPECT_EQ(chart->chart().bars.size(), 3u);

    // Folded again from the keyboard.
    QTest::keyClick(list, Qt::Key_Left);
    EXPECT_FALSE(list->topLevelItem(1)->isExpanded());

    // The metric without a target opens by a click on its fold sign: a chart, no gauge.
    clickRow(list, 0);
    QTest::keyClick(list, Qt::Key_Plus);
    ASSERT_TRUE(list->topLevelItem(0)->isExpanded());
    MetricChartFrame* value = dashboard->chartOf(0);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->chart().bars.size(), 1u);
    QTest::qWait(50);
    EXPECT_FALSE(value->gauge()->isVisible());
    window->grab().save(QDir(test::outputFolder()).filePath("metrics_window_no_target.png"));
}

}  // namespace
}  // namespace zentra
