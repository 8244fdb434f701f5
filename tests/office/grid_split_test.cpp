// Large grids spread over workbooks (65536 rows each) and sheets (256 columns each).

#include "office/grid_split.h"

#include <gtest/gtest.h>

using namespace zentra::office;

namespace {

TEST(GridSplit, BlocksCoverEveryCellOnce)
{
    struct Case {
        int rows, columns;
        size_t blocks;
        int lastWorkbook, lastSheet, lastRows, lastColumns;
    };
    const Case cases[] = {
        {10, 300, 2, 1, 2, 10, 44},
        {70000, 10, 2, 2, 1, 70000 - 65536, 10},
        {65536, 256, 1, 1, 1, 65536, 256},
        {0, 0, 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const auto blocks = SplitGrid(c.rows, c.columns);
        ASSERT_EQ(blocks.size(), c.blocks) << c.rows << "x" << c.columns;
        EXPECT_EQ(blocks.back().workbook, c.lastWorkbook);
        EXPECT_EQ(blocks.back().sheet, c.lastSheet);
        EXPECT_EQ(blocks.back().rows, c.lastRows);
        EXPECT_EQ(blocks.back().columns, c.lastColumns);
        qint64 cells = 0;
        for (const GridBlock& b : blocks)
            cells += qint64(b.rows) * b.columns;
        EXPECT_EQ(cells, qint64(c.rows) * c.columns);
    }
}

TEST(GridSplit, WorkbookNumberGoesBeforeTheFirstDot)
{
    EXPECT_EQ(NumberedFileName(QStringLiteral("/r/_DUMMY.XLS"), 1), QStringLiteral("/r/_DUMMY1.XLS"));
    EXPECT_EQ(NumberedFileName(QStringLiteral("/a.b/x.tar.gz"), 2), QStringLiteral("/a.b/x2.tar.gz"));
    EXPECT_EQ(NumberedFileName(QStringLiteral("name"), 3), QStringLiteral("name3"));
}

}  // namespace
