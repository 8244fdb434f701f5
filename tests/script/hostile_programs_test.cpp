// Programs written to hurt the engine: each must end in a script error of its statement
// (or simply run), never take the process down, and cost time in proportion to its size.

#include "script_fixture.h"

#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace zentra {
namespace {

using test::ScriptFixture;

QString nested(int depth, const QString& inner = QStringLiteral("1"))
{
    return QString(depth, u'(') + inner + QString(depth, u')');
}

// Runs the body on a thread with the stack a server thread has.
void onSmallStack(const std::function<void()>& body)
{
    // The thread sanitizer keeps its state of each thread at the top of the thread's stack.
#if defined(__SANITIZE_THREAD__)
    constexpr uint kSanitizerState = 2 * 1024 * 1024;
#else
    constexpr uint kSanitizerState = 0;
#endif
    std::unique_ptr<QThread> thread(QThread::create(body));
    thread->setStackSize(512 * 1024 + kSanitizerState);
    thread->start();
    ASSERT_TRUE(thread->wait(120000));
}

TEST(HostilePrograms, DeepParenthesesInEvalFailTheStatement)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("x = eval(t)\ny = 2"));
    p->SetVar(QStringLiteral("t"), nested(20000), 1, 0);
    p->ExecLine(nullptr);
    EXPECT_TRUE(RunState().LastError.contains(QStringLiteral("nested too deeply")))
        << RunState().LastError.toStdString();
    EXPECT_EQ(f.var(*p, QStringLiteral("y")), QStringLiteral("2"));  // the next statement runs
    EXPECT_EQ(RunState().CallDepth, 0);
}

TEST(HostilePrograms, DeepNestingOnAServerThreadStack)
{
    // One source line of 600 parentheses, a chain of 600 right-binding powers and an eval
    // of 20,000 parentheses, each on a 512 KB stack: every statement either gives its
    // value or fails with the range error, and the line after it runs.
    struct Case {
        const char* what;
        QString line;
        QString value;
        QString t;  // the text of the variable t
    };
    QString powers = QStringLiteral("1");
    for (int i = 0; i < 600; ++i)
        powers += QStringLiteral("^1");
    const Case cases[] = {
        {"parentheses", QStringLiteral("x = ") + nested(600), QStringLiteral("1"), QString()},
        {"powers", QStringLiteral("x = ") + powers, QStringLiteral("1"), QString()},
        {"eval", QStringLiteral("x = eval(t)"), QStringLiteral("1"), nested(20000)},
    };
    for (const Case& c : cases) {
        ScriptFixture f;
        QString x, y, lastError;
        onSmallStack([&] {
            auto p = f.compile(c.line + QStringLiteral("\ny = 2"));
            p->SetVar(QStringLiteral("t"), c.t, 1, 0);
            p->ExecLine(nullptr);
            x = f.var(*p, QStringLiteral("x"));
            y = f.var(*p, QStringLiteral("y"));
            lastError = RunState().LastError;
        });
        EXPECT_EQ(y, QStringLiteral("2")) << c.what;
        if (lastError.isEmpty())
            EXPECT_EQ(x, c.value) << c.what;
        else
            EXPECT_TRUE(lastError.contains(QStringLiteral("Range check error"))) << c.what << lastError.toStdString();
    }
}

TEST(HostilePrograms, ManyDistinctVariableNames)
{
    // Each name is found through the procedure's name index, whatever their number, and
    // a name differing only in case is the same variable.
    constexpr int kNames = 30000;
    QStringList lines;
    lines.reserve(kNames + 1);
    for (int i = 0; i < kNames; ++i)
        lines.append(QStringLiteral("v%1 = %1").arg(i));
    lines.append(QStringLiteral("total = V0 + v12345 + V29999"));
    ScriptFixture f;
    auto p = f.compile(lines.join(u'\n'));
    p->ExecLine(nullptr);
    EXPECT_EQ(p->VarCount(), kNames + 1);
    EXPECT_EQ(f.var(*p, QStringLiteral("v777")), QStringLiteral("777"));
    EXPECT_EQ(f.var(*p, QStringLiteral("TOTAL")), QStringLiteral("42344"));
    // A run's frame keeps the index of its variables.
    auto run = p->NewRun();
    ASSERT_TRUE(run);
    EXPECT_EQ(f.var(*run.entry, QStringLiteral("V29998")), QStringLiteral("29998"));
    run.entry->SetVar(QStringLiteral("fresh"), QStringLiteral("new"), 1, 0);
    EXPECT_EQ(f.var(*run.entry, QStringLiteral("FRESH")), QStringLiteral("new"));
    EXPECT_EQ(f.var(*p, QStringLiteral("fresh")), QString());
}

