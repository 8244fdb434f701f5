/*
 * Carries out three server agent actions on user data: changing a password, making a contact from
 * a mail address and replacing a user's schedule rows for today. A handler reads its arguments by
 * position and settles whom the request runs for before it writes. The two that write several
 * tables do so inside inTransaction, where a raised exception becomes a rollback and an empty
 * reply, so the helpers below report bad input by raising. In SQL, free text is bound as a
 * parameter, while keys, numbers and the day are spliced in after conversion.
 */
#include "services/user_actions.h"

#include "agents/agent_messages.h"
#include "agents/agent_rights.h"
#include "comm/command.h"
#include "core/context/appl_clock.h"
#include "core/context/zthread.h"
#include "core/users/appl_users.h"
#include "core/users/password_hash.h"
#include "core/users/user_rights.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "storage/query/zquery.h"
#include "storage/sql/db_connection.h"
#include "storage/sql/session_transaction.h"
#include "storage/sql/sql_literal.h"
#include "storage/tables/table_builtins_datasets.h"

#include <cmath>
#include <functional>
#include <memory>

namespace zentra {

namespace {

// Whom a request runs for: the user of its session token, or for the hosting instance's
// own calls the user the session context was logged in for.
struct Requester {
    QString userName;
    bool administrator = false;
};

// The token's identity wins over the session's login. With neither, the name is empty and the
// administrator flag false, which mayActFor turns down for whatever user is named.
Requester requesterOf(const TActionCall& call)
{
    if (call.identity)
        return {call.identity->userName, call.identity->isAdmin};
    if (call.session)
        return {call.session->UserName, call.session->State<UserRights>().Administrator};
    return {};
}

// User names compare as the user table's column does: without regard to letter case.
bool mayActFor(const Requester& requester, const QString& userName)
{
    if (requester.administrator)
        return true;
    // Without the empty test, a requester with no name would match a request that names no user.
    return !userName.isEmpty() && requester.userName.compare(userName, Qt::CaseInsensitive) == 0;
}

// For refusals found before anything is written: the reason goes to the trace and into the reply,
// and the handler returns it instead of raising.
CommandReply refuse(const TActionCall& call, const Requester& requester, const QString& reason)
{
    LogTrace(QStringLiteral("ERROR : ") + call.action + QStringLiteral(" refused to ") + requester.userName
             + QStringLiteral(": ") + reason);
    return ActionErrorReply(reason);
}

// "ok" goes in first and the extra texts follow in order, so a sender finds a new contact's key
// right after it.
CommandReply okReply(const QStringList& more = {})
{
    auto reply = std::make_shared<TCommand>(NewReplyCommand());
    AddReplyString(*reply, QStringLiteral("ok"));
    for (const QString& text : more)
        AddReplyString(*reply, text);
    return reply;
}

// A key read from a request or a row, as the number SQL gets; raises for anything else.
QString keyNumber(const QString& text, const char* what)
{
    bool ok = false;
    // Whole numbers are tried first because a double holds integers exactly only up to 2^53. The
    // second attempt accepts keys written as reals: "12.0" gives 12, while "12.5" raises. The
    // result is rebuilt from the number, so none of the original text reaches the SQL it is
    // spliced into.
    const qlonglong key = text.trimmed().toLongLong(&ok);
    if (!ok) {
        const double real = text.trimmed().toDouble(&ok);
        if (!ok || real != double(qlonglong(real)))
            throw Exception(QStringLiteral("\"%1\" is not a %2").arg(text, QString::fromLatin1(what)));
        return QString::number(qlonglong(real));
    }
    return QString::number(key);
}

// Only a blank text becomes NULL; a text that is not a number still raises.
QString keyOrNull(const QString& text, const char* what)
{
    return text.trimmed().isEmpty() ? QStringLiteral("NULL") : keyNumber(text, what);
}

// 17 significant digits bring a double back unchanged, and QString::number writes a decimal point
// whatever the locale, as SQL needs.
QString numberText(double value)
{
    return QString::number(value, 'g', 17);
}

// A query whose text values are bound in order, open; raises when it cannot be opened.
std::unique_ptr<TZQuery> openQuery(TZThread* session, const QString& sql, const QStringList& values = {})
{
    auto query = std::make_unique<TZQuery>(session);
    query->SQL = QStringList{sql};
    query->ParamValues = values;
    query->Activate(true);
    if (!query->IsOpen())
        throw Exception(query->LastError.isEmpty() ? QStringLiteral("The query could not be opened")
                                                   : query->LastError);
    query->First();
    return query;
}

// The first row's values as texts; empty when there is none.
QStringList firstRow(TZThread* session, const QString& sql, const QStringList& values = {})
{
    const std::unique_ptr<TZQuery> query = openQuery(session, sql, values);
    QStringList row;
    if (!query->Eof())
        for (int i = 0; i < query->FieldCount(); ++i)
            row << query->Field(i).asString();
    return row;
}

// The first value of a single row as a number; 0 when there is no row or it is empty.
double firstNumber(TZThread* session, const QString& sql)
{
    const std::unique_ptr<TZQuery> query = openQuery(session, sql);
    // A SUM over no rows still returns one row holding NULL, hence the null test beside Eof.
    return query->Eof() || query->Field(0).isNull() ? 0 : query->Field(0).asFloat();
}

// The first column of every row as a text.
QStringList firstColumn(TZThread* session, const QString& sql, const QStringList& values = {})
{
    const std::unique_ptr<TZQuery> query = openQuery(session, sql, values);
    QStringList column;
    for (; !query->Eof(); query->Next())
        column << query->Field(0).asString();
    return column;
}

void execute(TZThread* session, const QString& sql, const QStringList& values = {})
{
    TZQuery query(session);
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    query.Execute();
}

// Runs `work` in a transaction of the session: committed when it returns, rolled back
// when it raises. A failure is logged and answered with an empty reply, which a sender
// cannot take for "ok".
CommandReply inTransaction(const TActionCall& call, const std::function<CommandReply()>& work)
{
    TZThread* session = call.session;
    // Raised outside the try block, so it reaches the caller as an exception instead of an empty
    // reply; no transaction has been started yet.
    if (!session)
        throw Exception(QStringLiteral("The action \"%1\" needs a session").arg(call.action));
    TSessionTransaction transaction(session);
    try {
        // The reply is held until Commit has returned. A commit that raises therefore ends in the
        // catch block, and the "ok" already built is dropped.
        CommandReply reply = work();
        transaction.Commit();
        return reply;
    } catch (const std::exception& e) {
        transaction.Rollback();
        LogTrace(QStringLiteral("ERROR : ") + call.action + QStringLiteral(" rolled back"));
        LogError(e);
        return std::make_shared<TCommand>(NewReplyCommand());
    }
}

double today()
{
    return daynum::fromDate(ApplicationNow().date());
}

}  // namespace

CommandReply ServerChangeUserPassword(TActionCall& call)
{
    const QString userName = call.parameters.value(0);
    const QString newPassword = call.parameters.value(1);
    const QString currentPassword = call.parameters.value(2);
    const Requester requester = requesterOf(call);
    if (userName.isEmpty())
        return refuse(call, requester, QStringLiteral("No user is named for the password change"));
    if (!mayActFor(requester, userName))
        return refuse(
            call, requester,
            QStringLiteral("Only the user or an administrator may change the password of \"%1\"").arg(userName));

    // The name may stand on several rows, and the update below writes to them all, so the hashes
    // of all of them are read.
    const QStringList stored =
        firstColumn(call.session, QStringLiteral("SELECT UPASSWORD FROM OV_USER WHERE (UNAME = :UNAME)"), {userName});
    // Needed before the loop below: with no hashes it would check nothing, and the update would
    // change no row yet be answered with "ok".
    if (stored.isEmpty())
        return refuse(call, requester, QStringLiteral("There is no user \"%1\"").arg(userName));
    if (!requester.administrator) {
        // The current password must fit the hash of each row; one that differs refuses the whole
        // change. An administrator skips this check.
        for (const QString& hash : stored)
            if (!VerifyPassword(hash, currentPassword))
                return refuse(call, requester, QStringLiteral("The current password is wrong"));
    }
    execute(call.session, QStringLiteral("UPDATE OV_USER SET UPASSWORD = :UPASSWORD WHERE (UNAME = :UNAME)"),
            {HashPassword(newPassword), userName});
    return okReply();
}

CommandReply ServerInsertContactFromMAddress(TActionCall& call)
{
    const QString address = call.parameters.value(1);
    // The contact is the requester's own: another computer's user is responsible for it
    // himself, in a position he holds; only an administrator names someone else.
    QString user = call.parameters.value(2);
    QString role = call.parameters.value(3);
    if (call.identity && !call.identity->isAdmin) {
        user = call.identity->userName;
        // A position the requester does not hold is dropped, not refused: the contact is still
        // made, with an empty role. A call without an identity keeps the user and role it was sent
        // with.
        if (!role.trimmed().isEmpty() && !HoldsPosition(*call.session, user, role))
            role.clear();
    }
    return inTransaction(call, [&] {
        TZThread* session = call.session;
        const QStringList found = firstRow(
            session, QStringLiteral("SELECT OV_MAILADDRESS, MNAME FROM OV_MAILADDRESS WHERE (MADDRESS = :MADDRESS)"),
            {address});
        // For an unknown address the row is empty and value() gives empty texts: the contact is
        // then named after the address itself, and its link row gets NULL as the address key.
        const QString addressKey = found.value(0);
        const QString name = found.value(1).isEmpty() ? address : found.value(1);
        execute(session,
                QStringLiteral("INSERT INTO OV_CONTACT (DISP_NAME, RESP_USER, RESP_ROLE) "
                               "VALUES (:DISP_NAME, :RESP_USER, :RESP_ROLE)"),
                {name, user, role});
        // Read directly after the insert, before the link row is inserted, because the key is
        // asked of the session and not of a particular table.
        const QString contact = SelectIdentity(session);
        if (contact.isEmpty())
            throw Exception(QStringLiteral("The new contact's key could not be read"));
        execute(session, QStringLiteral("INSERT INTO OV_CONTACT_MAILADDR (OV_MAILADDRESS, OV_CONTACT) VALUES (%1, %2)")
                             .arg(keyOrNull(addressKey, "mail address key"), keyNumber(contact, "contact key")));
        return okReply({contact});
    });
}

CommandReply ServerSaveUserJobTracking(TActionCall& call)
{
    const QString userName = call.parameters.value(0);
    // One entry makes six items, for example "1", "42", start, end, "1.5", comment.
    const QStringList items = call.parameters.value(1).split(QChar(1));
    const Requester requester = requesterOf(call);
    if (!mayActFor(requester, userName))
        return refuse(
            call, requester,
            QStringLiteral("Only the user or an administrator may save the job tracking of \"%1\"").arg(userName));
    return inTransaction(call, [&] {
        TZThread* session = call.session;
        bool counted = false;
        const int entries = items.value(0).trimmed().toInt(&counted);
        // The product is widened so that a huge count cannot overflow int. Surplus items are
        // ignored, and a count of 0 is valid: it removes today's rows and stores none.
        if (!counted || entries < 0 || items.size() < 1 + 5 * qsizetype(entries))
            throw Exception(QStringLiteral("The job-tracking list is malformed"));

        const QStringList group = firstRow(
            session,
            QStringLiteral("SELECT OV_RESOURCE_GROUP.OV_RESOURCE_GROUP FROM OV_USER INNER JOIN OV_RESOURCE_GROUP ON "
                           "OV_USER.OV_USER = OV_RESOURCE_GROUP.RECID WHERE (((OV_RESOURCE_GROUP.RTYPE)='OV_USER') AND "
                           "((OV_USER.UNAME)=:UNAME))"),
            {userName});
        if (group.isEmpty())
            throw Exception(QStringLiteral("The user \"%1\" has no resource group").arg(userName));
        const QString groupKey = keyNumber(group.first(), "resource group key");
        const QString dialect = session->SqlFlavour;
        const QString day = u'\'' + sql::SqlDateLiteral(dialect, today()) + u'\'';

        // The keys are collected into a list first, so the query is closed before the deletes
        // change the table it reads.
        const QStringList todays = firstColumn(
            session, QStringLiteral("SELECT OV_STEP_SCHED FROM OV_STEP_SCHED WHERE (OV_RESOURCE_GROUP = %1) AND "
                                    "(RDATE1 = %2)")
                         .arg(groupKey, day));
        for (const QString& todaysRow : todays) {
            const QString key = keyNumber(todaysRow, "schedule key");
            // The dependent rows go first, while the schedule row they point to still exists.
            execute(session, QStringLiteral("DELETE FROM OV_STEP_SCHED_PERF WHERE (OV_STEP_SCHED = %1)").arg(key));
            execute(session, QStringLiteral("DELETE FROM OV_STEP_SCHED WHERE (OV_STEP_SCHED = %1)").arg(key));
        }

        for (int i = 0; i < entries; ++i) {
            // Item 0 is the count, so entry 0 starts at item 1 and entry 1 at item 6; within an
            // entry come step, start, end, quantity and comment.
            const int at = 1 + 5 * i;
            // A row without a step is one of the user's other activities: stored with its
            // times and comment, so that it comes back when the window opens again.
            const bool ofAStep = !items[at].trimmed().isEmpty();
            const QString step = ofAStep ? keyNumber(items[at], "step key") : QString();
            const QString start = items[at + 1];
            const QString end = items[at + 2];
            bool isNumber = false;
            // Hours are quantities too: 1 h 30 is 1.5.
            const double quantity = items[at + 3].trimmed().toDouble(&isNumber);
            if (!isNumber || !std::isfinite(quantity))
                throw Exception(QStringLiteral("\"%1\" is not a quantity").arg(items[at + 3]));
            const QString comment = items[at + 4];

            // Same order as the SELECT below: process, then activity. The empty process of another
            // activity is stored as NULL.
            QStringList stepRow{QString(), QStringLiteral("__OTHER_ACTIVITIES")};
            if (ofAStep) {
                stepRow = firstRow(
                    session, QStringLiteral("SELECT OV_PROCESS, ACTIVITY FROM OV_STEP WHERE (OV_STEP=%1)").arg(step));
                if (stepRow.isEmpty())
                    throw Exception(QStringLiteral("There is no step %1").arg(step));
            }
            const double duration = sql::SqlTextToTime(end, dialect) - sql::SqlTextToTime(start, dialect);
            // The numbered places take converted values, with %1 filling both dates; the named
            // ones are bound in the order of the list. STITLE joins quantity and activity: "3" of
            // "Cutting" gives "3/Cutting".
            execute(
                session,
                QStringLiteral("INSERT INTO OV_STEP_SCHED (RDATE1, RDATE2, RTIME1, RTIME2, RTIME, QUANT1, FINISHED, "
                               "OV_RESOURCE_GROUP, OV_PROCESS, UNAME, OV_STEP, STAT, COMM, STITLE) VALUES (%1, %1, "
                               ":RTIME1, :RTIME2, %2, %3, 10000, %4, %5, :UNAME, %6, 'FINISHED', :COMM, :STITLE)")
                    .arg(day, numberText(duration), numberText(quantity), groupKey,
                         keyOrNull(stepRow.value(0), "process key"), ofAStep ? step : QStringLiteral("NULL")),
                {start, end, userName, comment, items[at + 3] + u'/' + stepRow.value(1)});
            if (!ofAStep)
                continue;

            // The total is summed afresh over the step's stored rows, including the one just
            // inserted, so saving a day again does not count it twice. With 3 from earlier days
            // and 2 now, against 10 planned, QUANT_FIN becomes 5 and FIN_PC 50.
            const double finished = firstNumber(
                session, QStringLiteral("SELECT SUM(QUANT1) FROM OV_STEP_SCHED WHERE (OV_STEP=%1)").arg(step));
            const double planned =
                firstNumber(session, QStringLiteral("SELECT QUANT0 FROM OV_STEP WHERE (OV_STEP=%1)").arg(step));
            // Also met when QUANT0 is NULL, which firstNumber reads as 0. Raising here undoes the
            // whole save, today's deleted rows included, and keeps the division below from
            // yielding infinity.
            if (planned == 0)
                throw Exception(QStringLiteral("The step %1 has no planned quantity").arg(step));
            execute(session, QStringLiteral("UPDATE OV_STEP SET QUANT_FIN = %1, FIN_PC = %2 WHERE (OV_STEP=%3)")
                                 .arg(numberText(finished), numberText(finished / planned * 100), step));
        }
        return okReply();
    });
}

QString SendPasswordChange(TZThread& context, const QStringList& arguments)
{
    // The arguments must come in the order ServerChangeUserPassword reads them: user name, new
    // password, current password.
    const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("change_user_password"),
                                                arguments, QString(), context.SessionKey, true, false, context);
    return reply ? GetCommandString(*reply, 1) : QString();
}

void RegisterUserActions()
{
    // This name must match the one SendPasswordChange sends.
    RegisterServerAgentHandler(QStringLiteral("change_user_password"), ServerChangeUserPassword);
    RegisterServerAgentHandler(QStringLiteral("insert_contact_from_maddress"), ServerInsertContactFromMAddress);
    RegisterServerAgentHandler(QStringLiteral("save_user_job_tracking"), ServerSaveUserJobTracking);
}

}  // namespace zentra
