#include "services/terminal_agent.h"

#include "agents/agent_lookup.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/log_sink.h"
#include "script/engine.h"

namespace zentra {

namespace {

bool hostedHere(const TActionCall& call)
{
    return call.session && call.session->Application && call.session->Application->HostedHere;
}

// On the hosting instance the parameter "OV_SHOWPOPUPS_TO_SERVER" "FALSE" keeps pop-ups
// and alerts from its own screen.
bool quietOnServer(const TActionCall& call)
{
    return hostedHere(call)
           && GetAppParam(call.session->Application, QStringLiteral("OV_SHOWPOPUPS_TO_SERVER")) == u"FALSE";
}

const QString& arg(const TActionCall& call, int i)
{
    return call.parameters[i];
}

// A record key that goes into a command text: digits only.
bool isKey(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok && !text.trimmed().isEmpty();
}

void showAlert(const TerminalAgentPorts& ports, const QString& text)
{
    if (ports.ShowDesktopAlert)
        ports.ShowDesktopAlert(text);
    else
        LogTrace(QStringLiteral("alert: ") + text);
}

// A text shown on the desktop alert: one line's worth.
QString alertText(const QString& text)
{
    return text.left(kAlertTextLength);
}

}  // namespace

QString PopupText(const QStringList& parameters)
{
    const QString text = parameters.value(0);
    const QString detail = parameters.value(1);
    // A message box lays its whole text out: a screenful is what a user reads, and a
    // longer one only costs the computer that shows it.
    return (detail.isEmpty() ? text : text + QStringLiteral(" : ") + detail).left(kPopupTextLength);
}

void RegisterTerminalAgentActions(TerminalAgentPorts& ports)
{
    TerminalAgentPorts* p = &ports;
    RegisterTerminalAgentHandler(QStringLiteral("terminate"), [p](TActionCall& call) -> CommandReply {
        if (hostedHere(call))
            return nullptr;
        LogTrace(QStringLiteral("terminate: the server ends this session"));
        if (p->EndProgram)
            p->EndProgram();
        return nullptr;
    });
    RegisterTerminalAgentHandler(QStringLiteral("show_popup"), [p](TActionCall& call) -> CommandReply {
        if (quietOnServer(call))
            return nullptr;
        const QString text = PopupText(call.parameters);
        LogTrace(QStringLiteral("show_popup: ") + text);
        if (p->ShowUserMessage)
            p->ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), text);
        return nullptr;
    });
    RegisterTerminalAgentHandler(QStringLiteral("pupupinfo_message"), [](TActionCall& call) -> CommandReply {
        const QString key = arg(call, 1).trimmed();
        if (!isKey(key)) {
            LogTrace(QStringLiteral("pupupinfo_message: \"%1\" is no pop-up record").arg(key));
            return nullptr;
        }
        ScriptEngine* engine = AgentEngine();
        if (call.session && engine)
            engine->RunCommandText(
                QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_POPUPINFO_E.FM\",\"WORK.OV_POPUPINFO\",1,\"%1=OV_"
                               "POPUPINFO\")")
                    .arg(key),
                nullptr, call.session);
        return nullptr;
    });
    RegisterTerminalAgentHandler(QStringLiteral("show_chat_window"), [p](TActionCall& call) -> CommandReply {
        const QString chat = arg(call, 0).trimmed();
        if (!isKey(chat)) {
            LogTrace(QStringLiteral("show_chat_window: \"%1\" is no chat").arg(chat));
            return nullptr;
        }
        // An urgent line opens the window or brings it forward; a plain one shows in the
        // window open already, where it stands, so that a conversation in progress is read
        // as it is written.
        if (arg(call, 3) == u"1" && call.session && p->OpenChatWindow)
            p->OpenChatWindow(*call.session, chat);
        else if (p->RefreshChatWindow)
            p->RefreshChatWindow(chat);
        if (!(p->ProgramHasFocus && p->ProgramHasFocus()))
            showAlert(*p, QStringLiteral("You have a Chatting Message"));
        return nullptr;
    });
    RegisterTerminalAgentHandler(QStringLiteral("unlock_edit_form"), [p](TActionCall& call) -> CommandReply {
        if (p->MarkRecordLockLost)
            p->MarkRecordLockLost(arg(call, 0), arg(call, 1), arg(call, 2));
        return nullptr;
    });
    RegisterTerminalAgentHandler(QStringLiteral("refresh_jobs_windows"), [p](TActionCall& call) -> CommandReply {
        // "calendar" and "mail" are notices: the job lists stay as they are.
        if (arg(call, 0) != u"calendar" && arg(call, 0) != u"mail" && p->RereadJobLists)
            p->RereadJobLists();
        if (quietOnServer(call) || arg(call, 1).isEmpty())
            return nullptr;
        if (call.session && p->CheckForUnreadItems)
            p->CheckForUnreadItems(*call.session);
        showAlert(*p, alertText(arg(call, 1)));
        return nullptr;
    });
    RegisterTerminalAgentHandler(QStringLiteral("refresh_user_window"), [p](TActionCall& call) -> CommandReply {
        if (p->BringFormToFront)
            p->BringFormToFront(arg(call, 0));
        return nullptr;
    });
}

void UnregisterTerminalAgentActions()
{
    for (const ActionSpec& spec : TerminalAgentActions())
        if (!spec.handler.isEmpty())
            RegisterTerminalAgentHandler(spec.action, {});
}

}  // namespace zentra
