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
    void ShowMessage(const QString& text) override {
        std::lock_guard g(lock);
        messages.append(text);
    }
    QStringList LoadScriptFile(const QString& name, TZThread*) override {
        if (!name.startsWith(QLatin1String("sq"))) return {};
        return {QStringLiteral("fun %1(n)").arg(name), QStringLiteral("result = n * n"), QStringLiteral("end")};
    }
    bool ReadLookupTable(const QString&, QString& fields, qint32& interpol, QStringList& lines, TZThread*) override {
        fields = QStringLiteral("K;V;");
        interpol = 2;
        lines = {QStringLiteral("0;0;"), QStringLiteral("10;100;")};
        return true;
    }
};

TEST(Threads, ScriptsRunOnSeveralThreadsAtOnce) {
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
                         QStringLiteral("v = LLookUp(\"T%1\", \"K\", 5, \"V\", 0)").arg(t % 2),
                         QStringLiteral("next"), QStringLiteral("call message(total, \"/\", v)")});
            p.Compile(nullptr);
            p.ExecLine(nullptr);
            if (RunState().CallDepth != 0 || RunState().ErrorCount != 0) ++failures;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(host.messages.size(), kThreads);
    for (const QString& m : host.messages) EXPECT_EQ(m, QStringLiteral("42925/50"));
    EXPECT_EQ(engine.code().Count(), kThreads);
    EXPECT_EQ(engine.tables().Count(), 2);
}

}  // namespace
}  // namespace zentra
