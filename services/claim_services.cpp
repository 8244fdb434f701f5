/*
 * Lets users claim and release workflow steps and stores the mail headers they upload. Each
 * handler checks its key or user first, changes the tables, and answers with a command begun by
 * returnInfo, to which it may add its own texts. OV_STEP.UNAME is the whole state of a claim:
 * empty means free, otherwise it names the holder. After a claim changes, refreshPosition asks the
 * server agent to update the position's users.
 */
#include "services/claim_services.h"

#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"

namespace zentra {

namespace {

// Returns the number printed afresh, so " 12 " becomes "12"; empty or non-numeric text throws
// before the step is looked up.
QString stepKey(const QString& text)
{
    bool ok = false;
    const qlonglong key = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" is not a step").arg(text));
    return QString::number(key);
}

std::shared_ptr<TCommand> returnInfo(const TActionCall& call)
{
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("return_info"));
    AddCommandString(*reply, call.caller);
    return reply;
}

// Uses the session unchecked, so callers must have passed ActionSession first, and must have
// written OV_STEP already for the refresh to show the new holder.
void refreshPosition(TActionCall& call)
{
    SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("refresh_role_jobs"), {call.parameters[5], QString()},
                     QString(), call.caller, false, false, *call.session);
}

}  // namespace

CommandReply TakeIt_Ov(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString step = stepKey(call.parameters[3]);
    const QString user = call.identity ? call.identity->userName : call.parameters[4];
    auto reply = returnInfo(call);
    const QString holder =
        QueryValue(&session, QStringLiteral("SELECT UNAME FROM OV_STEP WHERE (OV_STEP = :S)"), {step});
    // Any holder blocks the claim, even the requesting user; the step stays as it is and no
    // refresh is sent.
    if (!holder.isEmpty()) {
        AddCommandString(*reply, QStringLiteral("Activity has just been taken by ") + holder);
        return reply;
    }
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_STEP SET UNAME = :U WHERE (OV_STEP = :S)"), {user, step});
    AddCommandString(*reply, QStringLiteral("ok"));
    refreshPosition(call);
    return reply;
}

CommandReply LeaveIt_Ov(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString step = stepKey(call.parameters[3]);
    auto reply = returnInfo(call);
    // From the network only the holder gives a step back.
    if (call.identity) {
        const QString holder =
            QueryValue(&session, QStringLiteral("SELECT UNAME FROM OV_STEP WHERE (OV_STEP = :S)"), {step});
        // An administrator may release anybody's step, and a free step passes too. Case is
        // ignored, so "MILLER" may release a step held by "miller". Calls without an identity skip
        // this check.
        if (!holder.isEmpty() && !call.identity->isAdmin
            && holder.compare(call.identity->userName, Qt::CaseInsensitive) != 0)
            throw Exception(QStringLiteral("The activity is held by %1").arg(holder));
    }
    // An empty text is what TakeIt_Ov reads as free.
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_STEP SET UNAME = '' WHERE (OV_STEP = :S)"), {step});
    refreshPosition(call);
    return reply;
}

CommandReply AppendOutlookMail_Ov(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QStringList& p = call.parameters;
    const QString user = call.identity ? call.identity->userName : p[3];
    TSessionTransaction transaction(&session);
    const QString key = QueryValue(&session, QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME = :U)"), {user});
    // Thrown before the delete, so an unknown user name costs no stored headers.
    if (key.isEmpty())
        throw Exception(QStringLiteral("There is no user \"%1\"").arg(user));
    // Only the first item of a transfer clears the earlier headers; later items add to it. Rows
    // without a MAPI_ENTRYID did not come from a transfer and stay. Sharing the insert's
    // transaction, the delete is undone if the insert fails.
    if (p[4].trimmed() == u"1")
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_MAIL WHERE (OV_USER = :K) AND (MAPI_ENTRYID <> '')"),
                         {key});
    // The values follow the column order, not the parameter order: p[6], the mail id, comes after
    // p[9].
    ExecuteStatement(&session,
                     QStringLiteral("INSERT INTO OV_MAIL (FOLDER_STR, PRIORITY, SENDER_NAME, SUBJECT, MAPI_ENTRYID, "
                                    "OV_USER) VALUES (:F, :P, :N, :S, :M, :K)"),
                     {p[5], p[7], p[8], p[9], p[6], key});
    transaction.Commit();
    auto reply = returnInfo(call);
    AddCommandString(*reply, QStringLiteral("AppendOutlookMail"));
    AddCommandString(*reply, QStringLiteral("1000"));
    return reply;
}

// Registering and unregistering both read this table, so a new action needs just one row here.
const ServerAgentHandlerRow kClaimActions[] = {
    {"TakeIt", TakeIt_Ov},
    {"LeaveIt", LeaveIt_Ov},
    {"AppendOutlookMail", AppendOutlookMail_Ov},
};

void RegisterClaimServices()
{
    RegisterServerAgentHandlers(kClaimActions);
}

void UnregisterClaimServices()
{
    UnregisterServerAgentHandlers(kClaimActions);
}

}  // namespace zentra
