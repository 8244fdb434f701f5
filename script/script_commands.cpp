// Built-in commands on script variables and procedures, output and diagnostics.

#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/html_template.h"
#include "script/pending_builtin.h"
#include "script/procedure.h"
#include "script/script_error.h"

#include <QThread>

namespace zentra {

namespace {

// Copies element by element, by index, into a variable the target procedure must already have;
// nothing is created there. Elements of the target past the source's last one keep their values: a
// source of 2 elements copied over a target of 3 replaces elements 0 and 1 and leaves element 2.
void copyVariable(TProcedure& from, TProcedure& to, const QString& name)
{
    TVar* source = from.FindVarDeep(name);
    TVar* target = to.FindVarDeep(name);
    if (!source || !target)
        return;  // a missing variable leaves both as they are
    for (int e = 0; e < source->Values.size(); ++e) {
        // The target is not grown to fit. With 3 source elements and 2 in the target, elements 0
        // and 1 are already overwritten when index 2 throws.
        if (e >= target->Values.size())
            throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(e));
        target->Values.set(e, source->Values[e]);
    }
}

}  // namespace

// Fills the engine's two tables. Functions hand their answer back through call.result, commands
// work by side effect only. The handlers capture nothing and take the engine, session and
// procedure from the call.
void RegisterScriptCommands(ScriptEngine& engine)
{
    auto& f = engine.functions();
    f.add(QStringLiteral("GetThrVal"),
          [](FunctionCall& call) { call.result = call.engine.host().GetThrVal(call.session, call.args.at(0)); });
    // Reads the same RunState() that SetErrorFlag writes, so a script can set the flag and query
    // it later.
    f.add(QStringLiteral("GetErrorFlag"), [](FunctionCall& call) {
        call.result = QString::number(RunState().ErrorFlag);
        call.typeCode = 6;
    });
    f.add(QStringLiteral("GetErrorMsg"), [](FunctionCall& call) { call.result = RunState().ErrorText; });
    auto& c = engine.commands();
    // The procedure's own outputs come first: the list, plus the memo if there is one, or the memo
    // alone. The host shows the text only when there is no procedure or it has neither output.
    c.add(QStringLiteral("message"), [](CommandCall& call) {
        const QString text = call.args.joined(call.count);
        TProcedure* p = call.procedure;
        if (p && p->outputList()) {
            p->outputList()->append(text);
            // List and memo may be the same object; without this comparison the text would be
            // appended to it twice.
            if (p->outputMemo() && p->outputMemo() != p->outputList())
                p->outputMemo()->append(text);
        } else if (p && p->outputMemo()) {
            p->outputMemo()->append(text);
        } else {
            call.engine.host().ShowMessage(text);
        }
    });
    // One handler under two names: LogException1 writes to the host's trace as well, not through
    // LogException.
    const auto trace = [](CommandCall& call) { call.engine.host().WriteTrace(call.args.joined(call.count)); };
    c.add(QStringLiteral("trace"), trace);
    c.add(QStringLiteral("LogException1"), trace);
    c.add(QStringLiteral("raise_exception"), [](CommandCall& call) {
        const QString message = call.args.at(0);
        // An empty message raises nothing and leaves the stored error text as it was.
        if (message.isEmpty())
            return;
        // Stored before the throw, so that GetErrorMsg can return it afterwards.
        RunState().ErrorText = message;
        throw EScriptError(message);
    });
    c.add(QStringLiteral("SetErrorFlag"), [](CommandCall& call) { RunState().ErrorFlag = IntArg(call.args.at(0), 0); });
    c.add(QStringLiteral("SetDebugOnErrorFlag"),
          [](CommandCall& call) { RunState().DebugOnErrorFlag = IntArg(call.args.at(0), 0); });
    c.add(QStringLiteral("Sleep"), [](CommandCall& call) {
        const qint32 ms = IntArg(call.args.at(0), 0);
        // Zero and negative times return at once; a negative value cast to unsigned would become
        // an enormous wait. The sleep blocks the thread that runs the script.
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
    });
    c.add(QStringLiteral("SendZentraLog"), [](CommandCall&) {});
    c.add(QStringLiteral("Exec"),
          [](CommandCall& call) { call.engine.RunCommandText(call.args.at(0), nullptr, call.session); });
    c.add(QStringLiteral("html_processfile"), [](CommandCall& call) {
        const QStringList parameters = call.args.texts(1, 15);
        try {
            ProcessHtmlTemplate(call.engine, call.procedure, call.args.at(0), parameters, call.session, nullptr,
                                call.windowForm);
        } catch (const std::exception& e) {
            // A failing template is logged and the exception ends here, so it does not reach the
            // script as an error.
            call.engine.host().LogException(ExceptionMessage(e));
        }
    });
    // The commands below work on the calling procedure; from a command text (no
    // procedure) they do nothing.
    c.add(QStringLiteral("setvar"), [](CommandCall& call) {
        if (!call.procedure)
            return;
        std::array<qint32, 10> idx{};
        // The value is argument 1 and the indices follow it: argument 2 goes to idx[0], argument
        // 11 to idx[9]. All ten are passed on, however many the array uses.
        for (int i = 0; i < 10; ++i)
            idx[static_cast<std::size_t>(i)] = IntArg(call.args.at(i + 2), 0);
        call.procedure->SetArrayElement(call.args.at(0), idx, call.args.at(1));
    });
    c.add(QStringLiteral("setdims"), [](CommandCall& call) {
        if (!call.procedure)
            return;
        std::vector<qint32> sizes;
        // Sizes start right after the name, at argument 1, and ten entries are always handed over.
        for (int i = 1; i <= 10; ++i)
            sizes.push_back(IntArg(call.args.at(i), 0));
        call.procedure->SetArrayDims(call.args.at(0), sizes);
    });
    c.add(QStringLiteral("SetClass"), [](CommandCall& call) {
        // For a web caller the command does nothing and reports nothing.
        if (call.engine.host().CallerType(call.session) == u"web")
            return;
        if (call.procedure)
            call.procedure->SetVarClass(call.args.at(0), call.args.at(1));
    });
    c.add(QStringLiteral("SetThrVal"),
          [](CommandCall& call) { call.engine.host().SetThrVal(call.session, call.args.at(0), call.args.at(1)); });
    // Windows of the developer tools belong to the designer.
    for (const char* name :
         {"design_form", "design_appl", "design_end", "design_menu", "show_developer", "AddComponent"}) {
        const QString n = QString::fromLatin1(name);
        c.add(n, PendingCommand{QStringLiteral("The command %1 opens a designer window, which is not available "
                                               "until the designer exists")
                                    .arg(n)});
    }
    c.add(QStringLiteral("AssignVars"), [](CommandCall& call) {
        TProcedure* source = call.engine.FindFormProcedure(call.args.at(0));
        if (call.procedure && source)
            call.procedure->AssignVars(*source);
    });
    // Pushes the caller's variable into the form's procedure; GetVarFromCode is the same copy in
    // the other direction. An unknown form is ignored, like a missing variable.
    c.add(QStringLiteral("SendVarToCode"), [](CommandCall& call) {
        TProcedure* target = call.engine.FindFormProcedure(call.args.at(0));
        if (call.procedure && target)
            copyVariable(*call.procedure, *target, call.args.at(1));
    });
    c.add(QStringLiteral("GetVarFromCode"), [](CommandCall& call) {
        TProcedure* source = call.engine.FindFormProcedure(call.args.at(0));
        if (call.procedure && source)
            copyVariable(*source, *call.procedure, call.args.at(1));
    });
}

}  // namespace zentra
