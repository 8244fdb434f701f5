// Cell names of a workbook from outside are read up to the last column and row a sheet
// has (XFD, 1048576); one past either is no cell name, so no cell lands outside the sheet.

#include "office/cell_ref.h"

#include <gtest/gtest.h>

namespace zentra::office {
namespace {

TEST(CellName, TheLastColumnAndRowAreReadAndOnePastIsNoCell)
{
    const struct {
        const char* name;
        int row, column;  // 0: no cell
    } cases[] = {
        {"XFD1048576", 1048576, 16384},
        {"$XFD$1048576", 1048576, 16384},
        {"xfd1", 1, 16384},
        {"XFE1", 0, 0},
        {"A1048577", 0, 0},
        {"AAAA1", 0, 0},
        {"A10485760", 0, 0},
        {"A0", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CellRef ref = ParseCellName(QString::fromLatin1(c.name));
        EXPECT_EQ(ref.valid(), c.row > 0);
        if (c.row > 0) {
            EXPECT_EQ(ref.row, c.row);
            EXPECT_EQ(ref.column, c.column);
            EXPECT_EQ(CellName(ref.row, ref.column), QString::fromLatin1(c.name).remove(u'$').toUpper());
        }
    }
}

}  // namespace
}  // namespace zentra::office
