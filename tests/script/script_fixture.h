#pragma once
// A small host and helpers for the script engine tests: script files in memory, messages
// and traces collected.

#include "script/engine.h"
#include "script/procedure.h"

#include <QHash>
#include <QStringList>

#include <memory>

namespace zentra::test {

class TestHost : public ScriptHost {
public:
    QStringList messages;
    QStringList traces;
    QHash<QString, QStringList> files;  // script files by lower-case name
    bool terminateRequested = false;
    QString resources;  // the application's resources folder (run states lie under it)

    void ShowMessage(const QString& text) override { messages.append(text); }
    void WriteTrace(const QString& line) override { traces.append(line); }
    void RequestTerminate() override { terminateRequested = true; }
    QStringList LoadScriptFile(const QString& name, TZThread*) override { return files.value(name.toLower()); }
    QString ResourcesFolder(TZThread*) const override { return resources; }
};

struct ScriptFixture {
    TestHost host;
    ScriptEngine engine{&host};

    ScriptFixture()
    {
        RunState() = ScriptRunState{};
        host.setSetting(QStringLiteral("Show error History"), 1);
    }
    ~ScriptFixture() { RunState() = ScriptRunState{}; }

    std::unique_ptr<TProcedure> compile(const QString& text)
    {
        auto p = std::make_unique<TProcedure>(engine);
        p->SetSource(text.split(u'\n'));
        p->Compile(nullptr);
        return p;
    }
    // Compiles and runs a text; returns what "message" wrote.
    QStringList run(const QString& text)
    {
        auto p = compile(text);
        p->ExecLine(nullptr);
        return host.messages;
    }
    QString var(TProcedure& p, const QString& name, int element = 0)
    {
        QString v;
        int tc = 0;
        p.GetVar(name, v, tc, element);
        return v;
    }
    QString eval(const QString& expression, TProcedure* owner = nullptr)
    {
        QString result;
        int tc = 6;
        engine.EvaluateExpression(owner, u'=' + expression, false, result, nullptr, nullptr, tc);
        return result;
    }
};

}  // namespace zentra::test
