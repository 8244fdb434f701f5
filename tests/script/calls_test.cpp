#include "script_fixture.h"

#include "core/context/zthread.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace zentra {
namespace {

using test::ScriptFixture;

TEST(Calls, CacheProcedureWritesParametersBack)
{
    ScriptFixture f;
    f.host.files[QStringLiteral("inc")] = {QStringLiteral("proc Inc(v)"), QStringLiteral("v = v + 1"),
                                           QStringLiteral("end")};
    auto p = f.compile(QStringLiteral("x = 1\ncall Inc(x)\ncall Inc(x + 10)\ncall message(x)"));
    p->ExecLine(nullptr);
    // Both calls pass x itself by reference: the expression's value is replaced by x's.
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("3")});
}

// A cached procedure keeps its variables from call to call, each session its own: a
// counter counts on in its session, starts at one in another, and starts afresh once its
// file is reloaded. A call of itself runs while the kept frame is busy and must neither
// disturb it nor fail.
TEST(Calls, CachedProceduresKeepTheirVariablesPerSession)
{
    ScriptFixture f;
    f.host.files[QStringLiteral("counter")] = {QStringLiteral("proc Counter()"), QStringLiteral("n = n + 1"),
                                               QStringLiteral("call message(n)"), QStringLiteral("end")};
    f.host.files[QStringLiteral("down")] = {
        QStringLiteral("fun Down(k)"), QStringLiteral("result = 0"),           QStringLiteral("if k > 0 then"),
        QStringLiteral("m = k - 1"),   QStringLiteral("result = 1 + Down(m)"), QStringLiteral("endif"),
        QStringLiteral("end")};
    TZThread one, two;
    auto caller = f.compile(QStringLiteral("call Counter()"));
    for (TZThread* session : {&one, &one, &two, &one, &two})
        caller->ExecLine(session);
    EXPECT_EQ(f.host.messages, (QStringList{"1", "2", "1", "3", "2"}));

    f.host.messages.clear();
    ASSERT_NE(f.engine.code().GetProcedure(QStringLiteral("counter"), true, nullptr), nullptr);
    caller->ExecLine(&one);
    EXPECT_EQ(f.host.messages, QStringList{"1"});

    f.host.messages.clear();
    auto recursive = f.compile(QStringLiteral("call message(Down(3))\ncall message(Down(2))"));
    recursive->ExecLine(&one);
    EXPECT_EQ(f.host.messages.join(u'|').toStdString(), "3|2");
    EXPECT_EQ(f.host.traces.join(u'|').toStdString(), "");
}

TEST(Calls, SiblingProceduresGetValuesOnly)
{
    ScriptFixture f;
    f.host.files[QStringLiteral("b")] = {QStringLiteral("proc B(v)"), QStringLiteral("call message(\"cache\")"),
                                         QStringLiteral("end")};
    auto lib = f.compile(QStringLiteral(
        "lib\nproc A()\nx = 1\ncall B(x)\ncall message(x)\nend\nproc B(v)\nv = 99\ncall message(\"sibling\")\nend"));
    lib->subProcedures()[0]->ExecLine(nullptr);
    EXPECT_EQ(f.host.messages, (QStringList{QStringLiteral("sibling"), QStringLiteral("1")}));
    // Without "locals", B's parameter v and A's x are both library variables; the
    // sibling changed v only.
    EXPECT_EQ(f.var(*lib, QStringLiteral("x")), QStringLiteral("1"));
}

TEST(Calls, UserFunctionsReturnResult)
{
    ScriptFixture f;
    f.host.files[QStringLiteral("twice")] = {QStringLiteral("fun Twice(n)"), QStringLiteral("result = n * 2"),
                                             QStringLiteral("end")};
    auto p = f.compile(QStringLiteral("y = Twice(21)\nz = nothing(1)\ncall message(y, \"/\", z)"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("42/")});
}

