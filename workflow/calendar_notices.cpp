#include "workflow/calendar_notices.h"

#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "script/engine.h"
#include "storage/query/service_queries.h"
#include "workflow/agent_calls.h"

#include <QRegularExpression>

namespace zentra {

namespace {

// A key in a script line: digits only; empty and "0" stay empty.
QString lineKey(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString key = text.trimmed();
    if (key.isEmpty() || key == u"0")
        return {};
    if (!digits.match(key).hasMatch())
        throw Exception(QStringLiteral("\"%1\" is no key").arg(text));
    return key;
}

QString requiredKey(const QString& text, const char* what)
{
    const QString key = lineKey(text);
    if (key.isEmpty())
        throw Exception(QStringLiteral("No %1 was given").arg(QString::fromLatin1(what)));
    return key;
}

CommandReply ServerCalendarEntry(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QStringList& p = call.parameters;
    const QString item = requiredKey(p[0], "calendar item");
    // Only a new meeting asks outside contacts; edits, deletions and appointments tell
    // nobody.
    if (p[3] != u"ptAppend" || p[4] != u"MEETING")
        return nullptr;
    // The invitations go to outside contacts in the office's name: only the meeting's owner
    // sends them. A meeting holds no owner of its own and only administrators write
    // meetings, so from the network an administrator; anybody else would re-send another's.
    if (call.identity && !call.identity->isAdmin)
        throw Exception(QStringLiteral("Only the meeting's owner sends its invitations"));
    const QList<ServiceRow> rows =
        QueryRows(&session,
                  QStringLiteral("SELECT OV_CAL_USER.OV_CAL_USER, OV_CAL_USER.OV_USER, OV_CAL_USER.OV_POS, "
                                 "OV_CAL_USER.OV_CONTACT, OV_CAL_USER.CONFIRMED AS CONF FROM OV_CAL_USER, OV_CAL WHERE "
                                 "(OV_CAL.OV_CAL = :C) AND (OV_CAL_USER.OV_CAL = OV_CAL.OV_CAL)"),
                  {item});
    for (const ServiceRow& row : rows) {
        if (row.value(QStringLiteral("CONF")).trimmed() == u"1" || lineKey(row.value("OV_CONTACT")).isEmpty())
            continue;
        QueueMeetingConfirmation(session, item, row.value("OV_USER"), row.value("OV_POS"), row.value("OV_CONTACT"),
                                 row.value("OV_CAL_USER"));
    }
    return nullptr;
}

CommandReply ServerCalendarConfirmEntry(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString participant = requiredKey(call.parameters[0], "participant");
    const QList<ServiceRow> rows = QueryRows(
        &session,
        QStringLiteral("SELECT OV_CAL_USER.OV_USER, OV_CAL_USER.CONFIRMED AS CONF FROM OV_CAL_USER, OV_CAL WHERE "
                       "(OV_CAL_USER.OV_CAL_USER = :K) AND (OV_CAL_USER.OV_CAL = OV_CAL.OV_CAL)"),
        {participant});
    const ServiceRow row = rows.value(0);
    if (row.value(QStringLiteral("CONF")).trimmed() != u"1" || lineKey(row.value("OV_USER")).isEmpty())
        return nullptr;
    // The one who confirmed: the request's own user.
    RefreshUserJobs(session, call.identity ? call.identity->userName : session.UserName);
    return nullptr;
}

const ServerAgentHandlerRow kCalendarActions[] = {
    {"calendar_entry", ServerCalendarEntry},
    {"calendar_confirm_entry", ServerCalendarConfirmEntry},
};

}  // namespace

QString MeetingConfirmationLine(const QString& item, const QString& user, const QString& position,
                                const QString& contact, const QString& participant)
{
    return QStringLiteral("call ov_send_conf_mail (%1,%2,%3,%4,%5)")
        .arg(lineKey(item), lineKey(user), lineKey(position), lineKey(contact), lineKey(participant));
}

void QueueMeetingConfirmation(TZThread& session, const QString& item, const QString& user, const QString& position,
                              const QString& contact, const QString& participant)
{
    const QString line = MeetingConfirmationLine(item, user, position, contact, participant);
    ScriptEngine* engine = AgentEngine();
    if (!engine) {
        LogTrace(QStringLiteral("No script engine runs \"%1\"").arg(line));
        return;
    }
    // The procedure is the application's: a failure of one contact's request leaves the
    // others' to go.
    try {
        engine->RunCommandText(line, nullptr, &session);
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("\"%1\" failed: %2").arg(line, ExceptionMessage(e)));
    }
}

void RegisterCalendarNotices()
{
    RegisterServerAgentHandlers(kCalendarActions);
}

void UnregisterCalendarNotices()
{
    UnregisterServerAgentHandlers(kCalendarActions);
}

}  // namespace zentra
