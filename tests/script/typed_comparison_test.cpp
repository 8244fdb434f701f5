// A comparison reads its operands by their type, not by what their digits look like:
// number variables holding "100" and "20" compare as numbers, text variables holding the
// same digits compare as texts. The type is the one the right operand leaves: a text
// compared with a number literal, or with a product, compares as a number. Whole numbers
// in variables take the compiled shortcut, which must not turn text comparisons numeric.

#include "script_fixture.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

constexpr int kText = 1;
constexpr int kNumber = 6;

// Runs `line` with a and b set to the given values and types; what x then holds.
QString xAfter(const QString& line, const QString& a, int aType, const QString& b, int bType)
{
    ScriptFixture f;
    auto p = f.compile(line);
    p->SetVar(QStringLiteral("a"), a, aType, 0);
    p->SetVar(QStringLiteral("b"), b, bType, 0);
    p->ExecLine(nullptr);
    EXPECT_TRUE(RunState().LastError.isEmpty()) << RunState().LastError.toStdString();
    return f.var(*p, QStringLiteral("x"));
}

TEST(TypedComparison, NumbersCompareByValueTextsByCharacters)
{
    const struct {
        const char* line;
        const char* a;
        int aType;
        const char* b;
        int bType;
        const char* x;
    } cases[] = {
        // "100" < "20" holds as texts and fails as numbers.
        {"x = a < b", "100", kNumber, "20", kNumber, "0"},
        {"x = a < b", "100", kText, "20", kText, "1"},
        {"x = a > b", "100", kNumber, "20", kNumber, "1"},
        {"x = a > b", "100", kText, "20", kText, "0"},
        {"x = a >= b", "100", kText, "20", kText, "0"},
        {"x = a <= b", "100", kText, "20", kText, "1"},
        // Equal numbers written differently are equal; as texts they differ.
        {"x = a = b", "7", kNumber, "7.0", kNumber, "1"},
        {"x = a = b", "7", kText, "7.0", kText, "0"},
        {"x = a <> b", "7", kText, "7.0", kText, "1"},
        // The right operand's type decides a mixed comparison.
        {"x = a < b", "100", kNumber, "20", kText, "1"},
        {"x = a < b", "100", kText, "20", kNumber, "0"},
        {"x = a < 20", "100", kText, "", kText, "0"},
        {"x = a < \"20\"", "100", kNumber, "", kText, "1"},
        // A right operand that computed something is a number, whatever it was made of.
        {"x = a < b * 1", "100", kText, "20", kText, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " with a=" + c.a + (c.aType == kText ? " (text)" : " (number)")
                     + ", b=" + c.b + (c.bType == kText ? " (text)" : " (number)"));
        EXPECT_EQ(
            xAfter(QString::fromLatin1(c.line), QString::fromLatin1(c.a), c.aType, QString::fromLatin1(c.b), c.bType),
            QString::fromLatin1(c.x));
    }
}

// Two texts compare as dates when both read as dates, else as times when both read as
// times, else as texts, for every comparison operator.
TEST(TypedComparison, TextsCompareAsDatesThenAsTimesThenAsTexts)
{
    const struct {
        const char* a;
        const char* b;
        int order;  // of a against b: -1, 0, 1
    } cases[] = {
        // Day first: the 15th of January comes before the 2nd of March, though "1" > "0".
        {"15/01/2024", "02/03/2024", -1},
        {"02/03/2024", "15/01/2024", 1},
        {"1/2/2024", "01/02/2024", 0},
        // Times: nine o'clock comes before half past ten, though "9" > "1".
        {"9:00", "10:30", -1},
        {"10:30", "9:00", 1},
        {"9:00", "09:00", 0},
        // One side no date or time: both as texts.
        {"15/01/2024", "abc", -1},
        {"9:00", "later", -1},
        {"abc", "abd", -1},
        {"abd", "abc", 1},
        {"abc", "abc", 0},
    };
    const struct {
        const char* op;
        bool holds[3];  // for a order of -1, 0, 1
    } operators[] = {
        {"<", {true, false, false}}, {"<=", {true, true, false}}, {">", {false, false, true}},
        {">=", {false, true, true}}, {"=", {false, true, false}}, {"<>", {true, false, true}},
    };
    // Letter case tells texts apart.
    EXPECT_EQ(xAfter("x = a = b", "abc", kText, "ABC", kText), "0");
    EXPECT_EQ(xAfter("x = a <> b", "abc", kText, "ABC", kText), "1");
    for (const auto& c : cases)
        for (const auto& o : operators) {
            SCOPED_TRACE(std::string(c.a) + ' ' + o.op + ' ' + c.b);
            EXPECT_EQ(xAfter(QStringLiteral("x = a %1 b").arg(QLatin1String(o.op)), QString::fromLatin1(c.a), kText,
                             QString::fromLatin1(c.b), kText),
                      o.holds[c.order + 1] ? "1" : "0");
        }
}

}  // namespace
}  // namespace zentra