TEST(Calls, CachedProcedureIsFoundInAnyCaseAndReloaded)
{
    ScriptFixture f;
    f.host.files[QStringLiteral("pp")] = {QStringLiteral("x = 1")};
    TProcedure* first = f.engine.code().GetProcedure(QStringLiteral("PP"), false, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(f.engine.code().GetProcedure(QStringLiteral("pp"), false, nullptr), first);
    f.host.files[QStringLiteral("pp")] = {QStringLiteral("x = 2"), QStringLiteral("y = 3")};
    EXPECT_EQ(first->code().Lines.size(), 1);
    EXPECT_EQ(f.engine.code().GetProcedure(QStringLiteral("pp"), true, nullptr), first);
    EXPECT_EQ(first->code().Lines.size(), 2);
    f.host.files.remove(QStringLiteral("pp"));
    EXPECT_EQ(f.engine.code().GetProcedure(QStringLiteral("pp"), false, nullptr), nullptr);
}

TEST(Calls, CacheGrowsByTwenty)
{
    ScriptFixture f;
    for (int i = 0; i < 100; ++i) {
        const QString name = QStringLiteral("p%1").arg(i);
        f.host.files[name] = {QStringLiteral("x = 1")};
        f.engine.code().GetProcedure(name, false, nullptr);
    }
    EXPECT_EQ(f.engine.code().Count(), 100);
    EXPECT_EQ(f.engine.code().Capacity(), 119);
}

TEST(Calls, StackLimit)
{
    ScriptFixture f;
    f.host.files[QStringLiteral("deep")] = {QStringLiteral("proc Deep()"), QStringLiteral("call Deep()"),
                                            QStringLiteral("end")};
    TProcedure* deep = f.engine.code().GetProcedure(QStringLiteral("deep"), false, nullptr);
    ASSERT_NE(deep, nullptr);
    deep->ExecLine(nullptr);
    EXPECT_TRUE(f.host.terminateRequested);
    EXPECT_TRUE(f.host.traces.contains(QStringLiteral("OrvoScript stack overflow (over 1000)")));
    EXPECT_TRUE(RunState().LastError.contains(QStringLiteral("Range check error")));
    EXPECT_EQ(RunState().CallDepth, 0);
}

// The limit of call levels at its edge. With the calling line's procedure running, Down(n)
// puts n + 1 more on the stack: at 1000 running the next call is traced and the
// application asked to end while the run goes on; one level deeper the call fails. On a
// thread with room for far more, so only the script's limit decides.
TEST(Calls, TheCallsUpToTheLimitRunTheOneAtItIsTracedAndOneMoreFails)
{
    const struct {
        int n;
        const char* value;
        bool traced;
        const char* error;
    } cases[] = {
        {998, "998", false, ""},
        {999, "999", true, ""},
        {1000, "999", true, "line 5 of Down: Range check error"},
    };
    for (const auto& c : cases) {
        ScriptFixture f;
        f.host.files[QStringLiteral("down")] = {
            QStringLiteral("fun Down(k)"), QStringLiteral("result = 0"),           QStringLiteral("if k > 0 then"),
            QStringLiteral("m = k - 1"),   QStringLiteral("result = 1 + Down(m)"), QStringLiteral("endif"),
            QStringLiteral("end")};
        QString value, error;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            auto p = f.compile(QStringLiteral("x = Down(%1)").arg(c.n));
            p->ExecLine(nullptr);
            value = f.var(*p, QStringLiteral("x"));
            error = RunState().LastError;
        }));
        thread->setStackSize(256u * 1024 * 1024);
        thread->start();
        ASSERT_TRUE(thread->wait(120000)) << c.n;
        EXPECT_EQ(value, QLatin1String(c.value)) << c.n;
        EXPECT_EQ(error, QLatin1String(c.error)) << c.n;
        EXPECT_EQ(f.host.traces.contains(QStringLiteral("OrvoScript stack overflow (over 1000)")), c.traced) << c.n;
        EXPECT_EQ(f.host.terminateRequested, c.traced) << c.n;
    }
}

