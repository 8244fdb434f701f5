// What a data-entry field shows and accepts by its type, in the application's format
// settings (a Greek installation: decimal comma, thousands full stop), and the SQL of
// its drop-down list.

#include "forms/field_format.h"
#include "forms/field_lookup_sql.h"
#include "tests/platform/format/settings_fixtures.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace Qt::StringLiterals;

// Checks the text rules of a field as plain functions: what a stored value shows as, what text a
// number is kept as, whether typed text fits its type, and the SELECT lines behind a drop-down
// list. The format settings are passed in as an argument, so no application-wide settings need
// changing. Display text is grouped and padded to a width, while text kept from typing loses its
// grouping, so the same number is expected in different forms in different tests.
TEST(FieldFormat, DisplayTextByType)
{
    const FormatSettings greek = test::commaDayFirst();
    struct Case {
        int type;
        QString format;
        int decimals, size;
        QString value, caption;
        bool clearValue;
    };
    const QString val1 = u"=GetActiveVadod(\"FORMAT_VAL1\")"_s;
    // Without a format the field size sets the width: 1.234,50 has 8 characters, so size 10 puts
    // two blanks before it, and size 0 adds none. A format overrides that: %12.2n pads 3,00 with
    // eight blanks to 12, even though the size is 10. A float that does not read shows as zero, a
    // date that does not read shows as nothing.
    const Case cases[] = {
        // A float without a format: the field's size wide, the binding's decimals.
        {field_type::Float, {}, 2, 10, u"1234,5"_s, u"  1.234,50"_s, false},
        {field_type::Float, {}, 2, 10, u"1.234,5"_s, u"  1.234,50"_s, false},
        {field_type::Float, {}, 0, 0, u"7,6"_s, u"8"_s, false},
        {field_type::Float, val1, 2, 10, u"3"_s, u"        3,00"_s, false},
        {field_type::Float, {}, 2, 6, u"abc"_s, u"  0,00"_s, false},
        {field_type::Date, {}, 2, 0, u"5/3/2024"_s, u"5/3/2024"_s, false},
        {field_type::Date, u"dd mmm yyyy"_s, 2, 0, u"5/3/2024"_s, u"05 Mar 2024"_s, false},
        // A text that is no date: with a format the value goes too.
        {field_type::Date, u"dd/mm/yyyy"_s, 2, 0, u"31/2/2024"_s, u""_s, true},
        {field_type::Date, {}, 2, 0, u"31/2/2024"_s, u""_s, false},
        {field_type::DateTime, {}, 2, 0, u"5/3/2024 10.15"_s, u"5/3/2024 10.15"_s, false},
        {field_type::String, {}, 2, 0, u"Αθήνα"_s, u"Αθήνα"_s, false},
        {field_type::Integer, u"%12.2n"_s, 2, 0, u"12345"_s, u"   12.345,00"_s, false},
        {field_type::String, {}, 2, 0, u""_s, u""_s, false},
    };
    for (const Case& c : cases) {
        FieldDisplayInput in;
        in.fieldType = c.type;
        in.displayFormat = c.format;
        // The input carries the format as written and as resolved; a GetActiveVadod expression has
        // to be resolved before it can set a width and decimals.
        in.effectiveFormat = EffectiveFieldFormat(c.format);
        in.decimals = c.decimals;
        in.fieldSize = c.size;
        const FieldDisplay shown = FormatFieldDisplay(c.value, in, greek);
        EXPECT_EQ(shown.caption, c.caption) << c.value.toStdString() << " type " << c.type;
        EXPECT_EQ(shown.clearValue, c.clearValue) << c.value.toStdString();
        EXPECT_FALSE(shown.keepCaption);
    }
    // A memo is tested apart because it answers with keepCaption, which the cases above require to
    // be false.
    FieldDisplayInput memo;
    memo.fieldType = field_type::Memo;
    EXPECT_TRUE(FormatFieldDisplay(u"line"_s, memo, greek).keepCaption);
}

TEST(FieldFormat, FloatValueTextKeepsDecimalsOrFormat)
{
    const FormatSettings greek = test::commaDayFirst();
    EXPECT_EQ(FloatValueText(u"3"_s, {}, 2, greek), u"3,00"_s);
    // The thousands mark is dropped, unlike in the display text, and the decimals are filled up to
    // two.
    EXPECT_EQ(FloatValueText(u"1.234,5"_s, {}, 2, greek), u"1234,50"_s);
    // As a binary double 2,675 lies slightly below the half, so rounding the double itself would
    // give 2,67.
    EXPECT_EQ(FloatValueText(u"2,675"_s, {}, 2, greek), u"2,68"_s);  // the half the user wrote rounds up
    EXPECT_EQ(FloatValueText(u"3"_s, u"=GetActiveVadod(\"FORMAT_VAL1\")"_s, 2, greek), u"        3,00"_s);
    EXPECT_EQ(FloatValueText(u"3"_s, u"=GetActiveVadod(\"FORMAT_VAL2\")"_s, 2, greek), u"        3,00"_s);
    // A negative half goes away from zero, to -2 and not -1.
    EXPECT_EQ(FloatValueText(u"-1,5"_s, {}, 0, greek), u"-2"_s);
    EXPECT_EQ(FloatValueText(u"twelve"_s, {}, 2, greek), u"twelve"_s);  // no number: kept as typed
}

