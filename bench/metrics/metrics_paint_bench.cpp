// The window "Metrics" opened on 200 metrics and painted once (its rows, progress bars and
// status lights), against a bare QTreeWidget filled with the same 200 rows' texts and
// painted once, in the same run, offscreen. The figure is the window's time over the bare
// tree's. Both lists are checked to hold the 200 rows before anything is timed.

#include "bench/support/ratio_reporter.h"
#include "core/context/zthread.h"
#include "reports/metrics/metric_dashboard.h"
#include "reports/metrics/metric_reply.h"
#include "reports/metrics/metric_view_data.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace zentra {
namespace {

// Builds one canned server answer and shows it twice: through the callback given to
// OpenMetricsWindow, and through MetricDashboardRows into a plain tree, so both sides start from
// the same data. Each timed iteration builds its widget, grabs it into a pixmap and destroys it,
// with no event loop running. main builds one of each first, which also creates the shared answer
// outside the timed loops, and passes the result of the row check on with the names of the two
// benchmarks.
constexpr int kMetrics = 200;

// The server's answer listing 200 metrics, every fourth without a target.
CommandReply metricList()
{
    MetricReply reply(QStringLiteral("GetMetricData"));
    reply.add(QStringLiteral("count"), 0, QString::number(kMetrics));
    reply.add(QStringLiteral("caption"), 0, QStringLiteral("Metrics"));
    for (int k = 1; k <= kMetrics; ++k) {
        // Metrics 4, 8, 12 and so on get SET_TARGET 0 and CURR_TARGET_PC 0, yet still carry a
        // CURR_TARGET_VAL: 80 for metric 4.
        const bool target = k % 4 != 0;
        reply.add(QStringLiteral("OV_METRIC"), k, QString::number(k));
        reply.add(QStringLiteral("TITLE"), k, QStringLiteral("Metric number %1").arg(k));
        reply.add(QStringLiteral("COMM"), k, QStringLiteral("What metric %1 counts, in a sentence or two").arg(k));
        reply.add(QStringLiteral("DECIMALS"), k, QStringLiteral("2"));
        reply.add(QStringLiteral("CURR_VAL"), k, QString::number(k * 12.5));
        reply.add(QStringLiteral("UNITMEAS"), k, QStringLiteral("EUR"));
        reply.add(QStringLiteral("CURR_TARGET_VAL"), k, QString::number(k * 20));
        reply.add(QStringLiteral("SET_TARGET"), k, target ? QStringLiteral("1") : QStringLiteral("0"));
        // The value is 12.5 times k and the target 20 times k, so the share is 62.5 percent
        // whatever k is: metric 2 has 25 of 40.
        reply.add(QStringLiteral("CURR_TARGET_PC"), k, target ? QString::number(62.5) : QStringLiteral("0"));
        // Cycles through 1 to 3: metric 1 gets 2, metric 2 gets 3, metric 3 gets 1.
        reply.add(QStringLiteral("CURR_STATUS"), k, QString::number(1 + k % 3));
    }
    return reply.finish();
}

const CommandReply& answer()
{
    static const CommandReply reply = metricList();
    return reply;
}

TZThread& session()
{
    static TZThread s;
    return s;
}

std::unique_ptr<QWidget> metricsWindow()
{
    std::unique_ptr<QWidget> window(
        OpenMetricsWindow([](const QStringList&) { return answer(); }, session(), {QStringLiteral("ALL_MODE")}));
    // The unique_ptr owns the window; with the attribute on, Qt would delete it on close and the
    // pointer would delete it again.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

std::unique_ptr<QTreeWidget> bareTree()
{
    auto tree = std::make_unique<QTreeWidget>();
    tree->setColumnCount(7);
    for (const MetricRowView& row : MetricDashboardRows(MetricVariables(*answer()), MetricDataMode::All, {}))
        new QTreeWidgetItem(tree.get(), row.columns);
    tree->resize(1100, 600);
    tree->show();
    return tree;
}

void MetricsWindowFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        const std::unique_ptr<QWidget> window = metricsWindow();
        benchmark::DoNotOptimize(window->grab());
    }
}
BENCHMARK(MetricsWindowFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BareTreeFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        const std::unique_ptr<QTreeWidget> tree = bareTree();
        benchmark::DoNotOptimize(tree->grab());
    }
}
BENCHMARK(BareTreeFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace zentra

int main(int argc, char** argv)
{
    // The platform plugin is chosen when QApplication is constructed, so the variable has to be
    // set before that; a value from the caller is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    using namespace zentra;
    const std::unique_ptr<QWidget> window = metricsWindow();
    // A list that is not found leaves the pointer null: the row line then prints -1 for the window
    // and comparable is false.
    auto* list = window->findChild<QTreeWidget*>(QStringLiteral("right_list"));
    const std::unique_ptr<QTreeWidget> tree = bareTree();
    const bool comparable = list && list->topLevelItemCount() == kMetrics && tree->topLevelItemCount() == kMetrics;
    std::printf("rows: the window %d, the bare tree %d\n", list ? list->topLevelItemCount() : -1,
                tree->topLevelItemCount());
    return bench::RunAndPrintRatio(argc, argv, "MetricsWindowFirstPaint", "BareTreeFirstPaint",
                                   "metrics_first_paint_vs_bare_tree", comparable);
}
