// Calls compiled into expression plans: the arguments read from their plans and the
// called name looked for once must give what the walk of the same tokens gives, and a
// built-in replaced while a loop runs must be the one called from then on.

#include "rendering_page.h"
#include "script_fixture.h"

#include "script/report_page.h"
#include "script/script_error.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

const char* const kLibraryTail = "\nend\n"
                                 "fun Twice(n)\nresult = n * 2\nend\n"
                                 "fun Join(a, b, c)\nresult = strcat(a, \"|\", b, \"|\", c)\nend\n"
                                 "proc Nothing(n)\nx = n\nend\n"
                                 "fun Fact(n)\nresult = 1\nif n > 1 then\nresult = n * Fact(n - 1)\nendif\nend\n"
                                 "fun Half(n)\nresult = n / 2\nend\n"
                                 "fun Word()\nresult = \"x\"\nend\n"
                                 "fun Bump()\nt = 100\nresult = 1\nend\n"
                                 "fun Wipe()\ncall test_clear()\nresult = 2\nend\n"
                                 "fun Seven()\nresult = \"7\"\nend";

// Runs the lines inside a library procedure (after "a[2] = 5", "i = 3", "s = "ab""),
// planned or (with the trace on) walked token by token, and gives v.
QString runBody(const QString& body, bool walked)
{
    ScriptFixture f;
    f.engine.commands().add(QStringLiteral("test_clear"), [](CommandCall& call) {
        TProcedure* scope = call.procedure->SharedScope() ? call.procedure->owner() : call.procedure;
        scope->ClearVars();
    });
    auto lib = f.compile(QStringLiteral("lib\nproc Main()\na[2] = 5\ni = 3\ns = \"ab\"\n") + body
                         + QString::fromLatin1(kLibraryTail));
    RunState().ScriptTrace = walked;
    lib->subProcedures()[0]->ExecLine(nullptr);
    RunState().ScriptTrace = false;
    return f.var(*lib, QStringLiteral("v"));
}

// Runs "v = <expression>" the same way.
QString runExpression(const QString& expression, bool walked)
{
    return runBody(QStringLiteral("v = ") + expression, walked);
}

