// How a cell shows its value: every format kind, dates, memo lines and zero amounts left
// blank; and how it keeps to its band and to the character grid.

#include "reports/cell_format.h"

#include <gtest/gtest.h>

namespace zentra::reports {
namespace {

using namespace value_type;

struct FormatCase {
    const char* value;
    int type;
    const char* format;
    int memoLine;
    const char* shown;
};

const FormatCase formatCases[] = {
    // Amounts: thousands separated, zero left blank.
    {"100", Number, "%12.2n", 0, "      100.00"},
    {"0", Number, "%12.2n", 0, ""},
    {"0.00004", Number, "%12.2n", 0, ""},
    {"0.0001", Number, "%12.2n", 0, "        0.00"},
    {"1234567.891", Number, "%12.2n", 0, "1,234,567.89"},
    {"-1234.5", Number, "%n", 0, "-1,234.50"},
    {"1234.5", Number, "%m", 0, "1,234.50"},
    {"100", Number, "=GetActiveVadod(\"FORMAT_VAL1\")", 0, "      100.00"},
    // Fixed, scientific and general, widths and left justification, literal text.
    {"3.14159", Number, "%8.2f", 0, "    3.14"},
    {"3.14159", Number, "%-8.3f|", 0, "3.142   |"},
    {"3.14159", Number, "%.0f", 0, "3"},
    {"1234.5", Number, "%e", 0, "1.23450000000000E+003"},
    {"0.00012", Number, "%.3e", 0, "1.20E-004"},
    {"0.5", Number, "%g", 0, "0.5"},
    {"1234.5", Number, "Total: %10.2n EUR", 0, "Total:   1,234.50 EUR"},
    {"50", Number, "%5.1f%%", 0, " 50.0%"},
    // A format the number cannot take shows it as it is.
    {"5", Number, "%d", 0, "5"},
    {"5", Number, "plain", 0, "5"},
    {"7", Number, "", 0, "7"},
    // Texts: formatted when they read as a number.
    {"12.5", Text, "%8.2f", 0, "   12.50"},
    {"abc", Text, "%8.2f", 0, "abc"},
    {"abc", Text, "", 0, "abc"},
    // Dates with the application's settings.
    {"05/03/2026", Date, "yyyy-mm-dd", 0, "2026-03-05"},
    {"05/03/2026", Date, "dd/mm/yy", 0, "05/03/26"},
    {"05/03/2026", DateTime, "d mmm yyyy", 0, "5 Mar 2026"},
    {"garbage", Date, "dd/mm/yyyy", 0, "30/12/1899"},
    // A format with a date separator formats any value as a date.
    {"05/03/2026", Text, "dd/mm/yyyy", 0, "05/03/2026"},
    // Memo lines.
    {"a\r\nb\r\n", Text, "", 2, "b"},
    {"a\r\nb", Text, "", 2, ""},
    {"first\r\nsecond", Text, "", 1, "first"},
    {"one line", Text, "", 1, ""},
    // An empty value shows nothing whatever the format.
    {"", Number, "%12.2n", 0, ""},
    {"", Date, "dd/mm/yyyy", 0, ""},
};

TEST(CellFormat, EveryFormatShowsItsValue)
{
    for (const FormatCase& c : formatCases) {
        SCOPED_TRACE(QStringLiteral("%1 as %2 with \"%3\"").arg(c.value).arg(c.type).arg(c.format).toStdString());
        ReportCell cell;
        cell.value = QString::fromUtf8(c.value);
        cell.valueType = c.type;
        cell.format = QString::fromUtf8(c.format);
        cell.memoLine = c.memoLine;
        EXPECT_EQ(FormatValue(cell), QString::fromUtf8(c.shown));
        EXPECT_EQ(cell.text, QString::fromUtf8(c.shown));
    }
}

TEST(CellFormat, SamplesStandInForEmptyValues)
{
    const std::pair<int, const char*> samples[] = {{Text, "XXXX"}, {Number, "1000"}, {Date, "1/1"}, {DateTime, "1/1"}};
    for (const auto& [type, sample] : samples) {
        ReportCell cell;
        cell.valueType = type;
        EXPECT_EQ(FormatValue(cell, true), sample);
    }
}

struct FitCase {
    int left, top, width, height;  // as dropped
    int wantLeft, wantTop, wantWidth, wantColumn, wantRow;
};

TEST(CellFormat, GridCellsSnapToFifteenPixelsAndFindTheirTextPlace)
{
    ReportDefinition page;
    page.useGrid = true;
    page.columnsPerPage = 80;
    page.linesPerPage = 66;
    page.pageWidth = 1200;
    ReportBand band;
    band.kind = BandKind::Detail;
    band.width = 1200;
    band.height = 60;
    band.textLines = 4;
    // Tops count from the band's caption bar (40 pixels) while designing.
    const FitCase cases[] = {
        {23, 40, 40, 10, 15, 39, 31, 2, 1},      // 23 mod 15 = 8 stays on 15
        {24, 40, 40, 10, 30, 39, 31, 3, 1},      // 24 goes on to 30
        {0, 71, 26, 10, 0, 69, 31, 1, 3},        // width 26 mod 15 = 11 rounds up
        {1190, 40, 50, 10, 1185, 39, 1, 80, 1},  // cut at the band's right edge
        {-5, 0, 0, 0, 0, 39, 16, 1, 1},          // no width: 20; a negative left: 0
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.left);
        ReportCell cell;
        cell.left = c.left;
        cell.top = c.top;
        cell.width = c.width;
        cell.height = c.height;
        FitToBand(cell, band, page, 40);
        EXPECT_EQ(cell.left, c.wantLeft);
        EXPECT_EQ(cell.top, c.wantTop);
        EXPECT_EQ(cell.width, c.wantWidth);
        EXPECT_EQ(cell.height, 16);
        EXPECT_EQ(cell.column, c.wantColumn);
        EXPECT_EQ(cell.row, c.wantRow);
        EXPECT_EQ(cell.rowAbsolute, 0);
    }
}

TEST(CellFormat, FooterCellsPrintAtTheFootOfEveryTextPage)
{
    ReportDefinition page;
    page.useGrid = true;
    page.pageWidth = 1200;
    page.linesPerPage = 66;
    ReportBand reportFooter;
    reportFooter.kind = BandKind::ReportFooter;
    reportFooter.width = 1200;
    reportFooter.height = 45;
    reportFooter.textLines = 3;
    ReportBand pageFooter = reportFooter;
    pageFooter.kind = BandKind::PageFooter;
    pageFooter.textLines = 2;
    pageFooter.height = 30;
    page.bands = {pageFooter, reportFooter};

    ReportCell cell;
    cell.width = 30;
    FitToBand(cell, reportFooter, page, 40);
    EXPECT_EQ(cell.rowAbsolute, 1);
    EXPECT_EQ(cell.row, 64);  // the report footer's first of the last three lines
    cell = {};
    cell.width = 30;
    FitToBand(cell, pageFooter, page, 40);
    EXPECT_EQ(cell.row, 62);  // the page footer just above it
}

TEST(CellFormat, AGridWithoutPageWidthOrBandHeightStillPlacesTheCell)
{
    ReportDefinition page;
    page.useGrid = true;
    page.pageWidth = 0;
    ReportBand band;
    band.width = 100;
    band.height = 0;
    ReportCell cell;
    cell.width = 30;
    FitToBand(cell, band, page, 40);
    EXPECT_EQ(cell.column, 1);
    EXPECT_EQ(cell.row, 1);
}

}  // namespace
}  // namespace zentra::reports
