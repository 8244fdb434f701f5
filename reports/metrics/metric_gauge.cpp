/*
 * Draws a percentage as a needle on a coloured dial, with two texts under it. setValue stores the
 * clamped share and the captions and asks for a repaint; paintEvent then works out the dial afresh
 * from the widget's current size.
 */
#include "reports/metrics/metric_gauge.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zentra {

namespace {

// The dial opens downwards: 0 % at 225 degrees (lower left), 100 % at -45 (lower right).
constexpr double kStartDegrees = 225;
constexpr double kSweepDegrees = 270;

// Degrees count anticlockwise from three o'clock, so a rising share lowers the angle: 50 % gives
// 225 - 135 = 90, straight up.
double angleOf(double percent)
{
    return kStartDegrees - kSweepDegrees * percent / 100;
}

}  // namespace

MetricGauge::MetricGauge(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(160, 150);
}

void MetricGauge::setValue(double percent, const QString& valueCaption, const QString& unitCaption)
{
    // The limits keep the needle on the scale; the printed share is limited too, so 130 reads
    // 100.0 %.
    m_percent = std::clamp(percent, 0.0, 100.0);
    m_valueCaption = valueCaption;
    m_unitCaption = unitCaption;
    update();
}

void MetricGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height()) - 20.0;
    const QRectF dial((width() - side) / 2, (height() - side) / 2, side, side);
    const double band = side / 10;
    // A pen paints half its width on either side of the path, so the arc is inset by half a band
    // to keep the sectors inside the dial.
    const QRectF arc = dial.adjusted(band / 2, band / 2, -band / 2, -band / 2);

    const struct {
        double from, to;
        QColor colour;
    } sectors[] = {{0, 33, Qt::red}, {33, 66, Qt::yellow}, {66, 100, Qt::green}};
    for (const auto& s : sectors) {
        painter.setPen(QPen(s.colour, band, Qt::SolidLine, Qt::FlatCap));
        // Qt takes arcs in sixteenths of a degree, and a negative span runs clockwise: the first
        // sector starts at 3600 and spans -1425.
        painter.drawArc(arc, int(angleOf(s.from) * 16), int(-(s.to - s.from) * kSweepDegrees / 100 * 16));
    }
    // Scale marks every 10 % with their numbers ("##0").
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    const QPointF centre = dial.center();
    const double outer = side / 2 - band, inner = outer - band / 2;
    for (int p = 0; p <= 100; p += 10) {
        const double a = qDegreesToRadians(angleOf(p));
        // The sine is negated because y grows downwards on a widget.
        const QPointF direction(std::cos(a), -std::sin(a));
        painter.drawLine(centre + direction * inner, centre + direction * outer);
        const QPointF at = centre + direction * (inner - band * 0.9);
        painter.drawText(QRectF(at.x() - 15, at.y() - 8, 30, 16), Qt::AlignCenter, QString::number(p));
    }
    // The needle.
    const double a = qDegreesToRadians(angleOf(m_percent));
    painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, centre + QPointF(std::cos(a), -std::sin(a)) * (inner - 4));
    painter.setBrush(Qt::black);
    painter.drawEllipse(centre, 5, 5);
    // The share, and the current value with its unit.
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(dial.left(), centre.y() + side * 0.12, side, 20), Qt::AlignCenter,
                     QString::number(m_percent, 'f', 1) + QStringLiteral(" %"));
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRectF(dial.left(), centre.y() + side * 0.24, side, 20), Qt::AlignCenter,
                     m_valueCaption + u' ' + m_unitCaption);
}

}  // namespace zentra
