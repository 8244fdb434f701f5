/*
 * Draws small icons in code and hands them out by picture file name. A static map ties each
 * lower-case base name to a function that paints on a 24 by 24 canvas. StandardNavPicture looks
 * the name up, prepares a transparent pixmap with a navy brush and no pen, and lets the function
 * paint. A drawing that needs lines or other colours sets its own pen or brush, and need not
 * restore them because each call makes a new painter.
 */
#include "controls/element_nav_pictures.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <functional>
#include <map>

namespace zentra {

namespace {

constexpr int kSize = 24;

using Drawing = std::function<void(QPainter&)>;

// `x` is the left edge whichever way the triangle points; it is 7 wide and 12 high, centred on y
// 12. For dbn_first the bar covers x 6 to 8 and the triangle 9 to 16.
void triangle(QPainter& p, bool right, qreal x)
{
    const QPolygonF shape =
        right ? QPolygonF{{x, 6}, {x, 18}, {x + 7, 12}} : QPolygonF{{x + 7, 6}, {x + 7, 18}, {x, 12}};
    p.drawPolygon(shape);
}

void bar(QPainter& p, qreal x)
{
    p.drawRect(QRectF(x, 6, 2, 12));
}

// Keys must be lower case and without extension, since the lookup reduces the file name to that
// form.
const std::map<QString, Drawing>& drawings()
{
    static const std::map<QString, Drawing> all{
        {QStringLiteral("dbn_first"),
         [](QPainter& p) {
             bar(p, 6);
             triangle(p, false, 9);
         }},
        {QStringLiteral("dbn_prior"), [](QPainter& p) { triangle(p, false, 8); }},
        {QStringLiteral("dbn_next"), [](QPainter& p) { triangle(p, true, 9); }},
        {QStringLiteral("dbn_last"),
         [](QPainter& p) {
             triangle(p, true, 8);
             bar(p, 16);
         }},
        {QStringLiteral("fast_forward"),
         [](QPainter& p) {
             triangle(p, true, 5);
             triangle(p, true, 12);
         }},
        {QStringLiteral("dbn_insert"),
         [](QPainter& p) {
             p.drawRect(QRectF(10, 5, 4, 14));
             p.drawRect(QRectF(5, 10, 14, 4));
         }},
        {QStringLiteral("dbn_delete"), [](QPainter& p) { p.drawRect(QRectF(5, 10, 14, 4)); }},
        {QStringLiteral("dbn_edit"),
         [](QPainter& p) {
             // The painter starts without a pen, so a line would leave no mark; this one borrows
             // the brush colour.
             p.setPen(QPen(p.brush().color(), 3, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(6, 18), QPointF(17, 7));
         }},
        {QStringLiteral("bbok"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(0, 128, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPolyline(QPolygonF{{5, 12}, {10, 17}, {19, 6}});
         }},
        {QStringLiteral("bbcancel"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(192, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(6, 6), QPointF(18, 18));
             p.drawLine(QPointF(18, 6), QPointF(6, 18));
         }},
        {QStringLiteral("query"),
         [](QPainter& p) {
             p.drawPolygon(QPolygonF{{4, 5}, {20, 5}, {14, 12}, {14, 19}, {10, 17}, {10, 12}});
         }},
        {QStringLiteral("rt_print"),
         [](QPainter& p) {
             // Order matters here: the grey body covers the foot of the upper sheet, and the lower
             // sheet is then painted over the body.
             p.setBrush(Qt::white);
             p.drawRect(QRectF(7, 4, 10, 7));
             p.setBrush(QColor(96, 96, 96));
             p.drawRect(QRectF(4, 10, 16, 8));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(7, 15, 10, 5));
         }},
        {QStringLiteral("smexcel"),
         [](QPainter& p) {
             p.setBrush(QColor(33, 115, 70));
             p.drawRect(QRectF(4, 4, 16, 16));
             // Set after the square is drawn, so the square gets no white outline.
             p.setPen(QPen(Qt::white, 2));
             p.drawLine(QPointF(8, 8), QPointF(16, 16));
             p.drawLine(QPointF(16, 8), QPointF(8, 16));
         }},
        {QStringLiteral("star"),
         [](QPainter& p) {
             p.setBrush(QColor(230, 180, 0));
             p.drawPolygon(QPolygonF{{12, 3},
                                     {14.5, 9.5},
                                     {21, 9.5},
                                     {16, 13.5},
                                     {18, 20},
                                     {12, 16},
                                     {6, 20},
                                     {8, 13.5},
                                     {3, 9.5},
                                     {9.5, 9.5}});
         }},
    };
    return all;
}

}  // namespace

QIcon StandardNavPicture(const QString& fileName)
{
    // A QPixmap needs a QGuiApplication; a console application, or none at all, gets a null icon.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    // "DBN_FIRST.BMP" is looked up as "dbn_first".
    const auto it = drawings().find(QFileInfo(fileName).completeBaseName().toLower());
    if (it == drawings().end())
        return {};
    QPixmap picture(kSize, kSize);
    // A new pixmap has undefined content, so it must be cleared before painting.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 128));
    it->second(painter);
    painter.end();
    return QIcon(picture);
}

}  // namespace zentra
