/*
 * Sends the stored mails whose day has come and then works off the campaign queue. For each due
 * row the kept MAIL.INI loses its schedule keys and is copied to a file named after the sending
 * account. When the row records who scheduled it, the copy is judged by that user's present rights
 * before it is sent. A failure is logged and the loop goes on, so one mail does not hold up the
 * others.
 */
#include "mail/scheduled_mail.h"

#include "agents/agent_lookup.h"
#include "agents/workflow_sql.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "mail/mail_campaigns.h"
#include "mail/mail_rows.h"
#include "mail/mail_send.h"
#include "mail/mime_builder.h"
#include "mail/outgoing_mail_rights.h"
#include "platform/base/exception_message.h"
#include "platform/base/ini_file.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "remote/request_identity.h"
#include "storage/query/service_queries.h"
#include "storage/resources/path_macros.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace zentra {

namespace {

// The user as the users table holds him now; raises when the key names nobody.
TSessionIdentity storedUser(TZThread& session, const QString& userKey)
{
    const QList<ServiceRow> rows =
        QueryRows(&session, QStringLiteral("SELECT * FROM OV_USER WHERE (OV_USER=:U)"), {userKey});
    if (rows.isEmpty())
        throw std::runtime_error("the user who scheduled the mail is no longer known");
    const ServiceRow& row = rows.first();
    TSessionIdentity user;
    user.userName = row.value(QStringLiteral("UNAME"));
    user.loginName = row.value(QStringLiteral("NUNAME"));
    // Only the text "1" sets a flag; an empty or different value makes him an ordinary user. The
    // flags are read anew for each mail, so an administrator who has lost that right since
    // scheduling is judged without it.
    user.isAdmin = row.value(QStringLiteral("ISADMIN")) == u"1";
    user.isDeveloper = row.value(QStringLiteral("ISDEVELOPER")) == u"1";
    user.userKey = userKey;
    return user;
}

}  // namespace

int SendScheduledMails(TZThread& session)
{
    // Without an application there is no parameter and no resource folder to work with, and the
    // campaign queue is left alone as well.
    if (!session.Application)
        return 0;
    int limit = GetAppParamInt(session.Application, QStringLiteral("OV_MAIL_NUMSCHEDSEND"));
    if (limit <= 0)
        limit = kDefaultScheduledMailsPerPass;
    // A day that passed without its pass (the server was down) is still due.
    const QList<ServiceRow> due = QueryRows(
        &session,
        QStringLiteral(
            "SELECT OV_MAIL, OV_DOC, MAIL_FROM, SCHED_USER FROM OV_MAIL WHERE (SCHEDULED_FLAG = '1') AND (SDATE <= %1) "
            "ORDER BY OV_MAIL")
            .arg(DateLiteral(session, WorkflowToday())));
    int sent = 0;
    // The limit counts tries, not successes: with 25 mails due and a limit of 20, three failures
    // among the first 20 give an answer of 17, and the last five wait for the next pass.
    for (qsizetype i = 0; i < due.size() && i < limit; ++i) {
        const ServiceRow& mail = due[i];
        const QString document = mail.value(QStringLiteral("OV_DOC"));
        try {
            const QString folder = ResolvePath(ExpandPathMacros(
                QueryValue(&session, QStringLiteral("SELECT DDIR FROM OV_DOC WHERE (OV_DOC=:D)"), {document}),
                session));
            const QString kept = QDir(folder).filePath(QStringLiteral("MAIL.INI"));
            if (!QFile::exists(kept))
                throw std::runtime_error("the scheduled mail has no kept outgoing file");
            // The keys are emptied before the copy is made, so the copy is free of them too. The
            // due query reads the row and not this file, so a mail that fails further down is
            // still found by the next pass.
            for (const char* key : {"SCHED_FLAG", "SCHED_DATE", "DRAFT_FLAG"})
                WriteIniValue(kept, QStringLiteral("OPTIONS"), QString::fromLatin1(key), QString());
            const QString from = mail.value(QStringLiteral("MAIL_FROM"));
            // MAIL_FROM is tried as it stands first. Only when that finds no account is the bare
            // address from AngleAddress looked up.
            QString account = QueryValue(
                &session, QStringLiteral("SELECT OV_MAIL_POP3 FROM OV_MAIL_POP3 WHERE (SMTP_USER=:F)"), {from});
            if (!IsMailKey(account))
                account =
                    QueryValue(&session, QStringLiteral("SELECT OV_MAIL_POP3 FROM OV_MAIL_POP3 WHERE (SMTP_USER=:F)"),
                               {AngleAddress(from)});
            const QString temp = ResolvePath(JoinPath(session.Application->ResourceFolder, QStringLiteral("TEMP")));
            QDir().mkpath(temp);
            // The file's name carries the account, for example "MailOut_12.INI" for account 12,
            // and AdmitOutgoingMail takes the account to judge from that name.
            const QString outgoing = QDir(temp).filePath(QStringLiteral("MailOut_%1.INI").arg(account));
            // QFile::copy does not overwrite, so a file left here by an earlier mail would make
            // the copy fail.
            QFile::remove(outgoing);
            if (!QFile::copy(kept, outgoing))
                throw std::runtime_error("the scheduled mail's outgoing file could not be written");
            // The kept file is its owner's to rewrite until today (an upload to the
            // document's folder): it goes out only as he may send it now.
            const QString owner = mail.value(QStringLiteral("SCHED_USER")).trimmed();
            if (!owner.isEmpty()) {
                try {
                    const TSessionIdentity user = storedUser(session, owner);
                    // The copy is judged, not the kept file, so a display name corrected in FROM
                    // changes only what is sent.
                    AdmitOutgoingMail(session, outgoing, &user);
                } catch (...) {
                    // A refused copy must not stay behind in TEMP. The rethrow passes the reason
                    // on to the outer handler, which logs it.
                    QFile::remove(outgoing);
                    throw;
                }
            }
            ServerSendMail(outgoing, document, session, owner);
            ++sent;
        } catch (const std::exception& e) {
            LogTrace(QStringLiteral("The scheduled mail %1 waits for the next pass: %2")
                         .arg(mail.value(QStringLiteral("OV_MAIL")), ExceptionMessage(e)));
        }
    }
    // The campaign mail queued since the last pass goes after the day's scheduled mail.
    ProcessMailBuffer(session, AgentEngine());
    return sent;
}

}  // namespace zentra
