#include "mail/scheduled_mail.h"

#include "agents/agent_lookup.h"
#include "agents/workflow_sql.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "mail/mail_campaigns.h"
#include "mail/mail_rows.h"
#include "mail/mail_send.h"
#include "mail/mime_builder.h"
#include "platform/base/exception_message.h"
#include "platform/base/ini_file.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "storage/query/service_queries.h"
#include "storage/resources/path_macros.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace zentra {

int SendScheduledMails(TZThread& session)
{
    if (!session.Application)
        return 0;
    int limit = GetAppParamInt(session.Application, QStringLiteral("OV_MAIL_NUMSCHEDSEND"));
    if (limit <= 0)
        limit = kDefaultScheduledMailsPerPass;
    // A day that passed without its pass (the server was down) is still due.
    const QList<ServiceRow> due = QueryRows(
        &session,
        QStringLiteral("SELECT OV_MAIL, OV_DOC, MAIL_FROM FROM OV_MAIL WHERE (SCHEDULED_FLAG = '1') AND (SDATE <= %1) "
                       "ORDER BY OV_MAIL")
            .arg(DateLiteral(session, WorkflowToday())));
    int sent = 0;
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
            for (const char* key : {"SCHED_FLAG", "SCHED_DATE", "DRAFT_FLAG"})
                WriteIniValue(kept, QStringLiteral("OPTIONS"), QString::fromLatin1(key), QString());
            const QString from = mail.value(QStringLiteral("MAIL_FROM"));
            QString account = QueryValue(
                &session, QStringLiteral("SELECT OV_MAIL_POP3 FROM OV_MAIL_POP3 WHERE (SMTP_USER=:F)"), {from});
            if (!IsMailKey(account))
                account =
                    QueryValue(&session, QStringLiteral("SELECT OV_MAIL_POP3 FROM OV_MAIL_POP3 WHERE (SMTP_USER=:F)"),
                               {AngleAddress(from)});
            const QString temp = ResolvePath(JoinPath(session.Application->ResourceFolder, QStringLiteral("TEMP")));
            QDir().mkpath(temp);
            const QString outgoing = QDir(temp).filePath(QStringLiteral("MailOut_%1.INI").arg(account));
            QFile::remove(outgoing);
            if (!QFile::copy(kept, outgoing))
                throw std::runtime_error("the scheduled mail's outgoing file could not be written");
            ServerSendMail(outgoing, document, session);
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