TEST(Calls, AThreadWithASmallStackStopsDeepRecursionCleanly)
{
    // A server thread may have far less stack than 1000 script levels need: the run
    // must end with the same script error, not take the process down.
    ScriptFixture f;
    f.host.files[QStringLiteral("deep")] = {
        QStringLiteral("proc Deep()"), QStringLiteral("y = Down(1)"),          QStringLiteral("end"),
        QStringLiteral("fun Down(k)"), QStringLiteral("result = Down(k + 1)"), QStringLiteral("end")};
    bool finished = false;
    QString lastError;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        TProcedure* deep = f.engine.code().GetProcedure(QStringLiteral("deep"), false, nullptr);
        ASSERT_NE(deep, nullptr);
        deep->ExecLine(nullptr);
        lastError = RunState().LastError;
        finished = true;
    }));
    // The thread sanitizer keeps its state of each thread at the top of the thread's stack:
    // the thread gets that much more, and still far less than 1000 levels need.
#if defined(__SANITIZE_THREAD__)
    constexpr uint kSanitizerState = 2 * 1024 * 1024;
#else
    constexpr uint kSanitizerState = 0;
#endif
    thread->setStackSize(512 * 1024 + kSanitizerState);
    thread->start();
    // No time limit of its own: under a sanitizer on a loaded machine the 1000 levels took
    // over a minute; a run that never ends is the test's time-out.
    thread->wait();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(f.host.terminateRequested);
    EXPECT_TRUE(lastError.contains(QStringLiteral("Range check error"))) << lastError.toStdString();
}

TEST(Calls, TooManyArgumentsFailTheCall)
{
    ScriptFixture f;
    f.host.files[QStringLiteral("many")] = {QStringLiteral("proc Many(a)"), QStringLiteral("end")};
    QString args;
    for (int i = 0; i < 21; ++i)
        args += QStringLiteral("%1,").arg(i);
    args.chop(1);
    auto p = f.compile(QStringLiteral("call Many(%1)").arg(args));
    p->SetName(QStringLiteral("P"));
    TProcedure* many = f.engine.code().GetProcedure(QStringLiteral("many"), false, nullptr);
    many->SetVar(QStringLiteral("_CANCEL"), QStringLiteral("old"), 1, 0);
    p->ExecLine(nullptr);
    EXPECT_EQ(f.var(*many, QStringLiteral("_CANCEL")), QStringLiteral("old"));
    EXPECT_TRUE(RunState().LastError.contains(QStringLiteral("Range check error")));
}

TEST(Calls, LaterFamiliesFailWithTheirName)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("call openformtop(\"X\")\nv = TopForm()"));
    p->SetName(QStringLiteral("P"));
    p->ExecLine(nullptr);
    EXPECT_TRUE(f.host.traces[0].contains(
        QStringLiteral("The command OpenFormTop (forms and the main window) is not wired into this engine")));
    EXPECT_TRUE(f.host.traces[1].contains(
        QStringLiteral("The function TopForm (forms, controls and dialogs) is not wired into this engine")));
}

TEST(Calls, DottedNamesNeverReachTables)
{
    ScriptFixture f;
    f.host.files[QStringLiteral("x.message")] = {QStringLiteral("call message(\"no\")")};
    EXPECT_TRUE(f.run(QStringLiteral("call x.message(\"a\")\ncall SendZentraLog()")).isEmpty());
}

TEST(Calls, LibraryRoutinesCompareExactly)
{
    ScriptFixture f;
    EXPECT_EQ(f.eval(QStringLiteral("CheckAFM(\"090000045\")")), QStringLiteral("1"));
    EXPECT_EQ(f.eval(QStringLiteral("CheckAFM(\"090000046\")")), QStringLiteral("0"));
    EXPECT_EQ(f.eval(QStringLiteral("checkafm(\"090000045\")")), QString());
}

