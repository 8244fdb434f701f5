// The Gantt chart painted: rows from the top in the answer's order, each bar where its days
// fall, each row's label in the row's colour to the left of the bars.

#include "reports/dashboard/gantt_painter.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zentra::dashboard {
namespace {

// The first x of a row of the picture in that colour, -1 when none.
int firstX(const QImage& image, int y, const QColor& colour, int from = 0, int to = -1)
{
    to = to < 0 ? image.width() : to;
    for (int x = from; x < to; ++x)
        if (image.pixelColor(x, y) == colour)
            return x;
    return -1;
}

// Where a bar in that colour starts on a row of the picture: the first run of at least 12
// pixels of it (no letter of a label is that wide); -1 when none.
int barStart(const QImage& image, int y, const QColor& colour)
{
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
        run = image.pixelColor(x, y) == colour ? run + 1 : 0;
        if (run == 12)
            return x - 11;
    }
    return -1;
}

TEST(GanttPainter, RowsBarsAndLabelsFallWhereTheirDaysAndColoursSay)
{
    DashboardChart chart;
    chart.draw = true;
    chart.kind = ChartKind::Gantt;
    const QColor red(200, 0, 0), green(0, 150, 0), blue(0, 0, 200);
    // Days 46034 to 46044: the first bar starts the chart, the last one ends it.
    chart.gantt = {{"Picking", red, {{46034, 46036, red}}},
                   {"Packing", green, {{46036, 46037, green}}},
                   {"Picking", blue, {{46037, 46044, blue}}}};
    QImage image(600, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    PaintGantt(painter, QRectF(0, 0, 600, 300), chart);
    painter.end();
    image.save(test::outputFolder() + "/dashboard_gantt.png");

    // The bars' band as laid out for labels of any width: the rows' middles are the same.
    const GanttGeometry g = LayOutGantt(chart, QRectF(0, 0, 600, 300), 0);
    ASSERT_EQ(g.rows.size(), 3u);
    std::vector<int> starts;
    for (size_t i = 0; i < 3; ++i) {
        const int y = int(g.rows[i].center().y());
        starts.push_back(barStart(image, y, chart.gantt[i].color));
        ASSERT_GE(starts.back(), 0) << "row " << i << " has no bar";
    }
    // Bars follow their days: the second starts two days after the first, the third three.
    const double day = (starts[2] - starts[0]) / 3.0;
    EXPECT_GT(day, 30);
    EXPECT_NEAR(starts[1] - starts[0], 2 * day, 2);
    // Each label, in its row's colour, stands to the left of the first bar.
    for (size_t i = 0; i < 3; ++i) {
        int labelPixel = -1;
        for (int dy = -6; dy <= 6 && labelPixel < 0; ++dy)
            labelPixel = firstX(image, int(g.rows[i].center().y()) + dy, chart.gantt[i].color, 0, starts[0] - 2);
        EXPECT_GE(labelPixel, 0) << "no label in the colour of row " << i;
    }
}

}  // namespace
}  // namespace zentra::dashboard
