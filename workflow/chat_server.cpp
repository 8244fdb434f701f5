/*
 * Stores chat lines, handles people leaving a chat, and tells the participants. A submitted line
 * has its author settled first, is then written, and is announced in the same transaction: a
 * logged-in user gets a client message, others go through the application's mail procedure.
 * Leaving marks participant rows instead of deleting them and refreshes job lists. Throughout, a
 * call with an identity acts as that user, while a call without one is the server's own.
 */
#include "workflow/chat_server.h"

#include "agents/agent_lookup.h"
#include "core/context/zthread.h"
#include "messaging/client_messages.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "script/engine.h"
#include "storage/query/service_queries.h"
#include "storage/sql/db_connection.h"
#include "storage/sql/sql_literal.h"
#include "workflow/agent_calls.h"

#include <QDateTime>
#include <QRegularExpression>

namespace zentra {

namespace {

// A key that goes into a script line or names a row: digits only.
QString chatKeyOf(const QString& text, const char* what)
{
    // Anchored at both ends, so one stray character or an empty text is refused. A comma or
    // bracket let through would change the arguments of the script line the key is pasted into.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString key = text.trimmed();
    if (!digits.match(key).hasMatch())
        throw Exception(QStringLiteral("\"%1\" is no %2").arg(text, QString::fromLatin1(what)));
    return key;
}

// Blank and "0" mean no key and give an empty string; other text must pass the digit check, so " 7
// " gives "7" and "x" raises.
QString optionalKey(const QString& text, const char* what)
{
    const QString key = text.trimmed();
    return key.isEmpty() || key == u"0" ? QString() : chatKeyOf(key, what);
}

QString requestUserName(const TActionCall& call)
{
    return call.identity ? call.identity->userName : ActionSession(call).UserName;
}

QString userKeyOf(TZThread& session, const QString& userName)
{
    return QueryValue(&session, QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME = :U)"), {userName}).trimmed();
}

// The application's mail procedure is its own code: when it is missing or fails, the line
// stays posted and the others are still told.
void runMailLine(TZThread& session, const QString& line)
{
    ScriptEngine* engine = AgentEngine();
    if (!engine) {
        LogTrace(QStringLiteral("No script engine runs \"%1\"").arg(line));
        return;
    }
    // NotifyChatUsers calls this inside SubmitChatLine's transaction, so an exception let out here
    // would reach that transaction and put the posted line at risk.
    try {
        engine->RunCommandText(line, nullptr, &session);
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("\"%1\" failed: %2").arg(line, ExceptionMessage(e)));
    }
}

CommandReply ServerSubmitChatting(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QStringList& p = call.parameters;
    const QString chat = chatKeyOf(p[0], "chat");
    // The author is the request's own user; the hosting instance's own calls (a line that
    // came in by mail) name theirs.
    QString userKey = call.identity ? userKeyOf(session, call.identity->userName) : optionalKey(p[1], "user");
    // With an identity, parameters 1 and 2 are ignored, so a user cannot post as somebody else or
    // as a contact.
    const QString contactKey = call.identity ? QString() : optionalKey(p[2], "contact");
    // Also stops an identified user who has no OV_USER row.
    if (userKey.isEmpty() && contactKey.isEmpty())
        throw Exception(QStringLiteral("A chat line needs its author"));
    if (call.identity && !TakesPartInChat(session, chat, call.identity->userName, userKey))
        throw Exception(QStringLiteral("You take no part in this chat"));
    // Only "1" marks the line urgent; other values, "0" included, become empty.
    SubmitChatLine(session, chat, userKey, contactKey, p[3], p[4] == u"1" ? QStringLiteral("1") : QString());
    return nullptr;
}

CommandReply ServerDeclineChatting(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString chat = chatKeyOf(call.parameters[0], "chat");
    const QString leaving = requestUserName(call);
    const QString owner =
        QueryValue(&session, QStringLiteral("SELECT COWNER FROM OV_CHAT WHERE (OV_CHAT = :C)"), {chat});
    // Anyone but the owner leaves alone; when the owner leaves, the chat is declined for every
    // participant.
    if (leaving != owner) {
        const QString userKey = userKeyOf(session, leaving);
        const QString row = QueryValue(
            &session, QStringLiteral("SELECT OV_CHAT_USER FROM OV_CHAT_USER WHERE (OV_CHAT = :C) AND (OV_USER = :U)"),
            {chat, userKey});
        // Someone who takes part only through a position has no row of their own to mark.
        if (row.isEmpty())
            return nullptr;
        ExecuteStatement(&session, QStringLiteral("UPDATE OV_CHAT_USER SET CDECLINED = '1' WHERE (OV_CHAT_USER = :K)"),
                         {row});
        RefreshUserJobs(session, leaving);
        return nullptr;
    }
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_CHAT_USER SET CDECLINED = '1' WHERE (OV_CHAT = :C)"), {chat});
    // The inner join drops contacts and positions, which have no user whose job list could be
    // refreshed.
    for (const ServiceRow& row :
         QueryRows(&session,
                   QStringLiteral("SELECT OV_USER.UNAME FROM OV_CHAT_USER INNER JOIN OV_USER ON OV_CHAT_USER.OV_USER = "
                                  "OV_USER.OV_USER WHERE (OV_CHAT_USER.OV_CHAT = :C)"),
                   {chat}))
        RefreshUserJobs(session, row.value(QStringLiteral("UNAME")));
    return nullptr;
}

// Parameter 0 is a user name, not a key. No chat row changes here; only that user's job list is
// refreshed.
CommandReply ServerChatDelUser(TActionCall& call)
{
    RefreshUserJobs(ActionSession(call), call.parameters[0]);
    return nullptr;
}

CommandReply ServerRefreshAllUsersWindows(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    for (const ServiceRow& row :
         QueryRows(&session, QStringLiteral("SELECT UNAME FROM OV_USER WHERE (USTATUS = 'Logged In')")))
        RefreshUserJobs(session, row.value(QStringLiteral("UNAME")));
    return nullptr;
}

const ServerAgentHandlerRow kChatActions[] = {
    {"submit_chatting", ServerSubmitChatting},
    {"decline_chatting", ServerDeclineChatting},
    {"chat_del_user", ServerChatDelUser},
    {"refresh_all_users_windows", ServerRefreshAllUsersWindows},
};

}  // namespace

