// A run-state save killed at any moment leaves the old state or the new one, never a torn
// file: a child process saves one state after another over the same file while the test
// kills it with SIGKILL at random times, and the file left must always load whole.

#include "script/engine.h"
#include "script/host.h"
#include "script/procedure.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentra {
namespace {

class FolderHost : public ScriptHost {
public:
    QString folder;
    QString ResourcesFolder(TZThread*) const override { return folder; }
    void LogException(const QString& message) override { faults << message; }
    QStringList faults;
};

class SavingAgent : public InMemoryAgent {
public:
    QString AgentName() const override { return QStringLiteral("CRASH"); }
    QString InstanceId() const override { return QStringLiteral("1"); }
};

// Generation g: a variable "generation" and a payload whose size grows with g, so that
// the file is rewritten with different lengths every time.
void fill(TProcedure& p, int generation)
{
    p.SetVar(QStringLiteral("generation"), QString::number(generation), 1, 0);
    p.SetVar(QStringLiteral("payload"), QString(500 + (generation % 97) * 40, QChar(u'a' + generation % 26)), 1, 0);
    p.SetVar(QStringLiteral("check"), QString::number(generation), 1, 0);
}

TEST(RunStateCrash, AKilledSaveLeavesTheOldOrTheNewState)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("AGENTS")));
    FolderHost host;
    host.folder = dir.path();
    ScriptEngine engine(&host);
    SavingAgent agent;
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> pause(200, 20000);  // microseconds

    {
        TProcedure first(engine);
        first.SetAgent(&agent);
        first.SetSource({QStringLiteral("x = 1")});
        first.Compile(nullptr);
        fill(first, 0);
        first.SaveRunState(true, QStringLiteral("state.pr"), nullptr);
    }
    int lastSeen = 0;
    for (int round = 0; round < 25; ++round) {
        // The child tells the test once its first save is done, so that every kill lands
        // in one of the saves after it, however slow the disk is.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // it saves for ever: it ends with the test
            close(ready[0]);
            TProcedure p(engine);
            p.SetAgent(&agent);
            p.SetSource({QStringLiteral("x = 1")});
            p.Compile(nullptr);
            for (int g = lastSeen + 1;; ++g) {
                fill(p, g);
                p.SaveRunState(true, QStringLiteral("state.pr"), nullptr);
                if (g == lastSeen + 1 && write(ready[1], "s", 1) != 1)
                    _exit(1);
            }
        }
        close(ready[1]);
        char signal = 0;
        const bool saved = read(ready[0], &signal, 1) == 1;
        close(ready[0]);
        if (saved)
            usleep(static_cast<useconds_t>(pause(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(saved) << "round " << round << ": the child saved nothing";
        ASSERT_TRUE(WIFSIGNALED(status));

        TProcedure loaded(engine);
        loaded.SetAgent(&agent);
        host.faults.clear();
        ASSERT_EQ(loaded.LoadRunState(0, QStringLiteral("state.pr"), nullptr), RunStateLoad::Loaded)
            << "round " << round << ": " << host.faults.join(u'\n').toStdString();
        QString generation, check;
        int type = 0;
        loaded.GetVar(QStringLiteral("generation"), generation, type, 0);
        loaded.GetVar(QStringLiteral("check"), check, type, 0);
        EXPECT_EQ(generation, check) << "round " << round;
        EXPECT_GT(generation.toInt(), lastSeen) << "round " << round;
        lastSeen = generation.toInt();
    }
}

}  // namespace
}  // namespace zentra
