/*
 * Paints a dial or a lamp from the number in the control's text. Paint fills the background and
 * hands the painter to one of three drawing functions according to the kind; the meter and the
 * compass take their needle from NeedleAngle, while the LED looks at Value directly. Angles are in
 * degrees counter-clockwise from three o'clock, and onCircle turns them into points. The meter's
 * scale from 150 to 30 degrees is written in both paintMeter and NeedleAngle, so the two must
 * change together.
 */
#include "forms/shape_instrument.h"

#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace zentra {

namespace {

// The sine is subtracted because y grows downwards on the screen: with centre (100, 100) and
// radius 50, 90 degrees gives (100, 50), straight up.
QPointF onCircle(QPointF centre, double radius, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return {centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)};
}

void paintNeedle(QPainter& p, QPointF centre, double length, double degrees, const QColor& colour)
{
    // The width grows with the needle but stays at least 2: a length of 90 gives 3, a length of 30
    // gives 2.
    p.setPen(QPen(colour, std::max(2.0, length / 30.0), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, onCircle(centre, length, degrees));
    p.setBrush(colour);
    p.drawEllipse(centre, length / 12.0, length / 12.0);
}

void paintMeter(QPainter& p, const TInstrument1& meter, const QRectF& box)
{
    // The scale's centre sits low so the 120-degree arc fills the box.
    const double radius = std::min(box.width() / 2.0 / std::sin(qDegreesToRadians(60.0)), box.height() * 0.85);
    // A 120-degree arc is 2 * radius * sin(60) wide, which the radius fits to the box unless the
    // height limits it. A box of 200 by 100 allows 115 by width but 85 by height, so the radius is
    // 85 and the centre lies 89 below the top.
    const QPointF centre(box.center().x(), box.top() + radius + 4);
    p.setPen(QPen(Qt::black, 2));
    const QRectF arc(centre.x() - radius * 0.9, centre.y() - radius * 0.9, radius * 1.8, radius * 1.8);
    // drawArc counts in sixteenths of a degree: it starts at 30 degrees, the maximum, and sweeps
    // 120 counter-clockwise to the minimum.
    p.drawArc(arc, 30 * 16, 120 * 16);
    // The last sixth of the scale in red, as meters warn of the top of their range.
    p.setPen(QPen(Qt::red, 4));
    p.drawArc(arc, 30 * 16, 20 * 16);
    p.setPen(QPen(Qt::black, 1));
    const int steps = 10;
    for (int i = 0; i <= steps; ++i) {
        // Tick 0 stands at 150 degrees, tick 5 at 90 and tick 10 at 30; these three are drawn
        // longer.
        const double degrees = 150.0 - 120.0 * i / steps;
        const double inner = i % 5 == 0 ? 0.75 : 0.82;
        p.drawLine(onCircle(centre, radius * inner, degrees), onCircle(centre, radius * 0.9, degrees));
    }
    p.drawText(QRectF(box.left() + 2, box.top() + 2, box.width() / 3, 16), Qt::AlignLeft,
               QString::number(meter.Minimum()));
    p.drawText(QRectF(box.right() - box.width() / 3 - 2, box.top() + 2, box.width() / 3, 16), Qt::AlignRight,
               QString::number(meter.Maximum()));
    p.drawText(QRectF(box.left(), box.bottom() - 18, box.width(), 16), Qt::AlignCenter, meter.Text());
    paintNeedle(p, centre, radius * 0.85, meter.NeedleAngle(), QColor(0x20, 0x20, 0x80));
}

void paintCompass(QPainter& p, const TInstrument1& compass, const QRectF& box)
{
    const double radius = std::min(box.width(), box.height()) / 2.0 - 2;
    const QPointF centre = box.center();
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(0xF4, 0xF0, 0xE0));
    p.drawEllipse(centre, radius, radius);
    const char* points[] = {"N", "E", "S", "W"};
    for (int i = 0; i < 4; ++i) {
        // Steps of 90 degrees clockwise from the top: N at 90, E at 0, S at -90, W at -180. The
        // needle reaches only 0.6 of the radius and so stops short of the letters at 0.78.
        const QPointF at = onCircle(centre, radius * 0.78, 90.0 - 90.0 * i);
        p.drawText(QRectF(at.x() - 8, at.y() - 8, 16, 16), Qt::AlignCenter, QString::fromLatin1(points[i]));
    }
    paintNeedle(p, centre, radius * 0.6, compass.NeedleAngle(), Qt::red);
}

void paintLed(QPainter& p, const TInstrument1& led, const QRectF& box)
{
    const double radius = std::min(box.width(), box.height()) / 2.0 - 2;
    // Any number other than 0 lights it, negative ones too; empty or unreadable text reads 0 and
    // leaves it dark.
    const bool lit = led.Value() != 0;
    QRadialGradient glow(box.center(), radius);
    glow.setColorAt(0, lit ? QColor(0xB0, 0xFF, 0xB0) : QColor(0x40, 0x60, 0x40));
    glow.setColorAt(1, lit ? QColor(0x00, 0xC0, 0x00) : QColor(0x10, 0x30, 0x10));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(glow);
    p.drawEllipse(box.center(), radius, radius);
}

}  // namespace

const TClassInfo* TInstrument1::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TInstrument1, TGraphicControl>("TInstrument1", [](PropBuilder<TInstrument1>& b) {
            b.Int("Minimum", &TInstrument1::Minimum, &TInstrument1::SetMinimum)
                .Int("Maximum", &TInstrument1::Maximum, &TInstrument1::SetMaximum);
        });
    return info;
}

TInstrument1::TInstrument1(TComponent* owner, TInstrumentKind kind) : TGraphicControl(owner), m_kind(kind)
{
    SetColor(clWhite);
}

double TInstrument1::Value() const
{
    return Text().trimmed().toDouble();
}

void TInstrument1::SetMinimum(int value)
{
    m_minimum = value;
    Invalidate();
}

void TInstrument1::SetMaximum(int value)
{
    m_maximum = value;
    Invalidate();
}

double TInstrument1::NeedleAngle() const
{
    // The bearing is neither limited nor wrapped; 450 points the same way as 90, since sine and
    // cosine repeat every 360 degrees.
    if (m_kind == TInstrumentKind::Compass)
        return 90.0 - Value();
    const double span = m_maximum - m_minimum;
    // With a scale of 0 to 100, a value of 25 gives a share of 0.25 and an angle of 120. A maximum
    // not above the minimum would divide by zero or turn the scale round, so the needle then rests
    // at 150.
    const double share = span > 0 ? std::clamp((Value() - m_minimum) / span, 0.0, 1.0) : 0.0;
    return 150.0 - 120.0 * share;
}

void TInstrument1::Paint(TCanvas& canvas)
{
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(Bounds(0, 0, Width(), Height()));
    QPainter& p = *canvas.Painter();
    // The drawing functions change pen, brush and render hints without putting them back; this
    // save and the restore below keep that from the canvas's later drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(canvas.Painter()->font());
    const QRectF box(0, 0, Width(), Height());
    switch (m_kind) {
    case TInstrumentKind::Meter: paintMeter(p, *this, box); break;
    case TInstrumentKind::Compass: paintCompass(p, *this, box); break;
    case TInstrumentKind::Led: paintLed(p, *this, box); break;
    }
    p.restore();
}

}  // namespace zentra
