// The list's grid painted onto an image: the rows' colours, the cell kinds, and the form's
// "Form_DrawCell" taking part in painting (looked up once, a failing script logged once).

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/ui/graphics.h"
#include "tests/controls/list_fixture.h"
#include "tests/support/test_support.h"

#include <QImage>

namespace zentra::test {
namespace {

// Keeps the log's exception entries.
class KeptLog : public LogSink {
public:
    KeptLog() { SetLogSink(this); }
    ~KeptLog() override { ClearLogSink(this); }
    void Trace(const QString&) override {}
    void Notice(const QString&) override {}
    void Error(const std::exception& error) override { errors << QString::fromUtf8(error.what()); }
    int Level() const override { return 0; }
    QStringList errors;
};

QColor colorOf(TColor bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

class ListPainting : public ListFixture {
protected:
    // A point of the cell away from its text: near the right edge, half way down.
    static QColor background(const QImage& image, TListGrid& grid, int col, int row)
    {
        const TRect r = grid.CellRect(col, row);
        return image.pixelColor(r.Right - 6, (r.Top + r.Bottom) / 2);
    }
    static QColor frameSpot(const QImage& image, TListGrid& grid, int col, int row)
    {
        const TRect r = grid.CellRect(col, row);
        return image.pixelColor(r.Left + 2, (r.Top + r.Bottom) / 2);
    }
    static QStringList drawCellCode(const QString& body)
    {
        return QStringList{"lib", "proc Form_DrawCell(grid, field, text, rows, column)"} + body.split(u'\n')
               + QStringList{"end"};
    }
};

TEST_F(ListPainting, CurrentAlternateAndMarkedRowsHaveTheirColours)
{
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    list->Group()->ToggleMark("3");
    TListGrid& grid = *list->Grid();
    const QImage image = grid.RenderImage();
    EXPECT_TRUE(image.save(outputFolder() + "/list_rows.png"));
    const int top = list->TopDataRow();
    EXPECT_EQ(background(image, grid, 1, top), colorOf(TListGrid::kCurrentColor));
    EXPECT_EQ(background(image, grid, 2, top + 1), colorOf(TListGrid::kAlternateColor));
    EXPECT_EQ(background(image, grid, 2, top + 2), colorOf(TListGrid::kMarkedColor));
    EXPECT_EQ(background(image, grid, 2, top + 3), colorOf(TListGrid::kAlternateColor));  // empty rows too
}

TEST_F(ListPainting, FormDrawCellFramesTheCellItsScriptChooses)
{
    TDList* list =
        openBrowse({{"NAME", {}}, {"CITY", {}}},
                   drawCellCode("  if text = \"Nicosia\" then\n    call FrameCell(grid, \"clRed\", \"2\")\n  endif"));
    ASSERT_NE(list, nullptr);
    TListGrid& grid = *list->Grid();
    const int top = list->TopDataRow();
    for (int repaint = 0; repaint < 2; ++repaint) {
        const QImage image = grid.RenderImage();
        EXPECT_EQ(frameSpot(image, grid, 2, top + 1), QColor(Qt::red));  // Beta lives in Nicosia
        EXPECT_NE(frameSpot(image, grid, 2, top), QColor(Qt::red));
        EXPECT_NE(frameSpot(image, grid, 1, top + 1), QColor(Qt::red));
        EXPECT_NE(frameSpot(image, grid, 2, top + 2), QColor(Qt::red));
        if (repaint == 0) {
            EXPECT_TRUE(image.save(outputFolder() + "/list_draw_cell.png"));
        }
    }
    EXPECT_EQ(grid.DrawCellLookups(), 1);
    // The script sees the cell's record: the rows stand on it while the script runs and
    // are back on the current record afterwards.
    EXPECT_EQ(list->Rows()->recNo(), 1);
}

TEST_F(ListPainting, AFormWithoutDrawCellIsAskedOnce)
{
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    list->Grid()->RenderImage();
    list->Grid()->RenderImage();
    EXPECT_EQ(list->Grid()->DrawCellLookups(), 1);
}

TEST_F(ListPainting, AFailingCellScriptShowsThePlainCellAndIsLoggedOnce)
{
    KeptLog log;
    // A colour part above 255 is a range error in the script.
    TDList* list = openBrowse({{"NAME", {}}, {"CITY", {}}}, drawCellCode("  call FrameCell(grid, \"300,0,0\", \"2\")"));
    ASSERT_NE(list, nullptr);
    TListGrid& grid = *list->Grid();
    for (int repaint = 0; repaint < 3; ++repaint) {
        const QImage image = grid.RenderImage();
        EXPECT_NE(frameSpot(image, grid, 2, list->TopDataRow() + 1), QColor(Qt::red));
        EXPECT_EQ(grid.Cells(2, list->TopDataRow() + 1), "Nicosia");
    }
    ASSERT_EQ(log.errors.filter("Form_DrawCell").size(), 1) << log.errors.join('\n').toStdString();
}

// Ranges a script formats and frames from "Form_DrawCell" (the one place it is handed the
// grid) take effect, and asking again on every paint keeps one record of each range.
TEST_F(ListPainting, FormattedAndFramedRangesTakeEffectOnce)
{
    TDList* list =
        openBrowse({{"NAME", {}}, {"CITY", {}}},
                   drawCellCode("  call FormatCells(grid, \"1\", \"2\", \"1\", \"2\", \"BG=clYellow;FS=Bold\")\n"
                                "  call FrameCells(grid, \"2\", \"3\", \"2\", \"3\", \"clBlue\", \"2\")"));
    ASSERT_NE(list, nullptr);
    TListGrid& grid = *list->Grid();
    for (int repaint = 0; repaint < 3; ++repaint) {
        const QImage image = grid.RenderImage();
        EXPECT_EQ(background(image, grid, 1, 2), QColor(Qt::yellow));
        EXPECT_NE(background(image, grid, 2, 2), QColor(Qt::yellow));
        EXPECT_EQ(frameSpot(image, grid, 2, 3), QColor(Qt::blue));
        EXPECT_NE(frameSpot(image, grid, 1, 3), QColor(Qt::blue));
        if (repaint == 0) {
            EXPECT_TRUE(image.save(outputFolder() + "/list_formatted_cells.png"));
        }
    }
    EXPECT_EQ(grid.Formats.size(), 1u);
    EXPECT_EQ(grid.Frames.size(), 1u);
}

// A column whose display format cannot be applied shows its field's plain value, and the
// fault is logged once for the column, not for every row that scrolls in.
TEST_F(ListPainting, AColumnWhoseFormatFailsShowsThePlainValueLoggedOnce)
{
    addCustomers(30);
    KeptLog log;
    // A width past the cap on built texts: the format raises.
    TDList* list = openBrowse({{"NAME", {}}, {"CITY", "%999999999.2f"}});
    ASSERT_NE(list, nullptr);
    list->Desc.Columns[1].Function = QStringLiteral("=1.5*2");  // a number, which the format cannot write
    list->Navigate(list_move::First);
    list->Navigate(list_move::PageDown);
    list->Navigate(list_move::PageDown);
    EXPECT_EQ(list->Grid()->Cells(2, list->CursorRow()), list->Rows()->findField("CITY")->asString());
    EXPECT_EQ(log.errors.filter("column 2").size(), 1) << log.errors.join('\n').toStdString();
}

TEST_F(ListPainting, CellKindsDrawTheirPictureInsteadOfTheValue)
{
    exec("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Delta', 'Larnaca', 0)");
    TDList* list = openBrowse({{"NAME", {}}, {"COUNTRY_ID", "BOOL"}});
    ASSERT_NE(list, nullptr);
    TListGrid& grid = *list->Grid();
    const QImage image = grid.RenderImage();
    EXPECT_TRUE(image.save(outputFolder() + "/list_bool_cells.png"));
    const auto hasGreen = [&](int row) {
        const TRect r = grid.CellRect(2, row);
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (image.pixelColor(x, y) == colorOf(clGreen))
                    return true;
        return false;
    };
    const int top = list->TopDataRow();
    EXPECT_EQ(grid.Cells(2, top), "1");  // the raw value stays the cell's text
    EXPECT_TRUE(hasGreen(top));
    EXPECT_FALSE(hasGreen(top + 3));  // Delta's 0
}

TEST(CellColours, ScriptColourTexts)
{
    EXPECT_EQ(ScriptCellColor("clRed"), clRed);
    EXPECT_EQ(ScriptCellColor("clNavy"), clNavy);
    EXPECT_EQ(ScriptCellColor("255,0,128"), TColor(0x8000FF));
    EXPECT_THROW(ScriptCellColor("300,0,0"), std::exception);
    EXPECT_THROW(ScriptCellColor("no colour"), std::exception);
}

}  // namespace
}  // namespace zentra::test