TEST(Calls, ArrayCommands)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral(
        "a = 0\ncall setdims(\"a\", 3, 4, 0)\ncall setvar(\"a\", \"v\", 2, 3)\nb = getvar(\"a\", 2, 3)"));
    p->ExecLine(nullptr);
    TVar* a = p->FindVar(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Rank, 2);
    EXPECT_EQ(a->Values.value(8), QStringLiteral("v"));
    EXPECT_EQ(f.var(*p, QStringLiteral("b")), QStringLiteral("v"));
}

TEST(Variables, StoreMarksChanges)
{
    ScriptFixture f;
    TProcedure store(f.engine);
    store.MakeVarStore();
    store.SetVarEx(QStringLiteral("v"), QStringLiteral("1"), 3, 0, QStringLiteral("x"));
    store.SetVar(QStringLiteral("v"), QStringLiteral("2"), 1, 0);
    QString value, status;
    int tc = 0;
    store.GetVarEx(QStringLiteral("v"), value, tc, 0, status);
    EXPECT_EQ(status, QStringLiteral("*x"));
    EXPECT_EQ(tc, 3);  // SetVar keeps the store's type code
    store.SetVar(QStringLiteral("v"), QStringLiteral("3"), 1, 0);
    store.GetVarEx(QStringLiteral("v"), value, tc, 0, status);
    EXPECT_EQ(status, QStringLiteral("*x"));
    store.SetVar(QStringLiteral("w"), QStringLiteral("1"), 1, 5);
    EXPECT_EQ(store.FindVar(QStringLiteral("w"))->Values.size(), 6);
}

}  // namespace
}  // namespace zentra

namespace zentra {
namespace {

class WebHost : public test::TestHost {
public:
    QString CallerType(TZThread*) const override { return QStringLiteral("web"); }
};

TEST(ScriptCommands, SessionValuesErrorsAndDesignerWindows)
{
    test::ScriptFixture f;
    auto p = f.compile(QStringLiteral("call SetThrVal(\"k\", \"v\")\nx = GetThrVal(\"k\")\ncall SetErrorFlag(1)\n"
                                      "call raise_exception(\"boom\")\ne = GetErrorMsg()\nfl = GetErrorFlag()\n"
                                      "call raise_exception(\"\")\ncall design_form()\ncall trace(\"a\", \"b\")"));
    p->SetName(QStringLiteral("P"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.var(*p, QStringLiteral("x")), QStringLiteral("v"));
    EXPECT_EQ(f.var(*p, QStringLiteral("e")), QStringLiteral("boom"));
    EXPECT_EQ(f.var(*p, QStringLiteral("fl")), QStringLiteral("1"));
    EXPECT_EQ(f.host.traces.last(), QStringLiteral("ab"));
    EXPECT_TRUE(f.host.traces.join(u'\n').contains(QStringLiteral("not available until the designer exists")));
    EXPECT_EQ(RunState().ErrorCount, 2);  // raise_exception("boom") and design_form
}

TEST(ScriptCommands, SetClassDoesNothingInWebSessions)
{
    WebHost host;
    ScriptEngine engine(&host);
    TProcedure p(engine);
    p.SetSource({QStringLiteral("o = 1"), QStringLiteral("call SetClass(\"o\", \"TPanel\")")});
    p.Compile(nullptr);
    p.ExecLine(nullptr);
    QString cls;
    p.GetVarClass(QStringLiteral("o"), cls);
    EXPECT_TRUE(cls.isEmpty());
    RunState() = ScriptRunState{};
}

}  // namespace
}  // namespace zentra

namespace zentra {
namespace {

TEST(Calls, FunctionsInsideArgumentsKeepTheCallsReferences)
{
    test::ScriptFixture f;
    f.host.files[QStringLiteral("setfirst")] = {QStringLiteral("proc SetFirst(v, w)"), QStringLiteral("v = 7"),
                                                QStringLiteral("end")};
    auto p = f.compile(QStringLiteral("x = 1\ny = \"ab\"\ncall SetFirst(x, len(y))\ncall message(x, \"/\", y)"));
    p->ExecLine(nullptr);
    // The parameter v is x's: written back into x; y keeps its value.
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("7/ab")});
}

}  // namespace
}  // namespace zentra

