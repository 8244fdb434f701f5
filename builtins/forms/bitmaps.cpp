/*
 * Works on QImage values: renders a control, scales or draws a picture, and turns one pixel by
 * pixel. Turning runs forward from each source pixel to its target, so the size and offset of the
 * result are first worked out from the turned corners. Both steps use the same rotation and
 * rounding helpers.
 */
#include "builtins/forms/bitmaps.h"

#include "platform/ui/control.h"
#include "script/builtin_args.h"
#include "script/script_error.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace zentra {

namespace {

int roundedCoordinate(double value)
{
    const double r = RoundHalfEven(value);
    // Written as a negated range test so that NaN, which fails every comparison, raises too.
    if (!(r >= INT32_MIN && r <= INT32_MAX))
        throw ERangeError();
    return int(r);
}

// With y growing downwards, a positive angle turns clockwise on the page.
QPoint rotate(QPoint p, double c, double s)
{
    return {roundedCoordinate(p.x() * c - p.y() * s), roundedCoordinate(p.x() * s + p.y() * c)};
}

}  // namespace

QImage CaptureControlBitmap(TControl& control, int percentage)
{
    QImage picture = control.RenderImage();
    if (percentage == 100 || picture.isNull())
        return picture;
    // The product comes before the division: 33 percent of 50 pixels is 1650 / 100 = 16. One
    // percent of 50 gives 0, and the picture then stays unscaled.
    const int width = percentage * picture.width() / 100, height = percentage * picture.height() / 100;
    if (width <= 0 || height <= 0)
        return picture;
    QImage scaled = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.isNull() ? picture : scaled;
}

void PrintBitmapAt(QPainter& page, const QImage& picture)
{
    page.drawImage(QPoint(5, 30), picture);
}

QImage RotateBitmap(const QImage& picture, QPoint centre, QColor background, double angle)
{
    constexpr double pi = std::numbers::pi;
    while (angle >= 2 * pi)
        angle -= 2 * pi;
    const int w = picture.width(), h = picture.height();
    // For each quarter turn, a, b, c and d are the corners that end up topmost, bottommost,
    // leftmost and rightmost.
    QPoint a, b, c, d;
    if (angle <= pi / 2) {
        a = {0, 0}, b = {w, h}, c = {0, h}, d = {w, 0};
    } else if (angle <= pi) {
        a = {0, h}, b = {w, 0}, c = {w, h}, d = {0, 0};
    } else if (angle <= 3 * pi / 2) {
        a = {w, h}, b = {0, 0}, c = {w, 0}, d = {0, h};
    } else {
        a = {w, 0}, b = {0, h}, c = {0, 0}, d = {w, h};
    }
    const double cosine = std::cos(angle), sine = std::sin(angle);
    int top = rotate(a - centre, cosine, sine).y();
    int left = rotate(c - centre, cosine, sine).x();
    // Distances on both sides of the centre add up. A 40 x 20 picture turned by pi/2 about (20,
    // 10) has top -20 and bottom 20, left -10 and right 10, so the result is 20 wide and 40 high.
    const int newHeight = std::abs(rotate(b - centre, cosine, sine).y()) + std::abs(top);
    const int newWidth = std::abs(rotate(d - centre, cosine, sine).x()) + std::abs(left);
    top += centre.y();
    left += centre.x();
    QImage out(std::max(newWidth, 1), std::max(newHeight, 1), QImage::Format_ARGB32);
    out.fill(background);
    // Turned pixels leave gaps; each also fills one neighbour: below for angles under
    // pi/2 or between pi and 3 pi/2, to the right otherwise.
    const bool below = angle < pi / 2 || (angle > pi && angle < 3 * pi / 2);
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    const auto put = [&out](int x, int y, QRgb colour) {
        // The extra neighbour can step past the right or bottom edge, and setPixel needs a
        // position inside the picture.
        if (x >= 0 && y >= 0 && x < out.width() && y < out.height())
            out.setPixel(x, y, colour);
    };
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const QPoint p = rotate(QPoint(i, j) - centre, cosine, sine);
            const int x = p.x() + centre.x() - left, y = p.y() + centre.y() - top;
            const QRgb colour = source.pixel(i, j);
            put(x, y, colour);
            put(below ? x : x + 1, below ? y + 1 : y, colour);
        }
    return out;
}

}  // namespace zentra