// True for the chat's owner, for a user with a participant row, and for a user who holds a
// participating position through OV_ORGAN. CDECLINED is not tested, so somebody who left still
// takes part.
bool TakesPartInChat(TZThread& session, const QString& chat, const QString& userName, const QString& userKey)
{
    // A missing chat yields an empty COWNER, which an empty user name would match.
    if (userName.trimmed().isEmpty() || userKey.trimmed().isEmpty())
        return false;
    if (QueryValue(&session, QStringLiteral("SELECT COWNER FROM OV_CHAT WHERE (OV_CHAT = :C)"), {chat}).trimmed()
        == userName.trimmed())
        return true;
    return !QueryValue(&session,
                       QStringLiteral("SELECT OV_CHAT_USER FROM OV_CHAT_USER WHERE (OV_CHAT = :C) AND ((OV_USER = :U) "
                                      "OR (OV_POS IN (SELECT OV_POS FROM OV_ORGAN WHERE KUSER = :K)))"),
                       {chat, userKey, userKey})
                .trimmed()
                .isEmpty();
}

// Chat 5 and user 12 without a contact give "call ov_send_chat_mail (5, 12,)"; the empty argument
// keeps its place. Nothing is checked here, so callers must pass digits or empty text.
QString ChatMailLine(const QString& chat, const QString& userKey, const QString& contactKey)
{
    return QStringLiteral("call ov_send_chat_mail (%1, %2,%3)").arg(chat, userKey, contactKey);
}

void SubmitChatLine(TZThread& session, const QString& chat, const QString& userKey, const QString& contactKey,
                    const QString& text, const QString& urgent)
{
    // Date and time come from one reading, so a line posted at midnight cannot pair one day with
    // the other day's time.
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = sql::SqlDateLiteral(session.SqlFlavour, daynum::fromDate(now.date()));
    const QString time = sql::SqlTimeLiteral(session.SqlFlavour, daynum::fromTime(now.time()));
    InSessionTransaction(session, [&] {
        // Only the two literals are put into the SQL text; the chat text is bound, so quotes or
        // "%1" in it do no harm.
        ExecuteStatement(&session,
                         QStringLiteral("INSERT INTO OV_CHAT_ENTRY (OV_CHAT, OV_USER, OV_CONTACT, ETEXT, OPEN_FLAG, "
                                        "EDATE, ETIME) VALUES (:C, :U, :K, :T, :O, '%1', '%2')")
                             .arg(date, time),
                         {chat, userKey, contactKey, text, urgent});
        NotifyChatUsers(session, chat, urgent);
    });
}

void NotifyChatUsers(TZThread& session, const QString& chat, const QString& openFlag)
{
    // Participants who left get the line too: they may come back to it.
    const QList<ServiceRow> participants = QueryRows(
        &session, QStringLiteral("SELECT OV_USER, OV_CONTACT FROM OV_CHAT_USER WHERE (OV_CHAT = :C)"), {chat});
    // The chat's step is read at most once, and only if somebody is logged in. The separate flag
    // is needed because an empty step is a valid answer.
    QString step;
    bool stepRead = false;
    for (const ServiceRow& row : participants) {
        const QString userKey = row.value(QStringLiteral("OV_USER")).trimmed();
        const QString contactKey = row.value(QStringLiteral("OV_CONTACT")).trimmed();
        // A row without a user is mailed to its contact; one with neither is passed over.
        if (userKey.isEmpty() || userKey == u"0") {
            if (!contactKey.isEmpty() && contactKey != u"0")
                runMailLine(session, ChatMailLine(chat, QString(), chatKeyOf(contactKey, "contact")));
            continue;
        }
        const QList<ServiceRow> users =
            QueryRows(&session, QStringLiteral("SELECT NUNAME, USTATUS FROM OV_USER WHERE (OV_USER = :U)"), {userKey});
        // A user key without a row gives an empty record here, which counts as not logged in and
        // goes to mail.
        const ServiceRow user = users.value(0);
        if (user.value(QStringLiteral("USTATUS")) != u"Logged In") {
            runMailLine(session, ChatMailLine(chat, chatKeyOf(userKey, "user"), optionalKey(contactKey, "contact")));
            continue;
        }
        if (!stepRead) {
            step = QueryValue(&session, QStringLiteral("SELECT OV_STEP FROM OV_STEP WHERE (OV_CHAT = :C)"), {chat});
            stepRead = true;
        }
        // Messages are addressed by NUNAME, and a user without one is skipped. The author is not
        // left out, so a logged-in author with a participant row is told as well.
        const QString login = user.value(QStringLiteral("NUNAME"));
        if (!login.isEmpty())
            QueueForUser(session, login, QStringLiteral("show_chat_window"), {chat, login, step, openFlag},
                         session.SessionKey);
    }
}

void RegisterChatServer()
{
    RegisterServerAgentHandlers(kChatActions);
}

// Takes the same table as the registration, so both cover the same actions.
void UnregisterChatServer()
{
    UnregisterServerAgentHandlers(kChatActions);
}

}  // namespace zentra
