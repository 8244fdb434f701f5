#include "script/script_debugger.h"
#include "script_fixture.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace zentra {
namespace {

// Scripts run on several threads at once: the procedure cache, the lookup-table cache
// and the built-in tables are shared; each thread's run state is its own.
class ThreadHost : public ScriptHost {
public:
    std::mutex lock;
    QStringList messages;
    void ShowMessage(const QString& text) override
    {
        std::lock_guard g(lock);
        messages.append(text);
    }
    QStringList LoadScriptFile(const QString& name, TZThread*) override
    {
        if (!name.startsWith(QLatin1String("sq")))
            return {};
        return {QStringLiteral("fun %1(n)").arg(name), QStringLiteral("result = n * n"), QStringLiteral("end")};
    }
    bool ReadLookupTable(const QString&, QString& fields, qint32& interpol, QStringList& lines, TZThread*) override
    {
        fields = QStringLiteral("K;V;");
        interpol = 2;
        lines = {QStringLiteral("0;0;"), QStringLiteral("10;100;")};
        return true;
    }
};

TEST(Threads, ScriptsRunOnSeveralThreadsAtOnce)
{
    ThreadHost host;
    ScriptEngine engine(&host);
    constexpr int kThreads = 6;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            TProcedure p(engine);
            p.SetSource({QStringLiteral("total = 0"), QStringLiteral("for i = 1 to 50"),
                         QStringLiteral("total = total + sq%1(i)").arg(t),
                         QStringLiteral("v = LLookUp(\"T%1\", \"K\", 5, \"V\", 0)").arg(t % 2), QStringLiteral("next"),
                         QStringLiteral("call message(total, \"/\", v)")});
            p.Compile(nullptr);
            p.ExecLine(nullptr);
            if (RunState().CallDepth != 0 || RunState().ErrorCount != 0)
                ++failures;
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(host.messages.size(), kThreads);
    for (const QString& m : host.messages)
        EXPECT_EQ(m, QStringLiteral("42925/50"));
    EXPECT_EQ(engine.code().Count(), kThreads);
    EXPECT_EQ(engine.tables().Count(), 2);
}

// A host whose script files are one function, Poly, with everything a run changes: its
// parameters, a for stack, an if stack, an array element, a text, a call of another cached
// function and a parameter passed back by reference.
class SharedProcedureHost : public ScriptHost {
public:
    QStringList LoadScriptFile(const QString& name, TZThread*) override
    {
        if (name.compare(QLatin1String("poly"), Qt::CaseInsensitive) == 0)
            return {QStringLiteral("fun Poly(a, b, back)"),
                    QStringLiteral("s = 0"),
                    QStringLiteral("for i = 1 to b"),
                    QStringLiteral("s = s + Twice(a)"),
                    QStringLiteral("w[i] = s"),
                    QStringLiteral("next"),
                    QStringLiteral("if w[b] = 2 * a * b then"),
                    QStringLiteral("result = strcat(a, \":\", s)"),
                    QStringLiteral("else"),
                    QStringLiteral("result = \"wrong\""),
                    QStringLiteral("endif"),
                    QStringLiteral("back = b"),
                    QStringLiteral("end")};
        if (name.compare(QLatin1String("twice"), Qt::CaseInsensitive) == 0)
            return {QStringLiteral("fun Twice(n)"), QStringLiteral("result = n + n"), QStringLiteral("end")};
        return {};
    }
};

TEST(Threads, OneCachedProcedureRunsOnEightThreadsAtOnce)
{
    SharedProcedureHost host;
    ScriptEngine engine(&host);
    // Compiled once, before the threads start: every call below runs the same code.
    ASSERT_NE(engine.code().GetProcedure(QStringLiteral("Poly"), false, nullptr), nullptr);
    ASSERT_NE(engine.code().GetProcedure(QStringLiteral("Twice"), false, nullptr), nullptr);
    constexpr int kThreads = 8;
    constexpr int kCalls = 60;
    std::atomic<int> waiting{kThreads};
    std::vector<QStringList> results(kThreads), backs(kThreads);
    std::vector<int> errors(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread's caller passes its own arguments (a = 100 + t) on every call.
            TProcedure caller(engine);
            caller.SetSource({QStringLiteral("for k = 1 to %1").arg(kCalls), QStringLiteral("back = 0"),
                              QStringLiteral("r[k] = Poly(%1, k, back)").arg(100 + t), QStringLiteral("b[k] = back"),
                              QStringLiteral("next")});
            caller.Compile(nullptr);
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            caller.ExecLine(nullptr);
            errors[static_cast<std::size_t>(t)] = RunState().ErrorCount;
            for (int k = 1; k <= kCalls; ++k) {
                QString v;
                int tc = 0;
                caller.GetVar(QStringLiteral("r"), v, tc, k);
                results[static_cast<std::size_t>(t)].append(v);
                caller.GetVar(QStringLiteral("b"), v, tc, k);
                backs[static_cast<std::size_t>(t)].append(v);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        const auto i = static_cast<std::size_t>(t);
        EXPECT_EQ(errors[i], 0) << "thread " << t;
        ASSERT_EQ(results[i].size(), kCalls);
        for (int k = 1; k <= kCalls; ++k) {
            const int a = 100 + t;
            EXPECT_EQ(results[i][k - 1], QStringLiteral("%1:%2").arg(a).arg(2 * a * k))
                << "thread " << t << " call " << k;
            EXPECT_EQ(backs[i][k - 1], QString::number(k)) << "thread " << t << " call " << k;
        }
    }
    // The cached procedure itself was never run: its variables are as compiled.
    TProcedure* poly = engine.code().Find(QStringLiteral("Poly"));
    ASSERT_NE(poly, nullptr);
    QString s;
    int tc = 0;
    poly->GetVar(QStringLiteral("s"), s, tc, 0);
    EXPECT_EQ(s, QString());
}

TEST(Threads, ErrorStateBelongsToTheThreadsRuns)
{
    ScriptHost host;
    ScriptEngine engine(&host);
    std::vector<QString> seen(2);
    std::atomic<int> raised{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            RunState() = ScriptRunState{};
            TProcedure p(engine);
            p.SetSource({QStringLiteral("call raise_exception(\"from %1\")").arg(t)});
            p.Compile(nullptr);
            p.ExecLine(nullptr);
            // Both threads have raised before either reads.
            ++raised;
            while (raised.load() < 2)
                std::this_thread::yield();
            QString text;
            int tc = 0;
            engine.EvaluateExpression(nullptr, QStringLiteral("=GetErrorMsg()"), false, text, nullptr, nullptr, tc);
            seen[static_cast<std::size_t>(t)] = text;
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(seen[0], QStringLiteral("from 0"));
    EXPECT_EQ(seen[1], QStringLiteral("from 1"));
}

// A debugger that counts the runs that asked it and lets every one go.
class CountingDebugger : public ScriptDebugger {
public:
    std::atomic<int> asked{0};
    bool Watches(const TProcedure&) override
    {
        ++asked;
        return false;
    }
    bool BeforeStatement(TProcedure&, TZThread*) override { return true; }
    void RunEnded(TProcedure&) override {}
};

// The engine is shared by every thread, its debugger belongs to the screen's: a server
// thread's run never waits for a developer, nor takes an agent under the debugger for its
// own.
TEST(Threads, TheDebuggerMeetsOnlyTheRunsOfTheThreadThatAttachedIt)
{
    ThreadHost host;
    ScriptEngine engine(&host);
    CountingDebugger debugger;
    engine.AttachDebugger(debugger);
    debugger.setRunsAgent(true);
    const auto run = [&engine] {
        TProcedure p(engine);
        p.SetSource({QStringLiteral("x = 1")});
        p.Compile(nullptr);
        p.ExecLine(nullptr);
    };
    bool agentDebuggingElsewhere = true;
    std::thread other([&] {
        run();
        agentDebuggingElsewhere = engine.AgentDebugging();
    });
    other.join();
    EXPECT_EQ(debugger.asked, 0);
    EXPECT_FALSE(agentDebuggingElsewhere);

    run();
    EXPECT_EQ(debugger.asked, 1);
    EXPECT_TRUE(engine.AgentDebugging());

    engine.DetachDebugger(debugger);
    run();
    EXPECT_EQ(debugger.asked, 1);
    EXPECT_FALSE(engine.AgentDebugging());
}

// The program's debugger may be let go after the engine it was attached to is gone.
TEST(Threads, ADebuggerOutlivesItsEngine)
{
    CountingDebugger debugger;
    {
        ScriptEngine engine;
        engine.AttachDebugger(debugger);
        EXPECT_EQ(debugger.attachedEngine(), &engine);
    }
    EXPECT_EQ(debugger.attachedEngine(), nullptr);
}

}  // namespace
}  // namespace zentra
