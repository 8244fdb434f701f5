/*
 * Paints the picture of a step's outcome and returns it as an icon. The outcome number picks an
 * entry from a table of pictures, and draw() paints that picture on a transparent square in fixed
 * coordinates. The handset and the clock scale to the box they are given, so the telephone can
 * stand alone or share the square with a clock.
 */
#include "scheduling/view/step_outcome_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace zentra::sched {

namespace {

enum class Picture { None, Phone, PhoneAtTime, Letter, Stop, Thinking };

// The outcomes in their list order; the two calls again share the telephone, the mail and
// the newsletter the letter.
constexpr Picture kPictures[] = {Picture::None,   Picture::Phone, Picture::Phone,    Picture::PhoneAtTime,
                                 Picture::Letter, Picture::Stop,  Picture::Thinking, Picture::Letter};

// The coordinates in draw() are written for this side; changing it alone would crop the pictures
// or leave an empty margin.
constexpr int kSide = 32;  // drawn large, scaled down by the list to its icon size

void drawHandset(QPainter& p, const QRectF& box, const QColor& colour)
{
    QPainterPath path;
    // Points are fractions of the box: for the box (2, 4, 28, 26) the outline starts at x = 2 +
    // 1.4 = 3.4 and y = 4 + 9.1 = 13.1.
    const double w = box.width(), h = box.height(), x = box.x(), y = box.y();
    path.moveTo(x + 0.05 * w, y + 0.35 * h);
    path.cubicTo(x + 0.05 * w, y + 0.05 * h, x + 0.95 * w, y + 0.05 * h, x + 0.95 * w, y + 0.35 * h);
    path.lineTo(x + 0.95 * w, y + 0.5 * h);
    path.lineTo(x + 0.7 * w, y + 0.5 * h);
    path.lineTo(x + 0.66 * w, y + 0.36 * h);
    path.cubicTo(x + 0.55 * w, y + 0.3 * h, x + 0.45 * w, y + 0.3 * h, x + 0.34 * w, y + 0.36 * h);
    path.lineTo(x + 0.3 * w, y + 0.5 * h);
    path.lineTo(x + 0.05 * w, y + 0.5 * h);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
    // The base of the telephone below the handset.
    p.drawRoundedRect(QRectF(x + 0.2 * w, y + 0.6 * h, 0.6 * w, 0.35 * h), 2, 2);
}

void drawClock(QPainter& p, const QRectF& box)
{
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(box);
    const QPointF centre = box.center();
    // Since y grows downwards, subtracting points up: the hands stand at twelve and three o'clock.
    // In a box of 16 they are 5.12 and 4 long.
    p.drawLine(centre, centre - QPointF(0, box.height() * 0.32));
    p.drawLine(centre, centre + QPointF(box.width() * 0.25, 0));
}

void draw(QPainter& p, Picture picture)
{
    const QColor phone(30, 110, 60);
    switch (picture) {
    case Picture::None: break;
    case Picture::Phone: drawHandset(p, QRectF(2, 4, 28, 26), phone); break;
    case Picture::PhoneAtTime:
        drawHandset(p, QRectF(0, 8, 22, 22), phone);
        // The clock is drawn after the handset because the boxes overlap from x 15 to 22 and y 8
        // to 17, where its white face has to cover the telephone.
        drawClock(p, QRectF(15, 1, 16, 16));
        break;
    case Picture::Letter: {
        const QRectF body(2, 7, 28, 19);
        p.setPen(QPen(QColor(40, 70, 140), 2));
        p.setBrush(QColor(235, 240, 255));
        p.drawRect(body);
        // The two lines form the flap and meet 2 below the centre: the body's centre is (16,
        // 16.5), so they end at (16, 18.5).
        p.drawLine(body.topLeft(), QPointF(body.center().x(), body.center().y() + 2));
        p.drawLine(body.topRight(), QPointF(body.center().x(), body.center().y() + 2));
        break;
    }
    case Picture::Stop: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 30, 30));
        p.drawEllipse(QRectF(2, 2, 28, 28));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 13, 18, 6));
        break;
    }
    case Picture::Thinking: {
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        p.setBrush(QColor(255, 250, 210));
        p.drawEllipse(QRectF(5, 2, 25, 19));
        p.drawEllipse(QRectF(6, 21, 6, 5));
        p.drawEllipse(QRectF(2, 27, 4, 4));
        QFont font = p.font();
        font.setBold(true);
        // A size in pixels keeps the question mark fitting its bubble whatever the screen's
        // resolution.
        font.setPixelSize(14);
        p.setFont(font);
        p.setPen(QColor(90, 90, 90));
        p.drawText(QRectF(5, 2, 25, 19), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
}

}  // namespace

QIcon StepOutcomeIcon(int outcome)
{
    if (outcome < 0 || outcome >= int(std::size(kPictures)) || kPictures[outcome] == Picture::None)
        return {};
    QPixmap pixmap(kSide, kSide);
    // A new pixmap's contents are undefined, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, kPictures[outcome]);
    // Painting has to be finished before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace zentra::sched