TEST(FieldFormat, TypedTextIsCheckedForTheType)
{
    const FormatSettings greek = test::commaDayFirst();
    struct Case {
        QString typed, format;
        int type;
        bool accepted;
        QString kept;
    };
    // The kept text has no grouping. An integer with decimals is refused, not rounded. A numeric
    // format makes even a String field accept only numbers, and 9,5 is kept as 9,50 without the
    // padding to 12 that the display would add.
    const Case cases[] = {
        {u"1234,5"_s, {}, field_type::Float, true, u"1234,5"_s},
        {u"1.234,5"_s, {}, field_type::Float, true, u"1234,5"_s},
        {u"12a"_s, {}, field_type::Float, false, {}},
        {u"1,2,3"_s, {}, field_type::Float, false, {}},
        {u"42"_s, {}, field_type::Integer, true, u"42"_s},
        {u"4,5"_s, {}, field_type::Integer, false, {}},
        {u"5/3/2024"_s, {}, field_type::Date, true, u"5/3/2024"_s},
        {u"31/2/2024"_s, {}, field_type::Date, false, {}},
        {u"5/3/2024 10.15"_s, {}, field_type::DateTime, true, u"5/3/2024 10.15"_s},
        {u"25.00"_s, {}, field_type::Time, false, {}},
        {u"9,5"_s, u"%12.2n"_s, field_type::String, true, u"9,50"_s},
        {u"nine"_s, u"%12.2n"_s, field_type::String, false, {}},
        {u"Καλημέρα"_s, {}, field_type::String, true, u"Καλημέρα"_s},
        {u"  "_s, {}, field_type::Float, true, u""_s},  // a blank is no wrong value
    };
    for (const Case& c : cases) {
        const TypedValue checked = CheckTypedValue(c.typed, c.format, c.type, greek);
        // The three results move together: accepted text has no reason, refused text is kept as
        // nothing and has a reason that quotes what was typed.
        EXPECT_EQ(checked.accepted, c.accepted) << c.typed.toStdString();
        EXPECT_EQ(checked.text, c.kept) << c.typed.toStdString();
        EXPECT_EQ(checked.reason.isEmpty(), c.accepted) << c.typed.toStdString();
        if (!c.accepted) {
            EXPECT_TRUE(checked.reason.contains(c.typed)) << checked.reason.toStdString();
        }
    }
}

TEST(FieldFormat, PasswordStarsAreCappedAt26)
{
    EXPECT_EQ(PasswordStars(QString(30, u'x')), QString(26, u'*'));
    EXPECT_EQ(PasswordStars(u"abc"_s), u"***"_s);
    EXPECT_EQ(PasswordStars(u""_s), u""_s);
}

TEST(FieldLookupSql, SelectionListLines)
{
    struct Case {
        QString list;
        QStringList lines;
    };
    // The first part is the table, the rest are columns. The first column keeps its name as alias;
    // later ones get their position added, so NAME becomes NAME1 and CITY becomes CITY2. The last
    // column stands without brackets or comma. The second column is the one searched and sorted
    // by, which is why a list with one column gives no lines.
    const Case cases[] = {
        {u"CUST.CODE.NAME.CITY"_s,
         {u"SELECT [CODE] AS CODE ,"_s, u"[NAME] AS NAME1 ,"_s, u"CITY AS CITY2"_s, u"FROM [CUST]"_s,
          u"WHERE NAME LIKE :PAR"_s, u"ORDER BY NAME"_s}},
        {u"COUNTRY.COUNTRY.NAME"_s,
         {u"SELECT [COUNTRY] AS COUNTRY ,"_s, u"NAME AS NAME1"_s, u"FROM [COUNTRY]"_s, u"WHERE NAME LIKE :PAR"_s,
          u"ORDER BY NAME"_s}},
        // A table with a single column names no searched column: no list.
        {u"CUST.CODE"_s, {}},
        {u""_s, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionListSql(c.list), c.lines) << c.list.toStdString();
}

TEST(FieldLookupSql, LookupListOfARelatedTable)
{
    // The key column CUST_ID is selected under the name CUSTOMER_ID, and NAME is both searched and
    // sorted by.
    LookupListSpec spec{u"NAME"_s, {u"CITY"_s}, u"CUST_ID"_s, u"CUSTOMER_ID"_s, u"CUSTOMER"_s, true};
    EXPECT_EQ(LookupListSql(spec),
              (QStringList{u"SELECT [NAME],"_s, u"[CITY], "_s, u"[CUST_ID] AS [CUSTOMER_ID]"_s, u"FROM [CUSTOMER]"_s,
                           u"WHERE [NAME] LIKE :PAR"_s, u"ORDER BY [NAME]"_s}));
    // The same spec is used again with two members changed. Clearing the other fields removes the
    // CITY line, and turning the search off removes only the WHERE line; the sorting stays.
    spec.otherFields.clear();
    spec.searchable = false;  // a number is listed, not searched
    EXPECT_EQ(LookupListSql(spec), (QStringList{u"SELECT [NAME],"_s, u"[CUST_ID] AS [CUSTOMER_ID]"_s,
                                                u"FROM [CUSTOMER]"_s, u"ORDER BY [NAME]"_s}));
}

}  // namespace
}  // namespace zentra
