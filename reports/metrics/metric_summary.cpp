/*
 * Shows an expert's answer as a three-column list whose rows open into charts. Configure asks the
 * expert, ReadMetricSummary turns the answer's variables into rows, and fill keeps them in
 * m_summary and builds one list item for each. An opened item finds its row there by its index, so
 * the list and m_summary must stay in the same order. A chart is made only when its row is first
 * opened.
 */
#include "reports/metrics/metric_summary.h"

#include "agents/agent.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/ui/window_placement.h"
#include "reports/dashboard/chart_control.h"
#include "reports/metrics/metric_dashboard.h"
#include "script/engine.h"
#include "workflow/expert_answers.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>

namespace zentra {

namespace {

constexpr int kSentValues = 8;

// A row's dashboard chart below it: the chart control draws into an image of the widget's
// size, so the list's cell holds it like any widget.
class SummaryChart : public QWidget {
public:
    SummaryChart() : m_chart(nullptr) {}
    TDashboardChart& chart() { return m_chart; }

protected:
    // The bounds are set at each paint, so the image follows the cell when the columns or the row
    // change size.
    void paintEvent(QPaintEvent*) override
    {
        m_chart.SetBounds(0, 0, width(), height());
        QPainter(this).drawImage(0, 0, m_chart.RenderImage());
    }

private:
    TDashboardChart m_chart;
};

}  // namespace

// Fewer than eight values are sent as they are; ten give nine texts with the leading one.
QStringList MetricSummaryQuestion(const QStringList& values)
{
    return QStringList{QStringLiteral("SUMMARY")} + values.mid(0, kSentValues);
}

MetricSummary ReadMetricSummary(const std::function<QString(const QString&, int)>& variable, const QString& expert)
{
    MetricSummary summary;
    summary.caption = variable(QStringLiteral("window_caption"), 0);
    // Text that is no number reads as 0 and a negative count is raised to 0, so the loop does not
    // run. Rows are elements 1 to count, while the caption and the count sit at element 0.
    const int count = std::max(0, variable(QStringLiteral("lab_count"), 0).trimmed().toInt());
    for (int k = 1; k <= count; ++k) {
        MetricSummaryRow row;
        row.caption = variable(QStringLiteral("lab_caption"), k);
        row.value = variable(QStringLiteral("val_caption"), k);
        row.unit = variable(QStringLiteral("val_unit"), k);
        row.chart.expert = expert;
        row.chart.agentFunction = variable(QStringLiteral("agent_function"), k);
        // The number is part of the name and the row is the element: row 2 reads
        // agent_function_param1 to agent_function_param3 at element 2.
        for (int p = 1; p <= 3; ++p)
            row.chart.parameters << variable(QStringLiteral("agent_function_param%1").arg(p), k);
        row.chart.expandCollapse = variable(QStringLiteral("expand_collapse"), k);
        row.chart.expandToWindow = variable(QStringLiteral("expand_to_window"), k);
        row.chart.expandHeight = variable(QStringLiteral("expand_height"), k);
        summary.rows.push_back(std::move(row));
    }
    return summary;
}

MetricSummaryDashboard::MetricSummaryDashboard(ScriptEngine& engine, TZThread& session, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_session(session)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("right_list"));
    m_list->setColumnCount(3);
    m_list->setRootIsDecorated(true);
    m_list->setUniformRowHeights(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->header()->setDefaultAlignment(Qt::AlignCenter);
    m_list->header()->setStretchLastSection(false);
    layout->addWidget(m_list);
    // The shares follow the list's own width, known only once the layout has sized it.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { open(item); });
    connect(m_list, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) {
        // An opening may have hidden the detail row; showing it again lets the row be opened
        // another time.
        if (item->child(0))
            item->child(0)->setHidden(false);
    });
}

void MetricSummaryDashboard::Configure(const QString& expert, const QStringList& values)
{
    TAgent answer(m_engine);
    AskServerExpert(m_session, expert, MetricSummaryQuestion(values), answer);
    fill(ReadMetricSummary([&answer](const QString& name, int element) { return answer.GetVar(name, element); },
                           expert));
}

