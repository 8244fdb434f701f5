/*
 * Turns a row of a campaign table into an outgoing mail, at once or by way of a buffer table.
 * ReadCampaignMail fills a CampaignMail; WriteCampaignMail writes it to the mail-out file of the
 * sender's account, while QueueCampaignMail stores it as sixteen PARAM columns. ProcessMailBuffer
 * rebuilds a CampaignMail from those columns and passes it through WriteCampaignMail to
 * ServerSendMail. QueueCampaignMail and ProcessMailBuffer share the column order, so it has to
 * change in both together.
 */
#include "mail/mail_campaigns.h"

#include "agents/workflow_sql.h"
#include "mail/mail_out_file.h"
#include "mail/mail_rows.h"
#include "mail/mail_send.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/format/date_text.h"
#include "script/engine.h"
#include "script/html_template.h"
#include "storage/query/service_queries.h"

#include <QFile>

#include <cmath>
#include <stdexcept>

namespace zentra {

namespace {

// ProcessMailBuffer selects and deletes by this text, so a row queued under another mode is
// neither sent nor removed there.
const QString kQueuedMode = QStringLiteral("after_receiving");

QString accountOfSender(TZThread& session, const QString& sender)
{
    return QueryValue(&session, QStringLiteral("SELECT OV_MAIL_POP3 FROM OV_MAIL_POP3 WHERE (SMTP_USER=:S)"), {sender});
}

// The campaign's day: its SDATE in the application's date format (0 when it does not
// read), today when it has none.
QString campaignDay(const QString& day)
{
    // Flooring drops a time of day: 45000.75 becomes "45000". The integer cast gives plain digits,
    // where a large double could be written with an exponent.
    const double number = day.trimmed().isEmpty() ? WorkflowToday() : StrToDateApp(day.trimmed(), 0);
    return QString::number(static_cast<qint64>(std::floor(number)));
}

}  // namespace

CampaignMail ReadCampaignMail(TZThread& session, const QString& kind, const QString& campaign,
                              const QStringList& values)
{
    CampaignMail mail;
    mail.kind = kind;
    mail.campaign = campaign;
    mail.values = values;
    // Padding makes the fixed indices below valid and gives QueueCampaignMail its seven values:
    // two given values get five empty ones behind them. Values beyond the seventh stay in the
    // list.
    while (mail.values.size() < 7)
        mail.values << QString();
    ServiceRow row;
    if (kind == u"single") {
        const QList<ServiceRow> rows =
            QueryRows(&session,
                      QStringLiteral("SELECT CMAIL, SMAIL, MSUBJECT, OV_PROCESS, DRAFT_FLAG, "
                                     "SCHED_FLAG, SDATE, HTML_FILE FROM OV_MAILCAMP WHERE "
                                     "(OV_MAILCAMP=:C)"),
                      {campaign.trimmed()});
        // With no such campaign the list is empty and value(0) answers an empty row, so the fields
        // read from it are empty and nothing is raised here.
        row = rows.value(0);
        mail.recipient = row.value(QStringLiteral("CMAIL"));
        mail.templateValues = {mail.values[0], mail.values[1], mail.values[2]};
    } else if (kind == u"mass") {
        const QList<ServiceRow> rows = QueryRows(&session,
                                                 QStringLiteral("SELECT SMAIL, MSUBJECT, OV_PROCESS, DRAFT_FLAG, "
                                                                "SCHED_FLAG, SDATE, HTML_FILE FROM OV_MAILCAMP_MASS "
                                                                "WHERE (OV_MAILCAMP_MASS=:C)"),
                                                 {campaign.trimmed()});
        row = rows.value(0);
        // A mass campaign has no recipient of its own: the first value is the address, and the
        // first template value stays empty so that the other two keep their places.
        mail.recipient = mail.values[0];
        mail.templateValues = {QString(), mail.values[1], mail.values[2]};
    } else {
        mail.templateValues = {QString(), QString(), QString()};
    }
    mail.sender = row.value(QStringLiteral("SMAIL"));
    mail.subject = row.value(QStringLiteral("MSUBJECT"));
    mail.process = row.value(QStringLiteral("OV_PROCESS"));
    mail.draftFlag = row.value(QStringLiteral("DRAFT_FLAG"));
    mail.scheduleFlag = row.value(QStringLiteral("SCHED_FLAG"));
    mail.day = row.value(QStringLiteral("SDATE"));
    mail.htmlFile = row.value(QStringLiteral("HTML_FILE"));
    return mail;
}

void QueueCampaignMail(TZThread& session, const QString& mode, const CampaignMail& mail)
{
    // These nine fill PARAM1 to PARAM9 in this order, which ProcessMailBuffer reads back by
    // number.
    QStringList values{mode,           mail.recipient,    mail.sender, mail.subject, mail.process,
                       mail.draftFlag, mail.scheduleFlag, mail.day,    mail.htmlFile};
    // Nine fields and seven values make the sixteen marks below. mid() cuts a longer list but does
    // not fill a shorter one, so the mail needs the padding ReadCampaignMail gives.
    values += mail.values.mid(0, 7);
    QStringList columns, marks;
    for (int i = 1; i <= 16; ++i) {
        columns << QStringLiteral("PARAM%1").arg(i);
        marks << QStringLiteral(":P%1").arg(i);
    }
    ExecuteStatement(
        &session,
        QStringLiteral("INSERT INTO OV_MAIL_BUFFER (%1) VALUES (%2)").arg(columns.join(u", "), marks.join(u", ")),
        values);
}

QString WriteCampaignMail(TZThread& session, ScriptEngine* engine, TProcedure* caller, const CampaignMail& mail)
{
    const QString path = MailOutPath(session, accountOfSender(session, mail.sender));
    // The path is chosen by the session and the account alone, so an earlier mail may have left a
    // file there; removing it keeps its values out of this one.
    QFile::remove(path);
    WriteMailOutValue(path, QStringLiteral("MAILBOXID"), accountOfSender(session, mail.sender));
    WriteMailOutValue(path, QStringLiteral("FROM"), mail.sender);
    WriteMailOutValue(path, QStringLiteral("TO"), mail.recipient);
    WriteMailOutValue(path, QStringLiteral("SUBJECT"), mail.subject);
    WriteMailOutValue(path, QStringLiteral("PROCESS"), mail.process);
    QStringList body;
    if (!mail.htmlFile.trimmed().isEmpty()) {
        // Only a campaign with a template needs the engine; without a template the body is empty.
        // This error lies outside the try below, so it reaches the caller and the mail is not sent
        // with an empty body.
        if (!engine)
            throw std::runtime_error("no script engine renders the campaign's template");
        const QString address =
            QueryValue(&session, QStringLiteral("SELECT OV_MAILADDRESS FROM OV_MAILADDRESS WHERE (MADDRESS=:A)"),
                       {mail.recipient});
        try {
            ProcessHtmlTemplate(*engine, caller, mail.htmlFile.trimmed(),
                                {QStringLiteral("__DATACOLLECTOR"), mail.kind, mail.campaign,
                                 mail.templateValues.value(0), mail.templateValues.value(1),
                                 mail.templateValues.value(2), mail.subject, address},
                                &session, &body, nullptr);
        } catch (const std::exception& e) {
            // The campaign's mail goes with what its template wrote.
            LogTrace(QStringLiteral("The template %1 of a campaign mail failed: %2")
                         .arg(mail.htmlFile, ExceptionMessage(e)));
        }
    }
    WriteMailOutValue(path, QStringLiteral("BODY"), body.join(u'\n'));
    WriteMailOutValue(path, QStringLiteral("DRAFT_FLAG"), mail.draftFlag);
    WriteMailOutValue(path, QStringLiteral("SCHED_FLAG"), mail.scheduleFlag);
    WriteMailOutValue(path, QStringLiteral("CAMPAIGN_ID"), mail.campaign);
    // The day is resolved here and not when the mail is queued: a mail queued on Monday without a
    // day and sent by Tuesday's pass gets Tuesday's date.
    WriteMailOutValue(path, QStringLiteral("SCHED_DATE"), campaignDay(mail.day));
    return path;
}

int ProcessMailBuffer(TZThread& session, ScriptEngine* engine)
{
    // Ordering by the row's key gives a repeatable sending order.
    const QList<ServiceRow> rows =
        QueryRows(&session, QStringLiteral("SELECT * FROM OV_MAIL_BUFFER WHERE (PARAM1=:M) ORDER BY OV_MAIL_BUFFER"),
                  {kQueuedMode});
    int sent = 0;
    for (const ServiceRow& row : rows) {
        const auto param = [&row](int i) { return row.value(QStringLiteral("PARAM%1").arg(i)); };
        CampaignMail mail;
        mail.recipient = param(2);
        mail.sender = param(3);
        mail.subject = param(4);
        mail.process = param(5);
        mail.draftFlag = param(6);
        mail.scheduleFlag = param(7);
        mail.day = param(8);
        mail.htmlFile = param(9);
        // PARAM10 to PARAM16 become values 0 to 6, the reverse of the mid(0, 7) in
        // QueueCampaignMail.
        for (int i = 10; i <= 16; ++i)
            mail.values << param(i);
        mail.templateValues = mail.values.mid(0, 3);
        // Each row has its own try, so one that fails is logged and the next still goes out.
        // Writing and sending stay together in one round because two mails of one account can use
        // the same file.
        try {
            const QString path = WriteCampaignMail(session, engine, nullptr, mail);
            ServerSendMail(path, QString(), session);
            ++sent;
        } catch (const std::exception& e) {
            LogTrace(QStringLiteral("A queued campaign mail to %1 was not sent: %2")
                         .arg(mail.recipient, ExceptionMessage(e)));
        }
    }
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_MAIL_BUFFER WHERE (PARAM1=:M)"), {kQueuedMode});
    return sent;
}

}  // namespace zentra
