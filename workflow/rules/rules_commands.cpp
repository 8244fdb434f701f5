/*
 * Registers the two script commands that open the rule tools' windows. Each command first passes
 * mayOpen, then builds its window over the session's RulesData and shows it without waiting for it
 * to close, so the script goes on while the window is open.
 */
#include "workflow/rules/rules_commands.h"

#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "platform/ui/window_placement.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "workflow/rules/agent_language_window.h"
#include "workflow/rules/rules_editor.h"

#include <QApplication>

namespace zentra {

namespace {

// A developer's or administrator's session of an application, with a screen; false after
// telling the user when the session's user is neither.
bool mayOpen(CommandCall& call, const char* command)
{
    // A call from the wrong place is a script error and raises; a user without the role only gets
    // a message, and the command then ends quietly through the false result.
    if (!call.session || !call.session->Application)
        throw EScriptError(QStringLiteral("%1 needs the session of an application").arg(QLatin1String(command)));
    // Widgets need a QApplication. The cast gives null in a process that runs on a plain
    // QCoreApplication, or on none.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EScriptError(QStringLiteral("%1 opens a window, which needs the screen").arg(QLatin1String(command)));
    const UserRights& rights = call.session->State<UserRights>();
    if (rights.Developer || rights.Administrator)
        return true;
    UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                               QStringLiteral("You must have the \"Developer\" role!"));
    return false;
}

}  // namespace

void RegisterRulesCommands(ScriptEngine& engine)
{
    engine.commands().add(QStringLiteral("OpenAgentRules"), [](CommandCall& call) {
        if (!mayOpen(call, "OpenAgentRules"))
            return;
        auto* editor = new ExpertRulesEditor(*call.session, call.engine, SessionRulesData(*call.session));
        editor->setObjectName(QStringLiteral("ExpertRulesEditor"));
        // The window has no parent to free it, so it deletes itself on closing; the same holds for
        // the language window below.
        editor->setAttribute(Qt::WA_DeleteOnClose);
        // Called without an argument, the command loads the empty code.
        editor->LoadExpert(call.count > 0 ? call.args.at(0) : QString());
        editor->show();
    });
    engine.commands().add(QStringLiteral("ShowAgentLanguageForm"), [](CommandCall& call) {
        if (!mayOpen(call, "ShowAgentLanguageForm"))
            return;
        auto* window = new AgentLanguageWindow(SessionRulesData(*call.session));
        window->setObjectName(QStringLiteral("AgentLanguageWindow"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        ShowToolWindow(window);
    });
}

}  // namespace zentra
