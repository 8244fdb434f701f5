// Scripts and property texts name colours and cursors from one table: the names the
// script layer once lacked read and write the same in both, while numbers keep the
// script's own syntax.

#include "script/colour_names.h"

#include "platform/ui/graphics.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(ColourNames, ScriptsAndPropertiesShareTheNames)
{
    struct Case {
        const char* name;
        TColor value;
    } cases[] = {
        {"clHotLight", clHotLight},
        {"clGradientActiveCaption", clGradientActiveCaption},
        {"clMenuHighlight", clMenuHighlight},
        {"clGradientInactiveCaption", clGradientInactiveCaption},
        {"clMenuBar", clMenuBar},
        {"clBtnFace", clBtnFace},
        {"clRed", clRed},
        {"clNone", clNone},
    };
    for (const Case& c : cases) {
        qint64 scripted = 0;
        ASSERT_TRUE(StringToColor(QString::fromLatin1(c.name).toLower(), scripted)) << c.name;
        EXPECT_EQ(scripted, c.value) << c.name;
        EXPECT_EQ(StringToColor(QString::fromLatin1(c.name)), c.value) << c.name;
        EXPECT_EQ(ColorToString(qint64(c.value)), c.name);
        EXPECT_EQ(ColorToString(c.value), c.name);
    }
    qint64 cursor = 0;
    ASSERT_TRUE(StringToCursor(QStringLiteral(" crSQLWait "), cursor));
    EXPECT_EQ(cursor, crSQLWait);
    EXPECT_EQ(CursorToString(qint64(crHandPoint)), "crHandPoint");
    EXPECT_EQ(CursorToString(crHandPoint), "crHandPoint");
}

TEST(ColourNames, ScriptNumbersKeepTheirSyntax)
{
    qint64 v = 0;
    ASSERT_TRUE(StringToColor(QStringLiteral("x0000FF"), v));
    EXPECT_EQ(v, clRed);
    ASSERT_TRUE(StringToCursor(QStringLiteral("$10"), v));
    EXPECT_EQ(v, 16);
    EXPECT_FALSE(StringToColor(QStringLiteral("clPurplish"), v));
    // The 32-bit pattern of clBtnFace written as a positive 64-bit number names no colour.
    EXPECT_EQ(ColorToString(qint64(0xFF00000F)), "$FF00000F");
    EXPECT_EQ(CursorToString(qint64(-99)), "-99");
}

}  // namespace
}  // namespace zentra