TEST(HostilePrograms, ATextOfTheMostLinesIsCompiledAndOneLineMoreIsRefusedWhole)
{
    for (const int count : {250'000, 250'001}) {
        ScriptFixture f;
        QStringList lines(count, QStringLiteral("* a comment"));
        lines.last() = QStringLiteral("x = 1");
        auto p = std::make_unique<TProcedure>(f.engine);
        p->SetName(QStringLiteral("Huge"));
        p->SetSource(lines);
        p->Compile(nullptr);
        p->ExecLine(nullptr);
        const bool refused = count > 250'000;
        EXPECT_EQ(f.var(*p, QStringLiteral("x")), refused ? QString() : QStringLiteral("1")) << count;
        EXPECT_EQ(f.host.traces.contains(
                      QStringLiteral("Compile : Huge has 250001 lines, more than the 250000 a script may have; nothing "
                                     "of it is compiled")),
                  refused)
            << count;
    }
}

// An element index may reach a million and no further: a script cannot make the process
// grow a variable without bound. The statement past it fails; the next one runs.
TEST(HostilePrograms, AnElementUpToAMillionIsKeptAndOnePastItIsARangeFault)
{
    const struct {
        const char* statement;
        const char* error;  // empty: none
    } cases[] = {
        {"a[1000000] = \"edge\"", ""},
        {"a[1000001] = \"past\"", "Range check error"},
    };
    for (const auto& c : cases) {
        ScriptFixture f;
        auto p = f.compile(QString::fromLatin1(c.statement) + QStringLiteral("\nafter = 1"));
        p->ExecLine(nullptr);
        if (*c.error)
            EXPECT_TRUE(RunState().LastError.contains(QLatin1String(c.error)))
                << c.statement << ": " << RunState().LastError.toStdString();
        else
            EXPECT_EQ(RunState().LastError, QString()) << c.statement;
        EXPECT_EQ(f.var(*p, QStringLiteral("a"), 1000000), *c.error ? QString() : QStringLiteral("edge"))
            << c.statement;
        EXPECT_EQ(f.var(*p, QStringLiteral("after")), QStringLiteral("1")) << c.statement;
    }
}

TEST(HostilePrograms, SplitIntoManyBranches)
{
    ScriptFixture f;
    auto p =
        f.compile(QStringLiteral("n = 0\nsplit_for i = 1 to 40000\nn = n + 1\nnext_branch\ncall message(n, \" \", i)"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("40000 40000")});
}

TEST(HostilePrograms, CodeObjectCallsRefuseDeadAndMadeUpHandles)
{
    const char* const statements[] = {
        "x = GetCObjValue(0, 999999, \"a.b\")",
        "x = CreateCObjObject(0, 424242, \"\", \"node\")",
        "x = CreateCObjObject(0, 0, \"full\", \"node\")",
        "x = GetCObjChild(0, dead, 0)",
        "x = SelectCObjChilds(0, dead, \"t\", \"\", \"\", \"\")",
        "call AddChildCObj(0, live, 999999)",
        "call AddChildCObj(0, dead, live)",
        "call AddVariableCObj(0, dead, \"name\", \"v\")",
        "call MoveCObjObject(0, live, dead)",
        "call DeleteCObjObject(0, dead)",
        "call InitCObjCount(0, dead)",
    };
    for (const char* statement : statements) {
        ScriptFixture f;
        auto p = f.compile(QStringLiteral("live = CreateCObjObject(0, 0, \"\", \"a\")\n"
                                          "dead = CreateCObjObject(0, 0, \"\", \"b\")\n"
                                          "call DeleteCObjObject(0, dead)\n"
                                          "x = \"untouched\"\n")
                           + QString::fromLatin1(statement));
        p->ExecLine(nullptr);
        EXPECT_TRUE(RunState().LastError.contains(QStringLiteral("names no live object"))) << statement;
        EXPECT_EQ(f.var(*p, QStringLiteral("x")), QStringLiteral("untouched")) << statement;
    }
}

}  // namespace
}  // namespace zentra
