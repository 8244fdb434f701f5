/*
 * Turns an expert's answer, reached only through a lookup callback, into a DashboardChart value.
 * ReadDashboardChart first settles whether anything is drawn, then takes the texts, the kind and
 * the counts, and tests the counts against the limit before it reads a single point. From there a
 * Gantt answer fills the rows, while the other kinds fill labels and series, so one of the two
 * groups stays empty. Element 0 addresses single values; lists start at element 1.
 */
#include "reports/dashboard/dashboard_chart.h"

namespace zentra::dashboard {

namespace {

// Empty text, a fraction such as "2.5" or a number beyond 64 bits does not parse and counts as 0.
qint64 wholeOf(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

double numberOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

// The comparison is exact, so a flag of "true" or " 1" does not count; an answer with no flag set
// is drawn as vertical bars.
ChartKind kindOf(const AnswerVariable& answer)
{
    const std::pair<const char*, ChartKind> flags[] = {{"gantt_series", ChartKind::Gantt},
                                                       {"line_series", ChartKind::Line},
                                                       {"bar_series", ChartKind::Bar},
                                                       {"hbar_series", ChartKind::HorizontalBar},
                                                       {"pie_series", ChartKind::Pie}};
    for (const auto& [flag, kind] : flags)
        if (answer(QString::fromLatin1(flag), 0) == u"1")
            return kind;
    return ChartKind::Bar;
}

// Only the last row is compared with the new label: the labels A, A, B, A give three rows, A with
// two bars, then B, then A again. A row keeps the colour of its first bar, while each bar has its
// own.
void readGantt(const AnswerVariable& answer, qint64 count, DashboardChart& chart)
{
    for (int i = 1; i <= count; ++i) {
        const QString label = answer(QStringLiteral("descr"), i);
        const QColor color = ColourOfValue(answer(QStringLiteral("color"), i));
        if (chart.gantt.empty() || chart.gantt.back().label != label)
            chart.gantt.push_back(GanttRow{label, color, {}});
        chart.gantt.back().bars.push_back(
            GanttBar{numberOf(answer(QStringLiteral("d1"), i)), numberOf(answer(QStringLiteral("d2"), i)), color});
    }
}

}  // namespace

// Red sits in the lowest byte: "255" is pure red and "16711680" pure blue. Text that is no number
// gives black.
QColor ColourOfValue(const QString& text)
{
    const qint64 value = wholeOf(text);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

DashboardChart ReadDashboardChart(const AnswerVariable& answer, const Translate& translate)
{
    DashboardChart chart;
    // Read before the draw test, so that an answer which draws nothing can still tell the user
    // something.
    chart.message = answer(QStringLiteral("msg"), 0);
    chart.draw = answer(QStringLiteral("draw_type"), 0) == u"CHART";
    if (!chart.draw)
        return chart;
    chart.title = translate(answer(QStringLiteral("title"), 0));
    chart.bottomAxisTitle = translate(answer(QStringLiteral("bottom_axis_title"), 0));
    chart.leftAxisTitle = translate(answer(QStringLiteral("left_axis_title"), 0));
    chart.showLegend = answer(QStringLiteral("show_legend"), 0) != u"0";
    chart.kind = kindOf(answer);

    const qint64 count = std::max<qint64>(wholeOf(answer(QStringLiteral("count"), 0)), 0);
    const qint64 seriesCount = std::max<qint64>(wholeOf(answer(QStringLiteral("y_count"), 0)), 0);
    // A Gantt chart's bars are read once, whatever the number of series says.
    const qint64 points = chart.kind == ChartKind::Gantt ? (seriesCount > 0 ? count : 0) : count * seriesCount;
    // The counts are tested singly as well as by their product: 200,000 points in 0 series
    // multiply to 0, yet a label would be read for each point. Past this test both counts also fit
    // the int the loops run on.
    if (count > kMaxChartPoints || seriesCount > kMaxChartPoints || points > kMaxChartPoints) {
        chart.refusal = QStringLiteral("The chart has %1 series of %2 points; at most %3 points are drawn")
                            .arg(seriesCount)
                            .arg(count)
                            .arg(kMaxChartPoints);
        chart.draw = false;
        return chart;
    }
    if (chart.kind == ChartKind::Gantt) {
        if (seriesCount > 0)
            readGantt(answer, count, chart);
        return chart;
    }
    for (int i = 1; i <= count; ++i)
        chart.labels << answer(QStringLiteral("x"), i);
    for (int s = 1; s <= seriesCount; ++s) {
        ChartSeries series;
        series.name = translate(answer(QStringLiteral("series_name"), s));
        const QString colour = answer(QStringLiteral("color"), s);
        // A blank colour must leave the QColor invalid, which stands for the chart's own colour;
        // converting it would give black.
        if (!colour.trimmed().isEmpty())
            series.color = ColourOfValue(colour);
        const QString name = QStringLiteral("y%1").arg(s);
        series.values.reserve(size_t(count));
        for (int i = 1; i <= count; ++i)
            series.values.push_back(numberOf(answer(name, i)));
        chart.series.push_back(std::move(series));
    }
    return chart;
}

}  // namespace zentra::dashboard
