/*
 * Holds both ends of one server action: ClearRecordLocks asks the user and sends
 * "clear_record_locks", and the handler deletes the rows and answers "ok". The handler has to be
 * registered before such a request can reach it.
 */
#include "documents/record_lock_clearing.h"

#include "agents/agent_execute.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/ui/dialogs.h"
#include "storage/query/zquery.h"

#include <array>
#include <memory>

namespace zentra {

namespace {

// Only the rows go; the leases that record_locks.cpp keeps in memory stay. "lock_data" starts from
// the rows, so a lease without one bars nobody, and the next lock on the same form file and record
// overwrites it.
CommandReply ServerClearRecordLocks(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    TZQuery query(&session);
    query.SQL = QStringList{QStringLiteral("DELETE FROM OV_RECLOCK")};
    query.Execute();
    auto reply = std::make_shared<TCommand>(NewReplyCommand());
    AddReplyString(*reply, QStringLiteral("ok"));
    return reply;
}

constexpr std::array kHandlers{
    ServerAgentHandlerRow{"clear_record_locks", ServerClearRecordLocks},
};

}  // namespace

bool ClearRecordLocks(TZThread& session)
{
    const QString text = TranslateText(&session, QStringLiteral("Are you sure?")) + u'\n'
                         + TranslateText(&session, QStringLiteral("All Record Locks will be cleared!"));
    // Any answer but OK ends here, before anything is sent.
    if (MessageBox(text, TranslateText(&session, QStringLiteral("Warning")), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return false;
    // The reply is waited for so that a refusal or a failure reaches the administrator.
    const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("clear_record_locks"), {},
                                                QString(), session.SessionKey, true, false, session);
    if (!reply)
        throw Exception(QStringLiteral("The server did not answer \"clear_record_locks\""));
    // In the reply, position 2 tells "error" from success and position 3 carries the reason, which
    // becomes the exception's text.
    if (GetCommandString(*reply, 2) == u"error")
        throw Exception(GetCommandString(*reply, 3));
    return true;
}

void RegisterRecordLockClearing()
{
    RegisterServerAgentHandlers(kHandlers);
}

void UnregisterRecordLockClearing()
{
    UnregisterServerAgentHandlers(kHandlers);
}

}  // namespace zentra
