#include "messaging/unread_items.h"

#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/posting.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/log_sink.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_dialect.h"

namespace zentra {

namespace {

// The posted notices of the main window: the four counters and the new-items sound.
constexpr int kNoticeActivities = 200;
constexpr int kNoticeInfo = 201;
constexpr int kNoticeSupport = 202;
constexpr int kNoticeNewItems = 203;
constexpr int kNoticeWarnings = 204;

const QString kStepJoins =
    QStringLiteral("FROM ((OV_STEP LEFT JOIN OV_PROCESS ON OV_STEP.OV_PROCESS = OV_PROCESS.OV_PROCESS) "
                   "LEFT JOIN OV_POS ON OV_STEP.RNAME = OV_POS.POS_D) "
                   "LEFT JOIN (OV_ORGAN LEFT JOIN OV_USER ON OV_ORGAN.KUSER = OV_USER.OV_USER) "
                   "ON OV_POS.OV_POS = OV_ORGAN.OV_POS ");

// The three ways a step is the user's.
const QString kNamedWithoutHolder =
    QStringLiteral("((OV_STEP.UNAME = :U1) AND (OV_USER.UNAME IS NULL) AND (OV_STEP.FINISHED = 0))");
const QString kNamedToHolder =
    QStringLiteral("((OV_USER.UNAME = :U2) AND (OV_STEP.UNAME = OV_USER.UNAME) AND (OV_STEP.FINISHED = 0))");
const QString kUnnamedInPosition = QStringLiteral(
    "((OV_USER.UNAME = :U3) AND ((OV_STEP.UNAME IS NULL) OR (OV_STEP.UNAME = '')) AND (OV_STEP.FINISHED = 0))");

// Whether the application's dictionary, when it has one, holds every table a count reads:
// an application without pop-ups or processes counts none and logs nothing.
bool tablesKnown(const TZThread& session, std::initializer_list<const char*> tables)
{
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    if (!schema)
        return true;
    for (const char* table : tables)
        if (!schema->FindTable(QString::fromLatin1(table)))
            return false;
    return true;
}

int count(TZThread& session, const QString& sql, const QStringList& values)
{
    try {
        return QueryValue(&session, sql, values).toInt();
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("check_for_unread_items: a count failed: ") + QString::fromUtf8(e.what()));
        return 0;
    }
}

// Unviewed steps of one kind (0 activities, 1 information steps).
int unviewedSteps(TZThread& session, const QString& user, int kind)
{
    if (!tablesKnown(session, {"OV_STEP", "OV_PROCESS", "OV_POS", "OV_ORGAN", "OV_USER"}))
        return 0;
    const QString tail =
        QStringLiteral(" AND (OV_STEP.ISTEP = %1) AND (OV_STEP.FIRST_VIEWED_AT_DATE IS NULL)").arg(kind);
    if (session.SqlFlavour == dialect::MsAccess || session.SqlFlavour.isEmpty())
        return count(session,
                     QStringLiteral("SELECT COUNT(OV_STEP.OV_STEP) AS CNT ") + kStepJoins + QStringLiteral("WHERE (")
                         + kNamedWithoutHolder + QStringLiteral(" OR ") + kNamedToHolder + QStringLiteral(" OR ")
                         + kUnnamedInPosition + u')' + tail,
                     {user, user, user});
    // Elsewhere the three kinds are counted apart and added, also where two agree.
    int sum = 0;
    const QString* conditions[] = {&kNamedWithoutHolder, &kNamedToHolder, &kUnnamedInPosition};
    for (int i = 0; i < 3; ++i)
        sum += count(session,
                     QStringLiteral("SELECT COUNT(OV_STEP.OV_STEP) AS CNT ") + kStepJoins + QStringLiteral("WHERE ")
                         + *conditions[i] + tail,
                     {user});
    return sum;
}

int unacknowledgedPopups(TZThread& session, const QString& user)
{
    if (!tablesKnown(session, {"OV_POPUPINFO", "OV_ORGAN", "OV_USER"}))
        return 0;
    return count(session,
                 QStringLiteral("SELECT COUNT(OV_POPUPINFO.OV_POPUPINFO) AS CNT "
                                "FROM ((OV_POPUPINFO LEFT JOIN OV_USER ON OV_POPUPINFO.OV_USER = OV_USER.OV_USER) "
                                "LEFT JOIN OV_ORGAN ON OV_POPUPINFO.OV_POS = OV_ORGAN.OV_POS) "
                                "LEFT JOIN OV_USER AS OV_USER_1 ON OV_ORGAN.KUSER = OV_USER_1.OV_USER "
                                "WHERE ((OV_POPUPINFO.ACK_FLAG = '0') AND (OV_USER.UNAME = :U1) AND "
                                "(OV_USER_1.UNAME IS NULL)) OR ((OV_POPUPINFO.ACK_FLAG = '0') AND "
                                "(OV_USER.UNAME IS NULL) AND (OV_USER_1.UNAME = :U2))"),
                 {user, user});
}

}  // namespace

UnreadCounts CountUnreadItems(TZThread& session, const QString& userName)
{
    UnreadCounts counts;
    counts.activities = unviewedSteps(session, userName, 0);
    counts.info = unviewedSteps(session, userName, 1);
    counts.warnings = unacknowledgedPopups(session, userName);
    return counts;
}

CommandReply ServerCheckForUnreadItems(TActionCall& call)
{
    if (!call.session)
        return nullptr;
    const QString user = call.identity ? call.identity->userName : call.parameters[0];
    const UnreadCounts counts = CountUnreadItems(*call.session, user);
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    for (int value : {counts.activities, counts.info, counts.support, counts.warnings})
        AddCommandString(*reply, QString::number(value));
    return reply;
}

void CheckForUnreadItems(TZThread& session)
{
    const CommandReply reply =
        SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("check_for_unread_items"), {session.UserName},
                         QString(), session.SessionKey, true, false, session);
    if (!reply)
        return;
    UnreadCounts counts;
    counts.activities = GetCommandString(*reply, 2).toInt();
    counts.info = GetCommandString(*reply, 3).toInt();
    counts.support = GetCommandString(*reply, 4).toInt();
    counts.warnings = GetCommandString(*reply, 5).toInt();
    if (const MessagingPorts* ports = ProcessPort<MessagingPorts>(); ports && ports->ShowUnreadCounters)
        ports->ShowUnreadCounters(counts.activities, counts.info, counts.support, counts.warnings);
    if (counts.activities > 0 || counts.info > 0 || counts.support > 0 || counts.warnings > 0)
        PostToMainThread(kNoticeNewItems, 0);
    for (int notice : {kNoticeActivities, kNoticeInfo, kNoticeSupport, kNoticeWarnings})
        PostToMainThread(notice, 0);
}

void RegisterUnreadItems()
{
    RegisterServerAgentHandler(QStringLiteral("check_for_unread_items"), ServerCheckForUnreadItems);
}

void UnregisterUnreadItems()
{
    RegisterServerAgentHandler(QStringLiteral("check_for_unread_items"), {});
}

}  // namespace zentra
