#include "script_fixture.h"

#include "script/script_error.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

TEST(Evaluator, ExpressionTable)
{
    ScriptFixture f;
    struct Case {
        const char* expr;
        const char* value;
    };
    const Case cases[] = {
        {"2 + 3 * 4", "14"},
        {"2 ^ 3 ^ 2", "512"},
        {"(2 + 3) * 4", "20"},
        {"1 / 0", "0"},
        {"7 / 2", "3.5"},
        {"7 % 3", "1"},
        {"7.5 % 2", "1.5"},
        {"1 and 1", "1"},
        {"1 and 2", "0"},
        {"2 or 1", "1"},
        {"1 = 1 and 2 = 2", "0"},  // (1 = (1 and 2)) = 2
        {"3 < 4", "1"},
        {"3 <> 3", "0"},
        {"10 - 2 - 3", "5"},
        {"-5 + 2", "-3"},
        {"\"abc\" < \"abd\"", "1"},
        {"\"abc\" = \"abd\"", "0"},
        {"\"01/02/2024\" > \"31/01/2024\"", "1"},
        {"\"10:00:00\" < \"9:00:00\"", "0"},
        // "<=" and ">=" hold on equality and on one side only, for numbers, texts and dates.
        {"3 <= 3", "1"},
        {"4 <= 3", "0"},
        {"3 >= 3", "1"},
        {"3 >= 4", "0"},
        {"-2 >= -10", "1"},
        {"\"abc\" <= \"abc\"", "1"},
        {"\"abd\" <= \"abc\"", "0"},
        {"\"abc\" >= \"abd\"", "0"},
        {"\"01/02/2024\" >= \"31/01/2024\"", "1"},  // as texts it would be less
        {"\"01/02/2024\" <= \"31/01/2024\"", "0"},
        {"\"01/02/2024\" <= \"01/02/2024\"", "1"},
        // Values of text type compare as texts, even when they read as numbers (but as
        // times when both read as times: "10" and "9" are 10:00 and 9:00).
        {"\"10.5\" < \"9.5\"", "1"},
        {"\"10.5\" >= \"9.5\"", "0"},
        {"10.5 < 9.5", "0"},
        {"\"10\" < \"9\"", "0"},
        // The remainder takes the sign of the dividend.
        {"-7 % 3", "-1"},
        {"7 % -3", "1"},
        {"-7 % -3", "-1"},
        {"-7.5 % 2", "-1.5"},
        // A leading minus negates a number and leaves a text that is no number as it is.
        {"-\"abc\"", "abc"},
        {"-\"5\"", "-5"},
        {"-(2 - 5)", "3"},
        {"\"x\"", "x"},
        {"0.1 + 0.2", "0.3"},
        {"1000000 * 1000000 * 100000000", "1E20"},
        {"2 ^ -1", "0.5"},
        {"True + 1", "2"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.eval(QString::fromUtf8(c.expr)), QString::fromUtf8(c.value)) << c.expr;
}

TEST(Evaluator, CommaDecimalSeparator)
{
    ScriptFixture f;
    ScriptFormatSettings fs;
    fs.decimalSeparator = u',';
    f.host.setFormatSettings(fs);
    EXPECT_EQ(f.eval(QStringLiteral("7 / 2")), QStringLiteral("3,5"));
}

TEST(Evaluator, RemainderByZeroFails)
{
    ScriptFixture f;
    EXPECT_THROW(f.eval(QStringLiteral("7 % 0")), EDivByZero);
}

TEST(Evaluator, PlainTextIsReturnedUnchanged)
{
    ScriptFixture f;
    QString r;
    int tc = 6;
    f.engine.EvaluateExpression(nullptr, QStringLiteral("abc"), false, r, nullptr, nullptr, tc);
    EXPECT_EQ(r, QStringLiteral("abc"));
    f.engine.EvaluateExpression(nullptr, QStringLiteral("abc"), true, r, nullptr, nullptr, tc);
    EXPECT_EQ(r, QStringLiteral("<Σφάλμα>"));
}

TEST(Evaluator, ArgumentListRunsToTheEndOfTheExpression)
{
    ScriptFixture f;
    auto p = f.run(QStringLiteral("a = \"hello\"\nn = len(a) + 1\nm = len(\"ab\")"));
    Q_UNUSED(p);
    auto q = f.compile(QStringLiteral("a = \"hello\"\nn = len(a) + 1\nm = 1 + len(\"ab\")"));
    q->ExecLine(nullptr);
    EXPECT_EQ(f.var(*q, QStringLiteral("n")), QStringLiteral("5"));
    EXPECT_EQ(f.var(*q, QStringLiteral("m")), QStringLiteral("3"));
    // Text mode: the argument text loses its last character (the closing parenthesis).
    EXPECT_EQ(f.eval(QStringLiteral("len(\"abc\") + 1")), QStringLiteral("3"));
}

TEST(Evaluator, TypesOfResults)
{
    ScriptFixture f;
    QString r;
    int tc = 0;
    f.engine.EvaluateExpression(nullptr, QStringLiteral("=\"a\""), false, r, nullptr, nullptr, tc);
    EXPECT_EQ(tc, 1);
    f.engine.EvaluateExpression(nullptr, QStringLiteral("=1+1"), false, r, nullptr, nullptr, tc);
    EXPECT_EQ(tc, 6);
}

TEST(Evaluator, IndexedVariables)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("a[2] = \"two\"\ni = 2\nb = a[i]\nc = a[5]"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.var(*p, QStringLiteral("b")), QStringLiteral("two"));
    EXPECT_EQ(f.var(*p, QStringLiteral("c")), QString());
    EXPECT_EQ(p->FindVar(QStringLiteral("a"))->Values.size(), 3);
}

TEST(Evaluator, HugeLiteralsDoNotOverrun)
{
    ScriptFixture f;
    const QString big(50000, u'9');
    const QString r = f.eval(big + QStringLiteral(" + 1"));
    EXPECT_FALSE(r.isEmpty());
    const QString text(5000, u'x');
    EXPECT_EQ(f.eval(u'"' + text + u'"').size(), 2002);
}

}  // namespace
}  // namespace zentra
