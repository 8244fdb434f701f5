/*
 * Lays out a Gantt chart and paints it. PaintGantt measures the row labels in the font they are
 * drawn with, gives the widest to LayOutGantt and paints from the geometry it gets back: title,
 * day axis with its grid, then bars and label row by row. LayOutGantt needs no painter.
 * GanttGeometry::X turns days into pixels for grid and bars alike, so the two cannot drift apart.
 */
#include "reports/dashboard/gantt_painter.h"

#include <QDate>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zentra::dashboard {

namespace {

constexpr double kTitleHeight = 40;
constexpr double kDayAxisHeight = 24;
constexpr double kLabelGap = 10;
// Room right of the bars for half of the last day's label.
constexpr double kRightMargin = 32;
constexpr double kLeftMargin = 8;
const QDate kDayZero(1899, 12, 30);

QFont sized(double points, bool bold = false)
{
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Days between two labels of the day axis, so that labels do not run into each other.
int dayStep(double days, double width)
{
    // At 600 pixels there is room for 10 labels: 45 days take a step of 7 (45 / 7 is about 6.4,
    // while 45 / 2 is too many). Spans beyond the list divide evenly: 5000 days give a step of
    // 500.
    const double room = std::max(width / 60.0, 1.0);  // a "dd.MM" label needs about 60 pixels
    for (int step : {1, 2, 7, 14, 30, 61, 91, 182, 365})
        if (days / step <= room)
            return step;
    return int(std::ceil(days / room));
}

}  // namespace

// With days 10 to 20 over 200 pixels starting at 100, day 15 lies at 200. The division needs
// lastDay above firstDay, which LayOutGantt sees to.
double GanttGeometry::X(double day) const
{
    return bars.left() + (day - firstDay) / (lastDay - firstDay) * bars.width();
}

GanttGeometry LayOutGantt(const DashboardChart& chart, const QRectF& area, double labelWidth)
{
    GanttGeometry g;
    const double top = area.top() + (chart.title.isEmpty() ? 0 : kTitleHeight) + kDayAxisHeight;
    // The band keeps at least one pixel each way, even when labels and margins use up the whole
    // area.
    g.bars = QRectF(area.left() + kLeftMargin + labelWidth + kLabelGap, top,
                    std::max(area.width() - kLeftMargin - labelWidth - kLabelGap - kRightMargin, 1.0),
                    std::max(area.bottom() - top - 10, 1.0));
    // The chart starts with the first bar, as the answer orders them, and ends with the
    // latest end.
    bool first = true;
    for (const GanttRow& row : chart.gantt)
        for (const GanttBar& bar : row.bars) {
            if (first)
                g.firstDay = bar.start;
            // The start counts towards the end as well, so a bar whose end lies before its start
            // still has its start within the range.
            g.lastDay = first ? std::max(bar.end, bar.start) : std::max({g.lastDay, bar.end, bar.start});
            first = false;
        }
    // The range is widened to whole days: 10.5 to 12.2 becomes 10 to 13. The extra day below keeps
    // a chart whose only bar runs from 10 to 10 from having a range of zero.
    g.firstDay = std::floor(g.firstDay);
    g.lastDay = std::max(std::ceil(g.lastDay), g.firstDay + 1);
    const double rowHeight = chart.gantt.empty() ? 0 : g.bars.height() / double(chart.gantt.size());
    for (size_t i = 0; i < chart.gantt.size(); ++i)
        g.rows.emplace_back(g.bars.left(), g.bars.top() + double(i) * rowHeight, g.bars.width(), rowHeight);
    return g;
}

void PaintGantt(QPainter& painter, const QRectF& area, const DashboardChart& chart)
{
    painter.save();
    painter.fillRect(area, Qt::white);
    const QFont labelFont = sized(10);
    // Measured for the painter's own device, since text widths in pixels depend on its resolution.
    const QFontMetricsF labels(labelFont, painter.device());
    double labelWidth = 0;
    for (const GanttRow& row : chart.gantt)
        labelWidth = std::max(labelWidth, labels.horizontalAdvance(row.label));
    const GanttGeometry g = LayOutGantt(chart, area, labelWidth);

    if (!chart.title.isEmpty()) {
        painter.setFont(sized(16));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), area.top(), area.width(), kTitleHeight), Qt::AlignCenter, chart.title);
    }
    // The day axis with a grid line at each label.
    painter.setFont(sized(8));
    const int step = dayStep(g.lastDay - g.firstDay, g.bars.width());
    for (double day = g.firstDay; day <= g.lastDay; day += step) {
        const double x = g.X(day);
        painter.setPen(QColor(220, 220, 220));
        painter.drawLine(QPointF(x, g.bars.top()), QPointF(x, g.bars.bottom()));
        painter.setPen(Qt::black);
        // The first day is whole and so is the step, so the conversion cuts nothing off. Day 45000
        // is labelled "15.03".
        const QString text = kDayZero.addDays(qint64(day)).toString(QStringLiteral("dd.MM"));
        painter.drawText(QRectF(x - 30, g.bars.top() - kDayAxisHeight, 60, kDayAxisHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, text);
    }
    painter.setPen(Qt::gray);
    painter.drawRect(g.bars);

    painter.setFont(labelFont);
    for (size_t i = 0; i < chart.gantt.size(); ++i) {
        const GanttRow& row = chart.gantt[i];
        const QRectF& r = g.rows[i];
        // Bars take 60 percent of the row's height, centred: 24 pixels in a row of 40. The lower
        // bound keeps them visible when many rows share little height.
        const double barHeight = std::max(r.height() * 0.6, 1.0);
        for (const GanttBar& bar : row.bars) {
            const QRectF box(g.X(bar.start), r.center().y() - barHeight / 2, g.X(bar.end) - g.X(bar.start), barHeight);
            painter.fillRect(box, bar.color);
            painter.setPen(bar.color.darker(135));
            painter.drawRect(box);
        }
        painter.setPen(row.color);
        painter.drawText(QRectF(area.left(), r.top(), g.bars.left() - area.left() - kLabelGap, r.height()),
                         Qt::AlignRight | Qt::AlignVCenter, row.label);
    }
    painter.restore();
}

}  // namespace zentra::dashboard
