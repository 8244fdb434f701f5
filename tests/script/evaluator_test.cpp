/*
 * Turns expression text into values along two paths and checks that they agree or differ as the
 * language wants. The fixture's eval takes the text directly, while compile followed by ExecLine
 * runs it as a statement whose result is read back from a variable. Number formats come from the
 * host, so a test sets them before it evaluates anything.
 */
#include "script_cases.h"
#include "script_fixture.h"

#include "script/script_error.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

TEST(Evaluator, ExpressionTable)
{
    ScriptFixture f;
    for (const test::ExpressionCase& c : test::kExpressionCases)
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

// A literal is written with a point before its decimals whatever the format; with a
// decimal comma and a thousands dot it still reads as written (2 * 0.24 gave 0), in a
// text expression, a compiled statement and a built-in's argument alike.
TEST(Evaluator, DecimalLiteralsReadAsWrittenWithADecimalComma)
{
    ScriptFixture f;
    ScriptFormatSettings fs;
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    f.host.setFormatSettings(fs);
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"2 * 0.24", "0,48"}, {"0.5 + 0.25", "0,75"}, {"1.5 * 2", "3"},
        {"2 * 1.000", "2"},   {"-0.5 * 4", "-2"},     {"RoundTo(2 * 0.245, -2)", "0,49"},
        {"2 * 1000", "2000"}, {"Note(0.5)", ""},
    };
    QStringList notes;
    // Note sets no result, which is why its row expects an empty value; what it was passed is
    // judged through the list.
    f.engine.functions().add(QStringLiteral("Note"), [&notes](FunctionCall& call) { notes << call.args.at(0); });
    for (const auto& c : cases) {
        const QString expression = QString::fromLatin1(c.expression);
        EXPECT_EQ(f.eval(expression), QLatin1String(c.value)) << c.expression;
        auto compiled = f.compile(QStringLiteral("v = ") + expression);
        compiled->ExecLine(nullptr);
        EXPECT_EQ(f.var(*compiled, QStringLiteral("v")), QLatin1String(c.value)) << c.expression;
    }
    // One entry comes from the text path and one from the compiled statement; both show the
    // argument in the host's format, with a comma.
    EXPECT_EQ(notes, (QStringList{"0,5", "0,5"}));
}

TEST(Evaluator, RemainderByZeroFails)
{
    ScriptFixture f;
    // Here the fault reaches the caller as an exception; inside a compiled script it ends just its
    // own line.
    EXPECT_THROW(f.eval(QStringLiteral("7 % 0")), EDivByZero);
}

TEST(Evaluator, PlainTextIsReturnedUnchanged)
{
    ScriptFixture f;
    QString r;
    int tc = 6;
    f.engine.EvaluateExpression(nullptr, QStringLiteral("abc"), false, r, nullptr, nullptr, tc);
    EXPECT_EQ(r, QStringLiteral("abc"));
    // The same text with the third argument true gives the error marker in place of the text.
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
    // Text after the call's closing parenthesis is dropped, so n is 5 and not 6; text before the
    // call still counts, so m is 1 + 2 = 3.
    EXPECT_EQ(f.var(*q, QStringLiteral("n")), QStringLiteral("5"));
    EXPECT_EQ(f.var(*q, QStringLiteral("m")), QStringLiteral("3"));
    // Text mode: the argument text loses its last character (the closing parenthesis).
    EXPECT_EQ(f.eval(QStringLiteral("len(\"abc\") + 1")), QStringLiteral("3"));
}

TEST(Evaluator, TypesOfResults)
{
    ScriptFixture f;
    QString r;
    // Starting from 0 shows that the call itself writes the code: 1 for the quoted text, 6 for the
    // sum.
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
    // Storing at index 2 makes elements 0 to 2, and reading a[5] gives empty text without growing
    // the variable.
    EXPECT_EQ(p->FindVar(QStringLiteral("a"))->Values.size(), 3);
}

TEST(Evaluator, HugeLiteralsDoNotOverrun)
{
    ScriptFixture f;
    const QString big(50000, u'9');
    const QString r = f.eval(big + QStringLiteral(" + 1"));
    EXPECT_FALSE(r.isEmpty());
    const QString text(5000, u'x');
    // The literal comes back cut to 2002 characters, not the 5000 written.
    EXPECT_EQ(f.eval(u'"' + text + u'"').size(), 2002);
}

}  // namespace
}  // namespace zentra
