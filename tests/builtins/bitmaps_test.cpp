// Turning a picture: the bounding box by quadrant, angles of 2 pi and more, the
// background around it; a control's snapshot scaled by a percentage.

#include "builtins/forms/bitmaps.h"
#include "platform/ui/ext_controls.h"

#include <gtest/gtest.h>

#include <numbers>

namespace zentra {
namespace {

QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

TEST(Bitmaps, RotationBoundingBox)
{
    constexpr double pi = std::numbers::pi;
    struct Case {
        double angle;
        int width, height;
    };
    const Case cases[] = {{0, 30, 20}, {pi / 2, 20, 30}, {pi, 30, 20}, {3 * pi / 2, 20, 30}, {2 * pi, 30, 20}};
    for (const Case& c : cases) {
        const QImage out = RotateBitmap(picture(30, 20), QPoint(0, 0), Qt::white, c.angle);
        EXPECT_EQ(out.size(), QSize(c.width, c.height)) << c.angle;
    }
    // 45 degrees: the box of the turned corners.
    EXPECT_EQ(RotateBitmap(picture(30, 20), QPoint(0, 0), Qt::white, pi / 4).size(), QSize(35, 35));
    // 7 radians is 7 - 2 pi.
    EXPECT_EQ(RotateBitmap(picture(30, 20), QPoint(0, 0), Qt::white, 7),
              RotateBitmap(picture(30, 20), QPoint(0, 0), Qt::white, 7 - 2 * pi));
}

TEST(Bitmaps, RotationKeepsThePictureAndFillsTheRest)
{
    const QImage same = RotateBitmap(picture(10, 6), QPoint(0, 0), Qt::white, 0);
    EXPECT_EQ(same.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(same.pixelColor(9, 5), QColor(Qt::red));
    const QImage turned = RotateBitmap(picture(10, 6), QPoint(0, 0), Qt::white, std::numbers::pi / 4);
    EXPECT_EQ(turned.pixelColor(0, 0), QColor(Qt::white));  // a corner left over
    EXPECT_EQ(turned.pixelColor(turned.width() / 2, turned.height() / 2), QColor(Qt::red));
}

TEST(Bitmaps, CaptureScaledByPercentage)
{
    TPanel panel(nullptr);
    panel.SetBounds(0, 0, 200, 101);
    EXPECT_EQ(CaptureControlBitmap(panel, 100).size(), QSize(200, 101));
    EXPECT_EQ(CaptureControlBitmap(panel, 50).size(), QSize(100, 50));
}

}  // namespace
}  // namespace zentra
