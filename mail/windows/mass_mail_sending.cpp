#include "mail/windows/mass_mail_sending.h"

#include "core/context/zthread.h"
#include "mail/prototype_mail.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "storage/query/service_queries.h"

#include <QDate>
#include <QFile>
#include <QTime>

namespace zentra {

namespace {

// Whether the contact asked for no mail; a contact table the application lacks asks nothing.
bool refusesMail(TZThread& session, const QString& contact)
{
    try {
        const QList<ServiceRow> rows = QueryRows(
            &session, QStringLiteral("SELECT NOMAILS, DENIEDMAILS FROM OV_CONTACT WHERE (OV_CONTACT = :C)"), {contact});
        if (rows.isEmpty())
            return false;
        for (const char* column : {"NOMAILS", "DENIEDMAILS"}) {
            const QString flag = rows.first().value(QString::fromLatin1(column)).trimmed();
            if (!flag.isEmpty() && flag != u"0")
                return true;
        }
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("Mass mail: the contact's mail flags were not read: ") + ExceptionMessage(e));
    }
    return false;
}

void logSending(TZThread& session, const MassMailRecipient& recipient, const QString& prototype)
{
    try {
        ExecuteStatement(&session,
                         QStringLiteral("INSERT INTO OV_CONT_EVENT (EDATE, ETIME, OV_CONTACT, ECOMM, ETYPE, RECNAME, "
                                        "REC_ID) VALUES (:D, :T, :C, :A, 'MAIL_SENDING', 'OV_DOC', :P)"),
                         {QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                          QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), recipient.contact,
                          recipient.address, prototype});
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("Mass mail: the contact log was not written: ") + ExceptionMessage(e));
    }
}

}  // namespace

QList<MassMailRecipient> RecipientsOfRows(const QStringList& columns, const QList<QStringList>& rows)
{
    qsizetype address = -1, contact = -1;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString name = columns[i].trimmed().toUpper();
        if (address < 0 && (name == u"MAIL" || name == u"EMAIL"))
            address = i;
        if (contact < 0 && name == u"OV_CONTACT")
            contact = i;
    }
    QList<MassMailRecipient> recipients;
    if (address < 0)
        return recipients;
    for (const QStringList& row : rows)
        if (const QString a = row.value(address).trimmed(); !a.isEmpty())
            recipients << MassMailRecipient{contact < 0 ? QString() : row.value(contact).trimmed(), a};
    return recipients;
}

MassMailOutcome SendMassMail(TZThread& session, const QString& prototypePath,
                             const QList<MassMailRecipient>& recipients)
{
    QFile file(prototypePath);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("The prototype %1 cannot be read").arg(prototypePath));
    const QByteArray prototype = file.readAll();
    const QString document = RecordMailPrototype(session, prototypePath);
    MassMailOutcome outcome;
    for (const MassMailRecipient& recipient : recipients) {
        if (!recipient.contact.isEmpty() && refusesMail(session, recipient.contact)) {
            ++outcome.skipped;
            continue;
        }
        try {
            SendPrototypeMail(session, prototype, recipient.address);
        } catch (const std::exception& e) {
            outcome.failures << recipient.address + QStringLiteral(": ") + ExceptionMessage(e);
            continue;
        }
        ++outcome.sent;
        if (!recipient.contact.isEmpty())
            logSending(session, recipient, document);
    }
    return outcome;
}

}  // namespace zentra
