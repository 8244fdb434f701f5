// The row filter of file imports: what it selects, and that what it cannot read is an
// error rather than a filter that passes everything.

#include "platform/db/db_error.h"
#include "storage/tables/flat_row_filter.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_field.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Runs filter expressions over a small table in memory and compares the codes of the rows they let
// through. The selected lambda builds a TFlatRowFilter for one expression, walks the table's
// cursor and asks Matches at each stop, so the answer depends on the row the cursor is on.
// Expressions that cannot be read must throw from the constructor, before any row is tested. The
// last part pins the limits on nesting and on the number of conditions from both sides.
TEST(FlatRowFilter, SelectsRows)
{
    TZFlatTable table;
    table.addFieldDef("CODE", db::FieldType::String, 10);
    table.addFieldDef("FLAG", db::FieldType::String, 1);
    table.addFieldDef("N", db::FieldType::Integer);
    table.open();
    const struct {
        const char* code;
        const char* flag;
        const char* n;
    } data[] = {{"a", "1", "5"}, {"B", "0", "10"}, {"c", "1", ""}, {"it's", "1", "2"}};
    for (const auto& d : data) {
        table.append();
        table.fieldByName("CODE").setAsString(d.code);
        table.fieldByName("FLAG").setAsString(d.flag);
        // An empty text here leaves N unset, so row c holds NULL. N = '' finds that row, while N <
        // 9 and N <> 100 pass it over.
        if (*d.n)
            table.fieldByName("N").setAsString(d.n);
        table.post();
    }
    auto selected = [&](const QString& expression) {
        TFlatRowFilter filter(expression, table);
        QStringList codes;
        for (table.first(); !table.eof(); table.next())
            if (filter.Matches())
                codes << table.fieldByName("CODE").asString();
        return codes.join(',');
    };
    const struct {
        const char* expression;
        const char* codes;
    } cases[] = {
        {"FLAG = '1'", "a,c,it's"},
        {"flag='1' AND N > 3", "a"},
        {"N >= 5", "a,B"},                    // numbers compare as numbers: 10 > 5
        {"N < 9 or CODE = 'b'", "a,B,it's"},  // texts ignore case
        {"NOT (FLAG = '1') OR [CODE] = 'it''s'", "B,it's"},
        {"CODE <> 'a' AND (N = 10 OR N = 2)", "B,it's"},
        {"N = ''", "c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selected(c.expression), c.codes) << c.expression;

    // An empty expression counts as an error too, not as a filter that selects every row.
    for (const char* bad : {"CODE LIKE 'a%'", "NOPE = 1", "CODE = 'a", "(CODE = 'a'", "CODE = 'a' junk", "CODE == 'a'",
                            "= 'a'", "CODE = NAME", ""})
        EXPECT_THROW(TFlatRowFilter(bad, table), db::EDatabaseError) << bad;

    // Nesting and length are bounded far beyond hand-written filters, before the stack is.
    auto nested = [](const char* open, int depth, const char* close) {
        return QString::fromLatin1(open).repeated(depth) + "FLAG = '1'" + QString::fromLatin1(close).repeated(depth);
    };
    auto chain = [](int conditions) {
        QStringList parts;
        // No row has an N of 100 or more, so each condition holds wherever N is set, and the chain
        // selects a, B and it's whatever its length.
        for (int i = 0; i < conditions; ++i)
            parts << QStringLiteral("N <> %1").arg(i + 100);
        return parts.join(QStringLiteral(" AND "));
    };
    EXPECT_EQ(selected(nested("(", 99, ")")), "a,c,it's");
    // 49 pairs make 98 NOTs, an even number that cancels out. The odd 99 further down invert the
    // test and leave only B.
    EXPECT_EQ(selected(nested("NOT NOT ", 49, "")), "a,c,it's");
    EXPECT_EQ(selected(chain(1000)), "a,B,it's");
    // ... and refused one level or one condition past the bound, not only far beyond.
    EXPECT_EQ(selected(nested("NOT ", 99, "")), "B");
    // Parentheses and NOT have the same bound: 99 levels pass, 100 are refused.
    EXPECT_THROW(TFlatRowFilter(nested("(", 100, ")"), table), db::EDatabaseError);
    EXPECT_THROW(TFlatRowFilter(nested("NOT ", 100, ""), table), db::EDatabaseError);
    EXPECT_THROW(TFlatRowFilter(chain(1001), table), db::EDatabaseError);
    EXPECT_THROW(TFlatRowFilter(nested("(", 100000, ")"), table), db::EDatabaseError);
    EXPECT_THROW(TFlatRowFilter(nested("NOT ", 100000, ""), table), db::EDatabaseError);
    EXPECT_THROW(TFlatRowFilter(chain(100000), table), db::EDatabaseError);
}

}  // namespace
}  // namespace zentra::test