TEST(CallPlans, PlannedCallsGiveWhatTheWalkGives)
{
    // Each expression with the value both ways must give; the walk is the reference.
    struct Case {
        const char* expression;
        const char* value;
    } const cases[] = {
        // The argument list runs to the end of the expression and splits at every comma:
        // "* 3 - 1" is in the argument, and so is the rest of a nested call's list.
        {"Twice(i) * 3 - 1", "6"},
        {"1 + Twice(i)", "7"},
        {"(Twice(i)) + 1", "6"},
        {"strcat(Twice(2), \"/\", Twice(i))", "4/6"},
        {"Join(s, i; 7)", "ab|3|7"},
        {"Join(, , )", "||"},
        {"Join()", "||"},
        {"Twice()", "0"},
        {"Twice(a[2]) + 0", "10"},
        {"Twice(-a[2])", "-10"},
        {"len(s) + 1", "2"},
        {"len(strcat(s, s))", "2"},
        {"Twice(x.y)", "0"},
        {"Twice(2.5)", "5"},
        {"Twice(Twice(Twice(1)))", "8"},
        {"Fact(5)", "120"},
        {"Nothing(4)", ""},
        {"NoSuchRoutine(4)", ""},
        {"iif(Twice(1) = 2, \"y\", \"n\")", "n"},
        {"Twice(2) = \"4\"", "4"},
        // Whole numbers passed as numbers read as their texts wherever a text is wanted.
        {"Join(i, i + 1, i * 2)", "3|4|6"},
        {"Join(i / 2, -i, a[2] * 1)", "1.5|-3|5"},
        {"Fact(i + 2)", "120"},
        // Literals and variables that are whole numbers pass their numbers beside their
        // texts; any other text passes as it is written.
        {"Join(7, \"007\", 0)", "7|007|0"},
        {"Twice(\"007\")", "14"},
        {"Join(strcat(i), i, a[2])", "3|3|5"},
        {"Join(len(s), s, -2)", "2|ab|-2"},
        // Whole numbers around a call: its result joins them as a number, a decimal number
        // or a text alike.
        {"i + Twice(2.5)", "8"},
        {"i * 2 - 1 + Twice(i)", "11"},
        {"-i + Twice(i)", "3"},
        {"i - Half(3)", "1.5"},
        {"i + Word()", "3"},
        {"i + Nothing(4)", "3"},
        {"999999999999999 + Twice(1)", "1E15"},
        {"999999999999998 + Twice(1)", "1E15"},
        {"s + Twice(i)", "6"},
        {"i - Twice(1)", "1"},
        {"i - Twice(i)", "-3"},
        {"20 - i * Twice(i)", "2"},
        {"i + Seven()", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const QString expression = QString::fromLatin1(c.expression);
        const QString walked = runExpression(expression, true);
        EXPECT_EQ(walked, QString::fromLatin1(c.value));
        EXPECT_EQ(runExpression(expression, false), walked);
    }
}

// A line adding whole numbers around a call reads the operands before the call as they
// were then and stores where the walk stores, whatever the call did to the variables.
TEST(CallPlans, SumsAroundACallLeaveWhatTheWalkLeaves)
{
    struct Case {
        const char* body;
        const char* value;
    } const cases[] = {
        {"k[2] = i + Twice(i)\nv = k[2]", "9"},
        {"k[i] = 1 + Twice(a[2])\nv = k[3]", "11"},
        {"t = 5\nt = t + Bump()\nv = t", "6"},  // Bump set t to 100 meanwhile
        {"t = 5\nt = t + Wipe()\nv = t", ""},   // the variables went meanwhile: t and v are stored nowhere
        {"for j = 1 to 3\nt = t + Twice(j)\nnext\nv = t", "12"},  // t empty at first
        {"k[2000000] = i + Twice(i)\nv = 1", "1"},                // the element is out of range
        // A function's result is a text; the sum around it is a number, compared as one
        // after (a comparison goes by its last operand's type: as texts, 36 and 194 come
        // after 100 and before 50), whatever its target held before.
        {"t = i * 10 + Twice(i)\nif 100 < t then\nv = \"text\"\nelse\nv = \"number\"\nendif", "number"},
        {"t = \"ab\"\nt = 200 - Twice(i)\nif 50 > t then\nv = \"text\"\nelse\nv = \"number\"\nendif", "number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const QString body = QString::fromLatin1(c.body);
        const QString walked = runBody(body, true);
        EXPECT_EQ(walked, QString::fromLatin1(c.value));
        EXPECT_EQ(runBody(body, false), walked);
    }
}

// While a report page renders, its cells and fields come before the variables of their
// names, in a line adding whole numbers around a call as in any other.
TEST(CallPlans, ALineAroundACallReadsTheRenderingPagesCellsAndFields)
{
    const test::RenderingPage page(true);
    const ReportPageScope rendering(&page);
    struct Case {
        const char* expression;
        const char* value;
    } const cases[] = {
        {"i + Twice(i)", "120"},
        {"s * 10 - Twice(a[2])", "10"},
        {"a[2] + Twice(s)", "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        for (const bool walked : {true, false})
            EXPECT_EQ(runExpression(QString::fromLatin1(c.expression), walked), QString::fromLatin1(c.value))
                << (walked ? "walked" : "planned");
    }
}

TEST(CallPlans, ACallAfterTheLibraryVariablesWereClearedWritesTheNewOnes)
{
    // A call finds the variables of its parameters once; a host that clears the library's
    // variables between runs must not leave the next call writing the ones that went. (The
    // compiled lines still name variables by their old places, so only the parameters,
    // which no line writes, are compared.)
    ScriptFixture f;
    auto lib =
        f.compile(QStringLiteral("lib\nproc Main()\ncall Join(7, \"x\", 8)") + QString::fromLatin1(kLibraryTail));
    TProcedure& main = *lib->subProcedures()[0];
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        main.ExecLine(nullptr);
        EXPECT_EQ(f.var(*lib, QStringLiteral("a")), QStringLiteral("7"));
        EXPECT_EQ(f.var(*lib, QStringLiteral("b")), QStringLiteral("x"));
        EXPECT_EQ(f.var(*lib, QStringLiteral("c")), QStringLiteral("8"));
        lib->ClearVars();
    }
}

TEST(CallPlans, ABuiltinReplacedDuringALoopIsCalledFromThen)
{
    ScriptFixture f;
    f.engine.functions().add(QStringLiteral("Pick"), [](FunctionCall& c) { c.result = QStringLiteral("old"); });
    f.engine.commands().add(QStringLiteral("Swap"), [](CommandCall& c) {
        c.engine.functions().add(QStringLiteral("Pick"),
                                 [](FunctionCall& call) { call.result = QStringLiteral("new") + call.args.at(0); });
    });
    auto p = f.compile(QStringLiteral("for i = 1 to 3\nv[i] = Pick(i)\ncall Swap()\nnext"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.var(*p, QStringLiteral("v"), 1), QStringLiteral("old"));
    EXPECT_EQ(f.var(*p, QStringLiteral("v"), 2), QStringLiteral("new2"));
    EXPECT_EQ(f.var(*p, QStringLiteral("v"), 3), QStringLiteral("new3"));
}

TEST(CallPlans, ABuiltinAddedLaterTakesANameFromASibling)
{
    // A built-in function of the name is looked for before the caller's library.
    ScriptFixture f;
    auto lib = f.compile(QStringLiteral("lib\nproc Main()\nv = Twice(1)") + QString::fromLatin1(kLibraryTail));
    lib->subProcedures()[0]->ExecLine(nullptr);
    EXPECT_EQ(f.var(*lib, QStringLiteral("v")), QStringLiteral("2"));
    f.engine.functions().add(QStringLiteral("twice"), [](FunctionCall& c) { c.result = QStringLiteral("built-in"); });
    lib->subProcedures()[0]->ExecLine(nullptr);
    EXPECT_EQ(f.var(*lib, QStringLiteral("v")), QStringLiteral("built-in"));
}

TEST(CallPlans, ParametersAndResultStayTheFramesOwnWithLocals)
{
    // With "locals" each nested procedure keeps its parameters and result: a caller's
    // variables of the same names are left alone.
    ScriptFixture f;
    auto lib = f.compile(QStringLiteral("lib\nlocals\nproc Main()\nn = 5\nresult = \"mine\"\nfor k = 1 to 3\n"
                                        "t = Twice(k)\nnext\nend\nfun Twice(n)\nresult = n * 2\nend"));
    TProcedure& main = *lib->subProcedures()[0];
    main.ExecLine(nullptr);
    EXPECT_EQ(f.var(main, QStringLiteral("t")), QStringLiteral("6"));
    EXPECT_EQ(f.var(main, QStringLiteral("n")), QStringLiteral("5"));
    EXPECT_EQ(f.var(main, QStringLiteral("result")), QStringLiteral("mine"));
}

// The argument list of a depth of calls serves call after call and keeps its texts: a call
// with fewer arguments, or with an empty one, must not see what an earlier call passed.
TEST(CallPlans, ArgumentListsServingManyCallsShowOnlyTheirOwnArguments)
{
    ScriptFixture f;
    f.engine.functions().add(QStringLiteral("Args"), [](FunctionCall& c) {
        QStringList seen{QString::number(c.args.count())};
        for (int i = 0; i < 4; ++i)
            seen.append(c.args.at(i));
        c.result = seen.join(u'|');
    });
    const QString text = QStringLiteral("t = \"t\"\nfor i = 1 to 2\nx[i] = Args(t, i, \"z\")\ny[i] = Args(\"y\")\n"
                                        "z[i] = Args(t, , \"q\")\nw[i] = Args()\nnext");
    for (const bool walked : {false, true}) {
        SCOPED_TRACE(walked ? "walked" : "planned");
        auto p = f.compile(text);
        RunState().ScriptTrace = walked;
        p->ExecLine(nullptr);
        RunState().ScriptTrace = false;
        for (int i = 1; i <= 2; ++i) {
            EXPECT_EQ(f.var(*p, QStringLiteral("x"), i), QStringLiteral("3|t|%1|z|").arg(i));
            EXPECT_EQ(f.var(*p, QStringLiteral("y"), i), QStringLiteral("1|y|||"));
            EXPECT_EQ(f.var(*p, QStringLiteral("z"), i), QStringLiteral("3|t||q|"));
            EXPECT_EQ(f.var(*p, QStringLiteral("w"), i), QStringLiteral("1||||"));  // "()" is one empty argument
        }
    }
}

// A frame keeps its lexer from run to run: a call whose statement failed halfway through
// the arguments of a nested call must leave nothing behind for the next calls of the frame.
TEST(CallPlans, ACallAfterOneThatFailedInsideItsArgumentsSeesOnlyItsOwn)
{
    ScriptFixture f;
    f.engine.functions().add(QStringLiteral("Boom"), [](FunctionCall& c) {
        if (c.args.at(0) == u"2")
            throw ERangeError();
        c.result = c.args.at(0);
    });
    const QString text =
        QStringLiteral("lib\nproc Main()\nfor k = 1 to 3\nv[k] = Tag(k, \"q\")\nnext\nend\n"
                       "fun Tag(p, q)\nx = Pair(p, Boom(p), q)\nresult = strcat(p, \"/\", q, \"/\", x)\nend\n"
                       "fun Pair(a, b)\nresult = strcat(a, \"-\", b)\nend");
    for (const bool walked : {false, true}) {
        SCOPED_TRACE(walked ? "walked" : "planned");
        auto lib = f.compile(text);
        RunState().ScriptTrace = walked;
        lib->subProcedures()[0]->ExecLine(nullptr);
        RunState().ScriptTrace = false;
        EXPECT_EQ(f.var(*lib, QStringLiteral("v"), 1), QStringLiteral("1/q/1-1"));
        // The failed line left x as the call before set it.
        EXPECT_EQ(f.var(*lib, QStringLiteral("v"), 2), QStringLiteral("2/q/1-1"));
        EXPECT_EQ(f.var(*lib, QStringLiteral("v"), 3), QStringLiteral("3/q/3-3"));
    }
}

// A line that calls a function is counted before the function's own lines run: under any
// step budget a loop of such lines stops on the same line, with the same values, planned
// or walked.
TEST(CallPlans, TheStepBudgetStopsALoopOfCallsWhereTheWalkStops)
{
    const QString text = QStringLiteral("lib\nproc Main()\nn = 0\nfor i = 1 to 4\nn = n + Twice(i)\ncall Nothing(i)\n"
                                        "next\nv = n")
                         + QString::fromLatin1(kLibraryTail);
    for (qint64 budget = 0; budget <= 30; ++budget) {
        SCOPED_TRACE(budget);
        QStringList seen[2];
        for (const bool walked : {false, true}) {
            ScriptFixture f;
            auto lib = f.compile(text);
            TProcedure& main = *lib->subProcedures()[0];
            RunState().StepBudget = budget;
            RunState().WalkOnly = walked;
            main.ExecLine(nullptr);
            seen[walked] = {f.var(*lib, QStringLiteral("n")),   f.var(*lib, QStringLiteral("i")),
                            f.var(*lib, QStringLiteral("x")),   f.var(*lib, QStringLiteral("v")),
                            QString::number(main.activeLine()), QString::number(RunState().StepBudget)};
        }
        EXPECT_EQ(seen[0], seen[1]);
    }
}

}  // namespace
}  // namespace zentra
