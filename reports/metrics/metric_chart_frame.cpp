/*
 * Shows one metric over a period as bars, with arrow buttons that shift the period and a gauge
 * beside the chart when the data asks for one. A click goes through move(), which either hands the
 * new period to the owner's callback or draws it. draw() sends the request, turns the reply into
 * m_chart and builds from that the chart specification, the labels and the gauge. The subject must
 * be set before draw() has any effect.
 */
#include "reports/metrics/metric_chart_frame.h"

#include "comm/command.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "platform/ui/chart_module.h"
#include "reports/metrics/metric_gauge.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <map>

namespace zentra {

namespace {

QToolButton* periodButton(const QString& name, Qt::ArrowType arrow, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setFixedSize(41, 39);
    return button;
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

}  // namespace

MetricChartFrame::MetricChartFrame(MetricRequest request, QString sessionKey, QWidget* parent)
    : QWidget(parent), m_request(std::move(request)), m_sessionKey(std::move(sessionKey))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* back = periodButton(QStringLiteral("BackBtn"), Qt::LeftArrow, this);
    auto* forward = periodButton(QStringLiteral("ForwardBtn"), Qt::RightArrow, this);
    connect(back, &QToolButton::clicked, this, [this] { move(false); });
    connect(forward, &QToolButton::clicked, this, [this] { move(true); });
    auto* chartArea = new QVBoxLayout;
    m_view = Charts().NewView(this);
    m_message = new QLabel(this);
    m_message->hide();
    chartArea->addWidget(m_message);
    chartArea->addWidget(m_view, 1);
    m_gaugePanel = new QWidget(this);
    // The width is fixed and the chart area has the stretch, so the chart takes this room back
    // whenever the panel is hidden.
    m_gaugePanel->setFixedWidth(315);
    auto* gaugeLayout = new QVBoxLayout(m_gaugePanel);
    m_gauge = new MetricGauge(m_gaugePanel);
    gaugeLayout->addWidget(m_gauge);
    m_gaugePanel->hide();
    layout->addWidget(back, 0, Qt::AlignTop);
    layout->addLayout(chartArea, 1);
    layout->addWidget(forward, 0, Qt::AlignTop);
    layout->addWidget(m_gaugePanel);
}

// With a periodMoved handler set, nothing is drawn or stored here: m_period changes only in
// draw(), so until the handler leads to a draw, another click starts from the same period.
void MetricChartFrame::move(bool forward)
{
    const MetricChartPeriod moved = MovedMetricPeriod(m_period, forward);
    if (periodMoved)
        periodMoved(moved);
    else
        draw(moved);
}

void MetricChartFrame::draw(const MetricChartPeriod& period)
{
    // Without a metric the function returns before touching anything, so the earlier period and
    // chart stay as they were.
    if (m_subject.metric.isEmpty() || m_subject.metric == u"0")
        return;
    m_period = period;
    // The end date is settled first because a missing start date is counted back from it.
    if (!m_period.to.isValid())
        m_period.to = QDate::currentDate();
    if (!m_period.from.isValid())
        m_period.from = m_period.to.addDays(-kMetricPeriodDays);
    // A comparison needs both the relation and the record; with just one of them the plain status
    // chart is drawn.
    const bool compared = !m_subject.relation.isEmpty() && !m_subject.record.isEmpty();
    const CommandReply reply =
        m_request({m_sessionKey, QStringLiteral("GetMetricGraph"), QStringLiteral("synch"), m_subject.metric,
                   MarkedNumberText(daynum::fromDate(m_period.from)), MarkedNumberText(daynum::fromDate(m_period.to)),
                   m_subject.relation, m_subject.record, m_subject.external});
    // A failed request leaves no variables: an empty pane without a gauge.
    const MetricVariables variables =
        reply && GetCommandString(*reply, 2) == u"return_info" ? MetricVariables(*reply) : MetricVariables();
    m_message->hide();
    try {
        m_chart = MetricChartOf(variables, dateText(m_period.from), dateText(m_period.to), compared);
    } catch (const Exception& e) {
        // Emptying m_chart keeps the previous metric's bars from being drawn under the error text,
        // since the code below runs after a failure too.
        m_chart = {};
        m_message->setText(e.message());
        m_message->show();
    }

    ChartSpec chart;
    chart.title = m_chart.title;
    chart.titlePointSize = 16;
    QStringList labels;
    for (const auto& bar : m_chart.bars)
        labels << bar.label;
    if (compared) {
        // The metric's values beside the record's, one pair per month.
        ChartSeries series{ChartSeries::Bar};
        ChartBarSet values{m_chart.title, {}, palette().color(QPalette::Highlight)};
        ChartBarSet comparison{QStringLiteral("Comparison"), {}, Qt::green};
        for (std::size_t i = 0; i < m_chart.bars.size(); ++i) {
            values.values.push_back(m_chart.bars[i].value.value_or(0));
            // The comparison is read by the bar's index, so it must hold at least as many entries
            // as there are bars. A month without a value counts as 0.
            comparison.values.push_back(m_chart.comparison[i].value.value_or(0));
        }
        series.sets = {values, comparison};
        chart.series.push_back(std::move(series));
    } else {
        // One set per status colour, stacked: each month shows one bar in its status's colour.
        ChartSeries series{ChartSeries::StackedBar};
        // Keyed by the plain colour number, so months of equal status colour share one set.
        std::map<QRgb, ChartBarSet> sets;
        for (std::size_t i = 0; i < m_chart.bars.size(); ++i) {
            const auto& bar = m_chart.bars[i];
            ChartBarSet& set = sets[bar.colour.rgb()];
            // A new set starts with a zero for every month, so stacking adds nothing where another
            // colour applies. Green 5, red 3, green 7 become green {5, 0, 7} and red {0, 3, 0}.
            if (set.values.empty())
                set = {QString(), std::vector<double>(m_chart.bars.size(), 0.0), bar.colour, Qt::black};
            set.values[i] = bar.value.value_or(0);
        }
        for (const auto& [rgb, set] : sets)
            series.sets.push_back(set);
        chart.series.push_back(std::move(series));
        // These sets have no names, so a legend would have nothing to say.
        chart.legend = false;
    }
    chart.axes.push_back({.side = Qt::AlignBottom, .categories = labels, .title = m_chart.xAxis});
    chart.axes.push_back({.side = Qt::AlignLeft, .title = m_chart.yAxis});
    Charts().Show(m_view, chart);

    m_gaugePanel->setVisible(m_chart.gauge);
    if (m_chart.gauge)
        m_gauge->setValue(m_chart.gaugePercent, m_chart.gaugeValue, m_chart.gaugeUnit);
}

}  // namespace zentra