namespace zentra {
namespace {

// Arguments built from literals, variables and operators are read without a lexer of
// their own: the values, their order and what a call writes back must not change.
TEST(Calls, ComputedArgumentsKeepValuesOrderAndReferences)
{
    struct Case {
        const char* name;
        const char* program;
        const char* expected;
    } const cases[] = {
        {"texts and numbers keep their kind", "call Show(\"ab\", 1 + 2 * 3, \"/\")", "ab/7"},
        {"a call inside an argument", "call message(Twice(2 * Twice(3)))", "24"},
        {"an element as argument", "a[2] = 5\ncall message(Twice(a[2]), \"/\", Twice(-a[2]))", "10/-10"},
        {"recursion through an argument", "call message(Down(4))", "4"},
        {"a parameter written back to the variable passed", "x = 1\ncall Bump(x)\ncall Bump(x)\ncall message(x)", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptFixture f;
        // Bump is a cached procedure: it writes its parameter back to the caller's variable.
        f.host.files[QStringLiteral("bump")] = {QStringLiteral("proc Bump(v)"), QStringLiteral("v = v + 1"),
                                                QStringLiteral("end")};
        auto lib = f.compile(QStringLiteral("lib\nproc Main()\n") + QString::fromLatin1(c.program)
                             + QStringLiteral("\nend\n"
                                              "proc Show(tag, k, sep)\ncall message(tag, sep, k)\nend\n"
                                              "fun Twice(n)\nresult = n * 2\nend\n"
                                              "fun Down(n)\nresult = 0\nif n > 0 then\nresult = 1 + Down(n - 1)\n"
                                              "endif\nend"));
        lib->subProcedures()[0]->ExecLine(nullptr);
        EXPECT_EQ(f.host.messages, QStringList{QString::fromLatin1(c.expected)});
    }
}

// A called function's first lines that are plain instructions run on the caller's lexer,
// in the middle of the caller's statement: the statement goes on as it was (a walked line
// reads its tokens on after the call), and the function's other lines run the general way
// from where the plain ones stopped, an error in them named by the function's own line.
// Each program leaves what its walk (the reference, every line walked) leaves.
TEST(Calls, AFunctionsPlainLinesRunInsideTheCallersStatement)
{
    struct Case {
        const char* name;
        const char* program;
        const char* expected;  // what "message" wrote, each text followed by "|"
    } const cases[] = {
        {"a walked condition reads on after the call", "if Twice(2) = 4 then x = Twice(5) + 1\ncall message(x)", "10|"},
        {"an index that calls", "a[3] = 0\na[Twice(1)] = 3\ncall message(a[2])", "|"},
        {"a loop not entered after the plain lines", "call message(Sum(0), \"/\", Sum(4))", "1/1|"},
        {"a call after the plain lines", "call message(Quad(3))", "12|"},
        {"a failing plain line", "call message(Half(8), \"/\", Twice(Half(2)))", "4/2|"},
        // The library's variables are its functions' too: every argument is read before
        // the first parameter is written. (A call's argument list runs to the end of its
        // expression: the calls stand alone.)
        {"arguments that are the parameters, swapped", "a = \"x\"\nb = 2\nr = Pair(b, a)\ncall message(r)", "2-x|"},
        {"whole numbers swapped", "a = 1 + 1\nb = 3\nr = Diff(b, a)\ncall message(r, \"/\", a, b)", "1/32|"},
        {"the function's name and _CANCEL passed",
         "Pair = \"p\"\n_CANCEL = 5\nr = Pair(Pair, _CANCEL)\ncall message(r)", "p-5|"},
        {"an empty argument and a text literal", "a = 1\nr = Pair(, \"s\")\ncall message(r)", "-s|"},
        {"a parameter not passed keeps its value", "b = 7\nr = Pair(\"007\")\ncall message(r)", "007-7|"},
        {"more arguments than parameters", "r = Pair(1, 2, 3)\ncall message(r)", "1-2|"},
    };
    const QString library = QStringLiteral("\nend\n"
                                           "fun Pair(a, b)\nresult = strcat(a, \"-\", b)\nend\n"
                                           "fun Diff(a, b)\nresult = a - b\nend\n"
                                           "fun Twice(n)\nresult = n * 2\nend\n"
                                           "fun Sum(n)\nresult = 0\nfor k = 1 to n\nresult = result + k\nnext\nend\n"
                                           "fun Quad(n)\nm = n * 2\nresult = Twice(m)\nend\n"
                                           "fun Half(n)\nresult = n % 0\nresult = n / 2\nend");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString wrote[2], error[2];
        for (const bool walk : {false, true}) {
            test::ScriptFixture f;
            RunState().WalkOnly = walk;
            auto lib = f.compile(QStringLiteral("lib\nproc Main()\n") + QString::fromLatin1(c.program) + library);
            lib->subProcedures()[0]->ExecLine(nullptr);
            for (const QString& message : f.host.messages)
                wrote[walk] += message + u'|';
            error[walk] = RunState().LastError;
        }
        EXPECT_EQ(wrote[0], QString::fromLatin1(c.expected));
        EXPECT_EQ(wrote[0], wrote[1]);
        EXPECT_EQ(error[0], error[1]);
    }
}

TEST(Calls, AnErrorInAnArgumentNamesItsLine)
{
    test::ScriptFixture f;
    f.host.files[QStringLiteral("twice")] = {QStringLiteral("fun Twice(n)"), QStringLiteral("result = n * 2"),
                                             QStringLiteral("end")};
    auto p = f.compile(
        QStringLiteral("a = 1\nb = Twice(a)\nc = Twice(7 % 0)\nd = Twice(7 + 1)\ncall message(b, \"/\", c, \"/\", d)"));
    p->SetName(QStringLiteral("P"));
    p->ExecLine(nullptr);
    EXPECT_EQ(RunState().LastError, QStringLiteral("line 3 of P: Division by zero"));
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("2//16")});
}

}  // namespace
}  // namespace zentra

