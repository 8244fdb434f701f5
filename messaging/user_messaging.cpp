/*
 * Pop-ups for users' clients, a lookup of users to invite and the storing of address book
 * contacts, as handlers of the server agent. A handler takes the session of its call, reads
 * OV_USER and, for a pop-up, passes "show_popup" to QueueForUser under the login name found there.
 * The contact handler writes to the database instead, with its lookups and its write in one
 * transaction. The table at the end ties action names to handlers and serves both registering and
 * unregistering.
 */
#include "messaging/user_messaging.h"

#include "core/context/zthread.h"
#include "messaging/client_messages.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"

namespace zentra {

CommandReply ServerShowPopupToUser(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString user = call.parameters[0];
    const QString text = call.parameters[1];
    // The terminal agent of a user is known by the login name its client polls with.
    QList<ServiceRow> rows =
        QueryRows(&session, QStringLiteral("SELECT NUNAME, HOST FROM OV_USER WHERE (UNAME = :U)"), {user});
    // UNAME is tried first, so a name that is one user's UNAME and another's NUNAME reaches the
    // former.
    if (rows.isEmpty())
        rows = QueryRows(&session, QStringLiteral("SELECT NUNAME, HOST FROM OV_USER WHERE (NUNAME = :U)"), {user});
    // A host in the request wins over the stored one. On an empty result value(0) gives a default
    // row, so an unknown user is no out-of-range access here.
    const QString host = !call.parameters[2].isEmpty() ? call.parameters[2] : rows.value(0).value("HOST");
    // A host in the request does not make up for an unknown user: both a row and a host are
    // needed. The host only decides whether to queue, since the queue goes by login name.
    if (rows.isEmpty() || host.isEmpty()) {
        LogTrace(QStringLiteral("show_popup_to_user: no computer is known for \"%1\"").arg(user));
        return nullptr;
    }
    const QString login = rows.first().value("NUNAME").isEmpty() ? user : rows.first().value("NUNAME");
    // A pop-up from another user names its sender, so that nobody speaks for the system.
    QueueForUser(session, login, QStringLiteral("show_popup"),
                 call.identity ? QStringList{call.identity->userName, text} : QStringList{text}, call.caller);
    return nullptr;
}

CommandReply ServerBroadcastUsers(TActionCall& call)
{
    // Checked before the query, so a refused call queues nothing.
    if (call.identity && !call.identity->isAdmin)
        throw Exception(QStringLiteral("Only administrators send a message to every user"));
    TZThread& session = ActionSession(call);
    const QString text = call.parameters[1];
    for (const ServiceRow& row :
         QueryRows(&session, QStringLiteral("SELECT NUNAME, HOST FROM OV_USER WHERE (USTATUS = 'Logged In')"))) {
        const QString login = row.value("NUNAME");
        // Unlike the single pop-up there is no other name to fall back on, so a row without NUNAME
        // is passed over.
        if (!login.isEmpty())
            QueueForUser(session, login, QStringLiteral("show_popup"),
                         {call.identity ? call.identity->userName : login, text}, call.caller);
    }
    return nullptr;
}

CommandReply ServerInviteUsers(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString user = call.parameters[0];
    const QList<ServiceRow> rows =
        user.isEmpty()
            ? QueryRows(&session, QStringLiteral("SELECT UNAME, EMAIL FROM OV_USER"))
            : QueryRows(&session, QStringLiteral("SELECT UNAME, EMAIL FROM OV_USER WHERE (UNAME = :U)"), {user});
    LogTrace(QStringLiteral("invite_users: %1 user(s); an invitation carries nothing yet").arg(rows.size()));
    return nullptr;
}

CommandReply ServerAppendOutlookContact(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    // Entries up to p[14] are read below, so the call must bring at least fifteen parameters.
    const QStringList& p = call.parameters;
    const QString userName = call.identity ? call.identity->userName : p[3];
    // Opened before the lookups, so the check for an existing contact and the write belong
    // together. The throw for an unknown user leaves before Commit.
    TSessionTransaction transaction(&session);
    const QString userKey =
        QueryValue(&session, QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME = :U)"), {userName});
    if (userKey.isEmpty())
        throw Exception(QStringLiteral("There is no user \"%1\"").arg(userName));
    const QString entryId = p[14];
    // The user's key is part of the search, so the same entry id in two users' books makes two
    // rows.
    const QString contact = QueryValue(
        &session, QStringLiteral("SELECT OV_CONTACT FROM OV_CONTACT WHERE (OV_USER = :K) AND (MAPI_ENTRYID = :E)"),
        {userKey, entryId});
    // The order follows the placeholders :D to :U, which both statements name in the same
    // sequence; p[9] is not stored. The update adds the contact's key at the end for its :K.
    const QStringList values{p[5], p[6], p[7], p[8], p[10], p[11], p[12], p[13], entryId, userKey};
    // Both an empty answer and "0" mean that no contact exists yet.
    if (contact.isEmpty() || contact == u"0")
        ExecuteStatement(&session,
                         QStringLiteral("INSERT INTO OV_CONTACT (DISP_NAME, LASTNAME, Mail, CPOSITION, HOME_TEL, "
                                        "OFFICE_TEL, OFFICE_FAX, MOBILE_TEL, MAPI_ENTRYID, OV_USER) VALUES (:D, :L, "
                                        ":M, :C, :H, :O, :F, :T, :E, :U)"),
                         values);
    else
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_CONTACT SET DISP_NAME = :D, LASTNAME = :L, Mail = :M, CPOSITION = "
                                        ":C, HOME_TEL = :H, OFFICE_TEL = :O, OFFICE_FAX = :F, MOBILE_TEL = :T, "
                                        "MAPI_ENTRYID = :E, OV_USER = :U WHERE (OV_CONTACT = :K)"),
                         QStringList(values) << contact);
    transaction.Commit();
    return nullptr;
}

const ServerAgentHandlerRow kMessagingActions[] = {
    {"show_popup_to_user", ServerShowPopupToUser},
    {"broadcast_users", ServerBroadcastUsers},
    {"invite_users", ServerInviteUsers},
    {"AppendOutlookContact", ServerAppendOutlookContact},
};

void RegisterUserMessaging()
{
    RegisterServerAgentHandlers(kMessagingActions);
}

void UnregisterUserMessaging()
{
    UnregisterServerAgentHandlers(kMessagingActions);
}

}  // namespace zentra
