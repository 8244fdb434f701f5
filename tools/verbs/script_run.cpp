// zentra-dev script-run: compiles a script file and runs one of its procedures headless.
// What "message" writes goes to standard output, one line each; a failed statement is
// reported with its line on standard error and makes the exit code 1.

#include "platform/base/exception.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/script_file.h"
#include "tools/dev_verb.h"

#include <QFileInfo>

namespace {

using namespace zentra;

class HeadlessHost : public ScriptHost {
public:
    QStringList folders;
    void ShowMessage(const QString& text) override { dev::out(text); }
    QStringList LoadScriptFile(const QString& name, TZThread*) override {
        for (const QString& folder : folders) {
            const QString path = FindScriptFile(folder, name);
            if (!path.isEmpty()) return ReadScriptFile(path);
        }
        return {};
    }
};

int scriptRun(const QStringList& args) {
    QStringList rest = args;
    HeadlessHost host;
    if (rest.size() >= 2 && rest[0] == u"--app") {
        host.folders << rest[1] << rest[1] + QStringLiteral("/RESOURCES");
        rest = rest.mid(2);
    }
    if (rest.isEmpty()) {
        dev::err(QStringLiteral("usage: zentra-dev script-run [--app DIR] FILE.cd [PROCEDURE] [ARGS...]"));
        return 2;
    }
    const QString file = rest.takeFirst();
    const QStringList lines = ReadScriptFile(file);
    if (lines.isEmpty()) {
        dev::err(QStringLiteral("cannot read %1").arg(file));
        return 2;
    }
    host.folders << QFileInfo(file).absolutePath();
    host.setSetting(QStringLiteral("Show error History"), 1);
    ScriptEngine engine(&host);
    TProcedure main(engine);
    main.Name = QFileInfo(file).completeBaseName();
    main.SetSource(lines);
    main.Compile(nullptr);

    TProcedure* target = &main;
    if (!rest.isEmpty()) {
        const QString name = rest.takeFirst();
        if (main.code().IsLibrary) {
            const int i = main.IndexOfSubProcedure(name);
            if (i < 0) {
                dev::err(QStringLiteral("no procedure %1 in %2").arg(name, file));
                return 2;
            }
            target = main.SubProcedures[static_cast<std::size_t>(i)].get();
        } else if (name.compare(main.Name, Qt::CaseInsensitive) != 0) {
            dev::err(QStringLiteral("no procedure %1 in %2").arg(name, file));
            return 2;
        }
    } else if (main.code().IsLibrary && main.SubCount > 0) {
        target = main.SubProcedures[0].get();
    }
    Arguments arguments;
    for (int i = 0; i < rest.size(); ++i) arguments[i] = rest[i];
    try {
        target->SetParams(static_cast<int>(rest.size()), arguments);
        target->ExecLine(nullptr);
    } catch (const Exception& e) {
        dev::err(QStringLiteral("error: %1").arg(e.message()));
        return 1;
    }
    const ScriptRunState& rs = RunState();
    if (rs.ErrorCount > 0) {
        dev::err(QStringLiteral("error: %1").arg(rs.LastError));
        return 1;
    }
    return 0;
}

static dev::VerbRegistration reg({QStringLiteral("script-run"),
                                  QStringLiteral("[--app DIR] FILE.cd [PROCEDURE] [ARGS...]"),
                                  QStringLiteral("run a script procedure headless, printing its messages"),
                                  scriptRun});

}  // namespace
