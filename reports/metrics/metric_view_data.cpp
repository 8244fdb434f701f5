/*
 * Turns the variables of a metric reply into plain values that a widget can draw. MetricVariables
 * is filled once from the reply's parameters; the dashboard and chart builders then read it by
 * name and index, with index 0 for values of the whole reply and 1 to "count" for its elements.
 * Both builders take their colours from MetricStatusColour, and the period functions work out the
 * dates a chart covers. Nothing is kept between calls.
 */
#include "reports/metrics/metric_view_data.h"

#include "comm/command.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"

#include <algorithm>

namespace zentra {

MetricVariables::MetricVariables(const TCommand& reply)
{
    // Parameter 5 says how many groups a reader takes; each group is "1", name, index, value.
    const int groups = GetCommandString(reply, 5).toInt();
    // The first group takes parameters 6 to 9, the second 10 to 13. The bound on p + 3 stops a
    // group count larger than the reply: with 3 groups announced and a count of 13, the third
    // would need 17 and is not read.
    for (int g = 0, p = 6; g < groups && p + 3 <= reply.count; ++g, p += 4) {
        // Another marker ends the reading instead of skipping one group, so the groups after it
        // are left out too.
        if (GetCommandString(reply, p) != u"1")
            break;
        // A later group with the same name and index replaces the earlier one; an index that is no
        // number becomes 0.
        m_values.insert({GetCommandString(reply, p + 1), GetCommandString(reply, p + 2).toInt()},
                        GetCommandString(reply, p + 3));
    }
}

double MetricVariables::number(const QString& name, int index) const
{
    return MarkedTextToFloat(text(name, index));
}

QString MetricNumberText(double value, int decimals)
{
    // The field is padded on the left and never cut: 12.5 with 2 decimals gives five spaces and
    // "12.50". asprintf writes a point whatever the locale, which is why the separator can be
    // replaced afterwards.
    QString text = QString::asprintf("%10.*f", std::clamp(decimals, 0, 15), value);
    return text.replace(u'.', AppFormatSettings().decimalSeparator);
}

std::optional<QColor> MetricStatusColour(const QString& status)
{
    if (status == u"1")
        return QColor(Qt::green);
    if (status == u"2")
        return QColor(Qt::yellow);
    if (status == u"3")
        return QColor(Qt::red);
    // Callers choose their own fallback: a dashboard row then has no light, a chart bar turns
    // navy.
    return std::nullopt;
}

QStringList MetricDashboardCaptions(MetricDataMode mode)
{
    // The order must match the columns that MetricDashboardRows appends for the same mode.
    if (mode == MetricDataMode::Entity || mode == MetricDataMode::Analytic)
        return {"Title", "L Value", "G Value", "Units", "Target", "Progress", ""};
    return {"Title", "Description", "Value", "Units", "Target", "Progress", ""};
}

std::vector<MetricRowView> MetricDashboardRows(const MetricVariables& reply, MetricDataMode mode,
                                               const QString& recordId,
                                               const std::function<QString(const QString& external)>& titles,
                                               const std::function<double(int row)>& ownValues)
{
    std::vector<MetricRowView> rows;
    const int count = std::max(0, reply.text("count").toInt());
    for (int k = 1; k <= count; ++k) {
        MetricRowView row;
        const int decimals = reply.text("DECIMALS", k).toInt();
        const auto number = [&](const QString& name) { return MetricNumberText(reply.number(name, k), decimals); };
        const QString external = reply.text("EXT_REL_ID", k);
        switch (mode) {
        case MetricDataMode::Analytic:
            // Both functions may be empty, and calling an empty std::function throws, so the id
            // stands in for the title and 0 for the value.
            row.columns << (titles ? titles(external) : external) << number("VAL")
                        << MetricNumberText(ownValues ? ownValues(k) : 0.0, decimals);
            break;
        case MetricDataMode::Entity:
            row.columns << reply.text("TITLE", k) << number("VAL") << number("CURR_VAL");
            break;
        default: row.columns << reply.text("TITLE", k) << reply.text("COMM", k) << number("CURR_VAL"); break;
        }
        row.columns << reply.text("UNITMEAS", k) << number("CURR_TARGET_VAL");
        if (reply.text("SET_TARGET", k) == u"1")
            row.progress = reply.number("CURR_TARGET_PC", k);
        if (reply.number("CURR_TARGET_PC", k) > 0)
            row.status = MetricStatusColour(reply.text("CURR_STATUS", k));
        row.metric = reply.text("OV_METRIC", k);
        row.nested = mode != MetricDataMode::Analytic && !reply.text("EXT_GROUP", k).isEmpty();
        // In the remaining mode a row that does not nest leaves relation and record empty and
        // carries its metric alone.
        if (mode == MetricDataMode::Entity || mode == MetricDataMode::Analytic || row.nested) {
            row.relation = reply.text("OV_METRIC_REL", k);
            row.record = recordId;
        }
        if (mode == MetricDataMode::Analytic)
            row.external = external;
        rows.push_back(row);
    }
    return rows;
}

MetricChartView MetricChartOf(const MetricVariables& reply, const QString& from, const QString& to, bool compared)
{
    MetricChartView chart;
    chart.title = reply.text("title");
    chart.xAxis = QStringLiteral("Time Elapsed (") + from + u'-' + to + u')';
    chart.yAxis = reply.text("UNITMEAS");
    const int count = std::max(0, reply.text("count").toInt());
    // Checked before any bar is built; exactly 1000 values still pass.
    if (count > kMetricChartMaxBars)
        throw Exception(
            QStringLiteral("The chart has %1 values, more than the %2 it draws").arg(count).arg(kMetricChartMaxBars));
    for (int i = 1; i <= count; ++i) {
        MetricChartView::Bar bar;
        bar.label = daynum::toDate(reply.number("x", i)).toString(QStringLiteral("MM"));
        // Without this flag a missing value would read as 0 and look like a real one.
        const bool missing = reply.text("val_is_null", i) == u"1";
        // A bar takes its value's status colour, the light's; a value without a status navy.
        bar.colour = MetricStatusColour(reply.text("vstatus", i)).value_or(QColor(0, 0, 128));
        if (!missing)
            bar.value = reply.number("y1", i);
        chart.bars.push_back(bar);
        // The comparison gets one entry per bar under the same missing flag, so both lists match
        // by position.
        if (compared)
            chart.comparison.push_back(
                {bar.label, missing ? std::nullopt : std::optional<double>(reply.number("y3", i)), QColor(Qt::red)});
    }
    const QString target = reply.text("CURR_TARGET_VAL");
    // A target of 0 gives no share to show: the gauge stays hidden rather than divide by it.
    if (reply.text("SET_TARGET") == u"1" && reply.number("CURR_TARGET_VAL") != 0 && !target.isEmpty()) {
        chart.gauge = true;
        // A share of 130 fills the gauge at 100; the dashboard's progress is not limited this way.
        chart.gaugePercent = std::clamp(reply.number("CURR_TARGET_PC"), 0.0, 100.0);
        QString current = QString::number(reply.number("CURR_VAL"), 'g', 15);
        current.replace(u'.', AppFormatSettings().decimalSeparator);
        chart.gaugeValue = current.left(10).remove(u' ');
        chart.gaugeUnit = reply.text("UNITMEAS");
    }
    return chart;
}

MetricChartPeriod MovedMetricPeriod(const MetricChartPeriod& period, bool forward)
{
    // Neighbouring periods share their edge day, and the result is 372 days long whatever the
    // length of the given one.
    if (forward)
        return {period.to, period.to.addDays(kMetricPeriodDays)};
    return {period.from.addDays(-kMetricPeriodDays), period.from};
}

MetricChartPeriod DefaultMetricPeriod(const QDate& today)
{
    return {today.addDays(-kMetricPeriodDays), today};
}

}  // namespace zentra