void MetricSummaryDashboard::fill(const MetricSummary& summary)
{
    m_summary = summary;
    // Clearing also removes the charts set into the cells, so a pointer from chartOf must not be
    // kept across a new Configure.
    m_list->clear();
    m_list->setHeaderLabels({TranslateText(&m_session, QStringLiteral("Title")),
                             TranslateText(&m_session, QStringLiteral("Value")),
                             TranslateText(&m_session, QStringLiteral("Units"))});
    // This renames the top-level window around the list, whichever that is.
    if (!m_summary.caption.isEmpty() && window())
        window()->setWindowTitle(m_summary.caption);
    for (const MetricSummaryRow& row : m_summary.rows) {
        auto* item = new QTreeWidgetItem(m_list, {row.caption, row.value, row.unit});
        item->setSizeHint(0, QSize(0, kMetricRowHeight));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignCenter);
        // The detail row holds the chart drawn below the row; a row with none hides it
        // while open (a hidden row would not let the node open at all).
        auto* detail = new QTreeWidgetItem(item);
        detail->setFirstColumnSpanned(true);
    }
    m_list->collapseAll();
    fitColumns();
}

void MetricSummaryDashboard::open(QTreeWidgetItem* item)
{
    const int row = m_list->indexOfTopLevelItem(item);
    if (row < 0 || row >= int(m_summary.rows.size()))
        return;
    const DashboardSettings& settings = m_summary.rows[std::size_t(row)].chart;
    QTreeWidgetItem* detail = item->child(0);
    // Only the text "1" allows opening; the detail is hidden so that no empty row shows under the
    // item.
    if (settings.expandCollapse != u"1") {
        detail->setHidden(true);
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                   TranslateText(&m_session, QStringLiteral("There is no expanded view!")));
        return;
    }
    // The chart is created at the first opening and used again later; the list owns it from
    // setItemWidget on.
    auto* holder = dynamic_cast<SummaryChart*>(m_list->itemWidget(detail, 0));
    if (!holder) {
        holder = new SummaryChart;
        m_list->setItemWidget(detail, 0, holder);
    }
    // Drawn again at each opening: the expert's figures may have moved since.
    ShowDashboardChart(settings, holder->chart(), m_engine, m_session, nullptr);
    // The detail row shows unless the window setting is "1" or the height is "0": window "0" with
    // height "300" shows it, and an empty height does too.
    const bool below = settings.expandToWindow != u"1" && settings.expandHeight.trimmed() != u"0";
    detail->setSizeHint(0, QSize(0, DashboardHeight(settings)));
    detail->setHidden(!below);
    holder->update();
}

// A row out of range, or one not yet opened with a chart, gives null.
TDashboardChart* MetricSummaryDashboard::chartOf(int row) const
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    auto* holder =
        item && item->child(0) ? dynamic_cast<SummaryChart*>(m_list->itemWidget(item->child(0), 0)) : nullptr;
    return holder ? &holder->chart() : nullptr;
}

void MetricSummaryDashboard::fitColumns()
{
    // Title, value and unit share the width six, three and one.
    const int width = m_list->viewport()->width();
    m_list->setColumnWidth(0, width * 6 / 10);
    m_list->setColumnWidth(1, width * 3 / 10);
    // The last column takes what rounding leaves: 1001 pixels split into 600, 300 and 101.
    m_list->setColumnWidth(2, width - width * 6 / 10 - width * 3 / 10);
}

// The resize is only watched; passing on the base result lets the viewport handle it as usual.
bool MetricSummaryDashboard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}

// The window deletes itself when closed, so the returned pointer must not be used after that; the
// engine and the session are held by reference and have to outlive it.
QWidget* OpenMetricSummaryWindow(ScriptEngine& engine, TZThread& session, const QString& expert,
                                 const QStringList& values)
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("MetricsWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Metrics"));
    window->resize(1166, 625);
    auto* layout = new QVBoxLayout(window);
    auto* dashboard = new MetricSummaryDashboard(engine, session, window);
    layout->addWidget(dashboard);
    // Filled before it is shown, so the answer's caption and rows are in place when the window
    // appears.
    dashboard->Configure(expert, values);
    ShowToolWindow(window);
    return window;
}

}  // namespace zentra
