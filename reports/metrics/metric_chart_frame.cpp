#include "reports/metrics/metric_chart_frame.h"

#include "comm/command.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "reports/metrics/metric_gauge.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QStackedBarSeries>
#include <QToolButton>
#include <QValueAxis>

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
    m_view = new QChartView(this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_message = new QLabel(this);
    m_message->hide();
    chartArea->addWidget(m_message);
    chartArea->addWidget(m_view, 1);
    m_gaugePanel = new QWidget(this);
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
    if (m_subject.metric.isEmpty() || m_subject.metric == u"0")
        return;
    m_period = period;
    if (!m_period.to.isValid())
        m_period.to = QDate::currentDate();
    if (!m_period.from.isValid())
        m_period.from = m_period.to.addDays(-kMetricPeriodDays);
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
        m_chart = {};
        m_message->setText(e.message());
        m_message->show();
    }

    auto* chart = new QChart;
    chart->setTitle(m_chart.title);
    QFont titleFont = chart->titleFont();
    titleFont.setPointSize(16);
    chart->setTitleFont(titleFont);
    QStringList labels;
    for (const auto& bar : m_chart.bars)
        labels << bar.label;
    if (compared) {
        // The metric's values beside the record's, one pair per month.
        auto* series = new QBarSeries;
        auto* values = new QBarSet(m_chart.title);
        auto* comparison = new QBarSet(QStringLiteral("Comparison"));
        values->setColor(palette().color(QPalette::Highlight));
        comparison->setColor(Qt::green);
        for (std::size_t i = 0; i < m_chart.bars.size(); ++i) {
            *values << m_chart.bars[i].value.value_or(0);
            *comparison << m_chart.comparison[i].value.value_or(0);
        }
        series->append(values);
        series->append(comparison);
        chart->addSeries(series);
    } else {
        // One set per status colour, stacked: each month shows one bar in its status's colour.
        auto* series = new QStackedBarSeries;
        std::map<QRgb, QBarSet*> sets;
        for (std::size_t i = 0; i < m_chart.bars.size(); ++i) {
            const auto& bar = m_chart.bars[i];
            QBarSet*& set = sets[bar.colour.rgb()];
            if (!set) {
                set = new QBarSet(QString());
                set->setColor(bar.colour);
                set->setBorderColor(Qt::black);
                for (std::size_t j = 0; j < m_chart.bars.size(); ++j)
                    *set << 0;
            }
            set->replace(qsizetype(i), bar.value.value_or(0));
        }
        for (const auto& [rgb, set] : sets)
            series->append(set);
        chart->addSeries(series);
        chart->legend()->hide();
    }
    auto* xAxis = new QBarCategoryAxis;
    xAxis->append(labels);
    xAxis->setTitleText(m_chart.xAxis);
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText(m_chart.yAxis);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }
    QChart* previous = m_view->chart();
    m_view->setChart(chart);
    delete previous;

    m_gaugePanel->setVisible(m_chart.gauge);
    if (m_chart.gauge)
        m_gauge->setValue(m_chart.gaugePercent, m_chart.gaugeValue, m_chart.gaugeUnit);
}

}  // namespace zentra