namespace zentra {
namespace {

// A function whose lines are all plain runs inside its caller's run without an entry of
// its own on the call stack: what a built-in sees of the thread's run state afterwards,
// and inside a function that goes on past its plain lines, is what a walked run shows.
TEST(Calls, TheRunStateABuiltinSeesIsTheWalksAroundPlainFunctions)
{
    const QString program =
        QStringLiteral("lib\nproc Main()\nx = Twice(1)\nw = Where()\ny = Late(1)\nz = Where()\nend\n"
                       "fun Twice(n)\nresult = n * 2\nend\n"
                       "fun Late(n)\nm = n * 2\nt = Twice(m)\nresult = Where()\nend");
    QStringList seen[2];
    for (const bool walk : {false, true}) {
        test::ScriptFixture f;
        f.engine.functions().add(QStringLiteral("Where"), [&seen, walk](FunctionCall& c) {
            const ScriptRunState& rs = RunState();
            seen[walk].append(QStringLiteral("%1 %2 %3 %4")
                                  .arg(rs.CallDepth)
                                  .arg(rs.CallStack.size())
                                  .arg(rs.CurrentProcedure ? rs.CurrentProcedure->name() : QStringLiteral("-"))
                                  .arg(rs.ScriptRunning));
            c.result = QStringLiteral("0");
        });
        RunState().WalkOnly = walk;
        auto lib = f.compile(program);
        lib->subProcedures()[0]->ExecLine(nullptr);
        RunState().WalkOnly = false;
        EXPECT_EQ(f.var(*lib, QStringLiteral("x")), QStringLiteral("2"));
        EXPECT_EQ(RunState().CallDepth, 0);
        EXPECT_EQ(RunState().CurrentProcedure, nullptr);
    }
    EXPECT_EQ(seen[0].size(), 3);
    EXPECT_EQ(seen[0], seen[1]);
}

}  // namespace
}  // namespace zentra
