/*
 * Turns query rows into recipients and sends one prototype mail to each of them. The prototype is
 * read, recorded and its attachments stored once, before the loop; each recipient then goes
 * through the refusal check, the sending and the contact log in that order. Errors in the check
 * and the log are only traced, and a failed sending is noted in the outcome, so none of them stops
 * the run.
 */
#include "mail/windows/mass_mail_sending.h"

#include "core/context/zthread.h"
#include "mail/mail_reading_requests.h"
#include "mail/prototype_mail.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"

#include <QFile>

namespace zentra {

namespace {

// Whether the contact asked for no mail, as the server finds it; an answer that does not
// come sends the mail.
bool refusesMail(TZThread& session, const QString& contact)
{
    try {
        return AskContactRefusesMail(session, contact);
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("Mass mail: the contact's mail flags were not read: ") + ExceptionMessage(e));
    }
    // Reached only after a failed question, which counts as no refusal.
    return false;
}

// The server writes the contact's log: a client writes none of it.
void logSending(TZThread& session, const MassMailRecipient& recipient, const QString& prototype)
{
    // The mail has already gone out by now, so a log that fails must not turn it into a failure.
    try {
        AskLogContactMailing(session, recipient.contact, recipient.address, prototype);
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("Mass mail: the contact log was not written: ") + ExceptionMessage(e));
    }
}

}  // namespace

QList<MassMailRecipient> RecipientsOfRows(const QStringList& columns, const QList<QStringList>& rows)
{
    // -1 stands for a column not found. With the columns NAME, EMail, MAIL the address is column
    // 1, as a later match does not replace the first.
    qsizetype address = -1, contact = -1;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString name = columns[i].trimmed().toUpper();
        if (address < 0 && (name == u"MAIL" || name == u"EMAIL"))
            address = i;
        if (contact < 0 && name == u"OV_CONTACT")
            contact = i;
    }
    QList<MassMailRecipient> recipients;
    // Without an address column there is nobody to write to; a missing contact column only leaves
    // the contacts empty.
    if (address < 0)
        return recipients;
    // Rows are not merged: two rows with the same address give two recipients. value() returns an
    // empty string for a row that is too short, which then counts as having no address.
    for (const QStringList& row : rows)
        if (const QString a = row.value(address).trimmed(); !a.isEmpty())
            recipients << MassMailRecipient{contact < 0 ? QString() : row.value(contact).trimmed(), a};
    return recipients;
}

MassMailOutcome SendMassMail(TZThread& session, const QString& prototypePath,
                             const QList<MassMailRecipient>& recipients)
{
    QFile file(prototypePath);
    // Raised before anything is recorded or sent.
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("The prototype %1 cannot be read").arg(prototypePath));
    const QByteArray prototype = file.readAll();
    // The returned document is what each contact's log entry refers to.
    const QString document = RecordMailPrototype(session, prototypePath);
    const QStringList attachments = StorePrototypeAttachments(session, prototype);
    MassMailOutcome outcome;
    for (const MassMailRecipient& recipient : recipients) {
        // A recipient without a contact key cannot be asked about, so it gets the mail without
        // this check.
        if (!recipient.contact.isEmpty() && refusesMail(session, recipient.contact)) {
            ++outcome.skipped;
            continue;
        }
        try {
            SendPrototypeMail(session, prototype, recipient.address, attachments);
        } catch (const std::exception& e) {
            outcome.failures << recipient.address + QStringLiteral(": ") + ExceptionMessage(e);
            continue;
        }
        // Counted before the log is written, so `sent` holds whatever the log does. Each recipient
        // ends up in exactly one of sent, skipped or failures.
        ++outcome.sent;
        if (!recipient.contact.isEmpty())
            logSending(session, recipient, document);
    }
    return outcome;
}

}  // namespace zentra
