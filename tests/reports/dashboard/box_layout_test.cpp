// The box dashboard's layout from an expert's answer: boxes in as many columns as the
// window holds (one when the box has no width), places inside a box, counts held to what a
// box holds, and the letter row.

#include "reports/dashboard/box_layout.h"

#include <QHash>

#include <gtest/gtest.h>

namespace zentra::dashboard {
namespace {

// Stands in for an expert's answer: element 0 looks up the bare name and any other element looks
// up "name[i]", so caption of element 2 is the key "caption[2]". A name that is not in the table
// reads as an empty string, which lets each test list just the variables it is about. The lambda
// holds its own copy of the table, so it stays valid after the temporary passed in is gone.
AnswerVariable answerOf(const QHash<QString, QString>& values)
{
    return [values](const QString& name, int element) {
        return values.value(element == 0 ? name : QStringLiteral("%1[%2]").arg(name).arg(element));
    };
}

// Leaves texts unchanged, so captions can be compared with the answer's own words.
const Translate kAsWritten = [](const QString& text) { return text; };

TEST(BoxLayout, BoxesFillAsManyColumnsAsTheWindowHolds)
{
    BoxLayout l;
    l.margin = 10;
    l.width = 200;
    l.height = 100;
    struct Case {
        int window, index;
        QRect place;
    };
    // The step from box to box is size plus margin: 210 across, 110 down. At 792 a fourth box
    // would end at 10 + 3 * 210 + 200 = 840, so index 3 wraps. At 420 the second box ends exactly
    // on the window's edge and still counts as fitting; no right margin is asked for.
    const Case cases[] = {
        {792, 0, {10, 10, 200, 100}},  {792, 2, {430, 10, 200, 100}}, {792, 3, {10, 120, 200, 100}},
        {420, 1, {220, 10, 200, 100}}, {420, 2, {10, 120, 200, 100}},  // resized: two columns
        {150, 1, {10, 120, 200, 100}},                                 // narrower than a box: still one column
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxPlace(l, c.index, c.window), c.place) << c.window << " #" << c.index;
}

TEST(BoxLayout, ABoxWithoutWidthStandsInOneColumn)
{
    BoxLayout l;
    l.margin = 5;
    l.height = 40;
    // A negative width acts like zero, both in the column count and in the rectangle. Index 2 is
    // the third row: 5 + 2 * (40 + 5) = 95.
    for (int width : {0, -30}) {
        l.width = width;
        EXPECT_EQ(BoxColumns(l, 792), 1);
        EXPECT_EQ(BoxPlace(l, 2, 792), QRect(5, 95, 0, 40));
    }
}

TEST(BoxLayout, TheAnswerGivesTheGeometryAndCountsAreHeld)
{
    const BoxLayout l = ReadBoxLayout(answerOf({{"caption", "Sales"},
                                                {"box_count", "7"},
                                                {"box_width", "240"},
                                                {"box_height", "abc"},
                                                {"field_count", "12"},
                                                {"field_top", "30"},
                                                {"field_height", "18"},
                                                {"image_count", "5"},
                                                {"image_left", "100"},
                                                {"image_width", "24"},
                                                {"button_count", "9"},
                                                {"button_left", "8"},
                                                {"button_top", "90"},
                                                {"button_width", "60"},
                                                {"button_onclick2", "call Open(__params[1])"},
                                                {"letter_row_flag", "1"}}),
                                      kAsWritten);
    EXPECT_EQ(l.caption, "Sales");
    EXPECT_EQ(l.count, 7);
    EXPECT_EQ(l.width, 240);
    EXPECT_EQ(l.height, 0);  // no number
    EXPECT_EQ(l.fieldCount, kMaxBoxFields);
    EXPECT_EQ(l.imageCount, kMaxBoxImages);
    EXPECT_EQ(l.buttonCount, kMaxBoxButtons);
    EXPECT_EQ(l.buttonScripts.value(1), "call Open(__params[1])");
    EXPECT_TRUE(l.letterRow);
    // Places inside a box count from 1: field 3 is at 30 + 2 * 18 = 66, image 2 at 100 + 24 = 124,
    // button 4 at 8 + 3 * 60 = 188. Sizes the answer leaves out stay 0.
    EXPECT_EQ(FieldPlace(l, 3), QRect(0, 66, 0, 18));
    EXPECT_EQ(ImagePlace(l, 2), QRect(124, 0, 24, 0));
    EXPECT_EQ(ButtonPlace(l, 4), QRect(188, 90, 60, 0));

    // Too many boxes are cut to the limit and also reported through the refusal text.
    const BoxLayout many = ReadBoxLayout(answerOf({{"box_count", "1000000"}}), kAsWritten);
    EXPECT_EQ(many.count, kMaxBoxes);
    EXPECT_FALSE(many.refusal.isEmpty());
}

TEST(BoxLayout, ABoxReadsItsOwnElements)
{
    BoxLayout l;
    l.fieldCount = 2;
    const BoxContent c =
        ReadBoxContent(answerOf({{"caption[2]", "Beta"}, {"uvalue[2]", "17"}, {"field2[2]", "open"}}), l, 2);
    EXPECT_EQ(c.caption, "Beta");
    EXPECT_EQ(c.value, "17");
    // The missing "field1[2]" keeps its place as an empty text, so "open" remains the second
    // field.
    EXPECT_EQ(c.fields, (QStringList{"", "open"}));
}

TEST(BoxLayout, TheLetterRowHas26LatinOr24GreekLetters)
{
    const QStringList latin = BoxLetters(false);
    ASSERT_EQ(latin.size(), 26);
    EXPECT_EQ(latin.first(), "A");
    EXPECT_EQ(latin.last(), "Z");
    const QStringList greek = BoxLetters(true);
    ASSERT_EQ(greek.size(), 24);
    EXPECT_EQ(greek.first(), "Α");
    // Unicode leaves a gap between capital rho and sigma, so counting code points straight on from
    // alpha would go wrong at index 17.
    EXPECT_EQ(greek.at(17), "Σ");
    EXPECT_EQ(greek.last(), "Ω");
}

}  // namespace
}  // namespace zentra::dashboard
