// The cap on the texts a built-in builds, at its exact value and one past it, for each way
// a built-in reaches it: a width or a count, a result several times its argument, a
// result joined from several arguments, a pattern that adds to what it formats.

#include "script_fixture.h"

#include "script/builtin_args.h"
#include "script/script_error.h"

#include <gtest/gtest.h>

#include <functional>

namespace zentra {
namespace {

using test::ScriptFixture;

static_assert(kMaxBuiltText == 10'000'000, "the cases below are written for this cap");

// Runs `line` with the variable t holding `t`; the length of x, or -1 after a range error.
qint64 lengthOfX(const QString& line, const QString& t)
{
    ScriptFixture f;
    auto p = f.compile(line);
    p->SetVar(QStringLiteral("t"), t, 1, 0);
    p->ExecLine(nullptr);
    if (RunState().LastError.contains(QStringLiteral("Range check error")))
        return -1;
    EXPECT_TRUE(RunState().LastError.isEmpty()) << RunState().LastError.toStdString();
    return f.var(*p, QStringLiteral("x")).size();
}

TEST(TextSizeCap, EachBuiltInReachesTheCapAndNoFurther)
{
    const auto a = [](qint64 n) { return QString(n, u'a'); };
    const auto none = [](qint64) { return QString(); };
    const auto number = [](const char* pattern) {
        return [pattern](qint64 n) { return QString::fromLatin1(pattern).arg(n); };
    };
    const auto fixed = [](const char* line) { return [line](qint64) { return QString::fromLatin1(line); }; };
    // `n` at the cap; n + 1 is one past it. `length`: what the built-in makes at the cap.
    const struct {
        const char* what;
        std::function<QString(qint64)> line, t;
        qint64 n, length;
    } cases[] = {
        {"RepeatChar", number("x = RepeatChar(\"ab\", %1)"), none, 5'000'000, 10'000'000},
        {"LeftPad", number("x = LeftPad(\"\", \"*\", %1)"), none, 10'000'000, 10'000'000},
        {"RightPad", number("x = RightPad(\"ab\", \"*\", %1)"), none, 10'000'000, 10'000'000},
        {"LeftChars", number("x = LeftChars(\"ab\", \"*\", %1)"), none, 9'999'998, 10'000'000},
        {"RepeatAsciiChar", number("x = RepeatAsciiChar(65, %1)"), none, 9'999'999, 10'000'000},
        {"StringToHex", fixed("x = StringToHex(t)"), a, 2'500'000, 10'000'000},
        {"AnsiToUtf8", fixed("x = AnsiToUtf8(t)"), [](qint64 n) { return QString(n, QChar(0x20AC)); }, 3'333'333,
         9'999'999},
        {"format's width", number("x = format(\"%%1s\", \"x\")"), none, 10'000'000, 10'000'000},
        {"format's text and width", number("x = format(\"x%%1s\", \"y\")"), none, 9'999'999, 10'000'000},
        {"Replace at its end", fixed("x = Replace(t, \"a\", \"bb\")"),
         [](qint64 n) { return QString(4'999'999, u'a') + QString(n, u'c'); }, 2, 10'000'000},
        {"Replace at a replacement", fixed("x = Replace(t, \"a\", \"bb\")"),
         [](qint64 n) { return QString(n, u'c') + QString(5'000'000, u'a'); }, 0, 10'000'000},
        {"strcatln", fixed("x = strcatln(t, t)"), a, 4'999'999, 10'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lengthOfX(c.line(c.n), c.t(c.n)), c.length);
        EXPECT_EQ(lengthOfX(c.line(c.n + 1), c.t(c.n + 1)), -1) << "one past the cap";
    }
}

TEST(TextSizeCap, TheRefusalNamesTheSize)
{
    try {
        CheckTextSize(kMaxBuiltText + 1);
        FAIL() << "accepted";
    } catch (const ERangeError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("10000001"))) << e.what();
    }
    EXPECT_NO_THROW(CheckTextSize(kMaxBuiltText));
}

}  // namespace
}  // namespace zentra
