// A chart a script builds draws the parts it made: the title above the plot in its colour,
// the wall behind the plot, the pen round the bars, the legend shown or hidden, the value
// axis over the range given. Checked on the pixels of the drawn chart.

#include "builtins/chart_script_classes.h"
#include "platform/ui/graphics.h"
#include "tests/support/test_support.h"

#include <QImage>

#include <cstdlib>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// How many pixels of `image` inside `area` have `color`, or nearly: text and lines are drawn
// smoothed, so their edges mix with what lies beneath.
int pixelsOf(const QImage& image, TColor color, QRect area = {})
{
    const QColor wanted = ToQColor(color);
    if (area.isNull())
        area = image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            count += std::abs(seen.red() - wanted.red()) < 70 && std::abs(seen.green() - wanted.green()) < 70
                             && std::abs(seen.blue() - wanted.blue()) < 70
                         ? 1
                         : 0;
        }
    return count;
}

class ChartLook : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.SetBounds(0, 0, 400, 300);
        bars = new TBarSeries(&chart);
        for (const auto& [label, value] : {std::pair{"Jan", "10"}, {"Feb", "40"}, {"Mar", "25"}})
            bars->AddPoint(QString::fromLatin1(label), QString::fromLatin1(value));
    }
    QImage draw(const char* name)
    {
        QImage image = chart.RenderImage();
        image.save(test::outputFolder() + "/chart_look_" + name + ".png");
        return image;
    }

    TScriptChart chart{nullptr};
    TBarSeries* bars = nullptr;
};

TEST_F(ChartLook, TitleWallAndPenAreDrawnInTheirColours)
{
    const QImage plain = draw("plain");
    EXPECT_EQ(pixelsOf(plain, clYellow), 0);
    EXPECT_EQ(pixelsOf(plain, clRed), 0);
    EXPECT_EQ(pixelsOf(plain, clFuchsia), 0);

    auto* title = new TChartTitle(&chart);
    title->SetText(QStringLiteral("Sales by month"));
    title->SetColor(clRed);
    auto* wall = new TChartWall(&chart);
    wall->SetColor(clYellow);
    auto* pen = new TChartPen(bars);
    pen->SetColor(clFuchsia);
    const QImage dressed = draw("dressed");
    // The title's letters in the top band; the wall fills much of the plot; the pen
    // outlines the bars.
    EXPECT_GT(pixelsOf(dressed, clRed, QRect(0, 0, 400, 40)), 20);
    EXPECT_GT(pixelsOf(dressed, clYellow), 400 * 300 / 4);
    EXPECT_GT(pixelsOf(dressed, clFuchsia), 50);

    // Hidden parts are not drawn.
    title->SetVisible(false);
    wall->SetVisible(false);
    pen->SetVisible(false);
    const QImage hidden = draw("hidden");
    EXPECT_EQ(pixelsOf(hidden, clRed), 0);
    EXPECT_EQ(pixelsOf(hidden, clYellow), 0);
    EXPECT_EQ(pixelsOf(hidden, clFuchsia), 0);
}

// The legend takes room beside the plot when shown; an axis range the script set makes
// the highest bar short of the top, one it did not set lets the bars fill the plot.
TEST_F(ChartLook, LegendAndAxisRangeChangeThePlot)
{
    auto* wall = new TChartWall(&chart);
    wall->SetColor(clYellow);
    const int fitted = pixelsOf(draw("fitted"), clYellow);

    auto* legend = new TChartLegend(&chart);
    const int withLegend = pixelsOf(draw("legend"), clYellow);
    EXPECT_LT(withLegend, fitted) << "a shown legend took no room from the plot";
    legend->SetVisible(false);
    EXPECT_EQ(pixelsOf(draw("no_legend"), clYellow), fitted);

    // The bars cover part of the wall: with a range of 0 to 400 they cover much less.
    auto* axis = new TChartAxis(&chart);
    const int unsetRange = pixelsOf(draw("axis_unset"), clYellow);
    EXPECT_EQ(unsetRange, fitted) << "an axis without a range changed the plot";
    axis->SetMinimum(0);
    axis->SetMaximum(400);
    EXPECT_GT(pixelsOf(draw("axis_range"), clYellow), unsetRange);
}

}  // namespace
}  // namespace zentra
