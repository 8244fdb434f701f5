// Fuzz target of the run-state file an agent's procedure resumes from: the file is read
// back as the waiting branch's state and the run resumes where its values say (lines,
// loop and branch stacks, the active line), under a statement budget. A damaged file or
// one of another version restores nothing and the error is logged; a crash, a hang or an
// exception leaving the load is a fault.

#include "script/engine.h"
#include "script/host.h"
#include "script/procedure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

using namespace zentra;

class FolderHost : public ScriptHost {
public:
    QString folder;
    QString ResourcesFolder(TZThread*) const override { return folder; }
};

class WaitingAgent : public InMemoryAgent {
public:
    QString AgentName() const override { return QStringLiteral("AG"); }
    QString InstanceId() const override { return QStringLiteral("7"); }
};

const QTemporaryDir& folder()
{
    static const QTemporaryDir dir;
    static const bool made = QDir(dir.path()).mkpath(QStringLiteral("AGENTS"));
    Q_UNUSED(made);
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Step 1 of the agent resumes from the state saved at step 0.
    QFile file(folder().path() + QStringLiteral("/AGENTS/AG.7.0.pr"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();

    FolderHost host;
    host.folder = folder().path();
    ScriptEngine engine(&host);
    engine.commands().add(QStringLiteral("Sleep"), [](CommandCall&) {});
    WaitingAgent agent;
    agent.SetVar(QStringLiteral("__ov_curr_step"), QStringLiteral("1"), 0);

    for (int branch : {0, 1}) {
        RunState() = ScriptRunState{};
        TProcedure p(engine);
        p.SetAgent(&agent);
        p.LoadRunState(branch, QString(), nullptr);
        p.ResumeAt(p.activeLine());
        RunState().StepBudget = 20000;
        try {
            p.ExecLine(nullptr);
        } catch (const std::exception&) {
            // a script error of the resumed run
        }
    }
    RunState() = ScriptRunState{};
    return 0;
}
