/*
 * Turns a prototype message into stored documents and outgoing mails. The attachments are uploaded
 * once, and the document keys that come back are handed to each SendPrototypeMail call. That call
 * fills in the address, writes a new outgoing INI file for the user's account and passes it to the
 * server.
 */
#include "mail/prototype_mail.h"

#include "core/context/zthread.h"
#include "mail/mail_client_requests.h"
#include "mail/mail_names.h"
#include "mail/mail_out_file.h"
#include "mail/mime_message.h"
#include "platform/base/exception.h"
#include "platform/base/ini_file.h"
#include "services/file_transfer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace zentra {

QString RecordMailPrototype(TZThread& session, const QString& path)
{
    return SendFileToServer(session, QStringLiteral("Documents"), path, QFileInfo(path).fileName());
}

QStringList StorePrototypeAttachments(TZThread& session, const QByteArray& prototype)
{
    QStringList documents;
    const QList<MailAttachment> attachments = MimeMessage::Parse(prototype).Attachments();
    if (attachments.isEmpty())
        return documents;
    QTemporaryDir folder;
    if (!folder.isValid())
        throw Exception(QStringLiteral("No temporary folder for the prototype's attachments"));
    // The local copies are called "0.att", "1.att" and so on, so a name from the message never
    // becomes a path and two attachments of the same name do not overwrite each other. The cleaned
    // name travels only as the upload's name.
    for (qsizetype i = 0; i < attachments.size(); ++i) {
        const QString name = SafeAttachmentName(attachments[i].fileName);
        const QString local = folder.filePath(QStringLiteral("%1.att").arg(i));
        QFile file(local);
        if (!file.open(QIODevice::WriteOnly) || file.write(attachments[i].bytes) != attachments[i].bytes.size())
            throw Exception(QStringLiteral("The prototype's attachment %1 cannot be kept").arg(name));
        // Closing writes out what QFile still buffers; the upload reads the file by its path and
        // could otherwise find it incomplete.
        file.close();
        documents << SendFileToServer(session, QStringLiteral("Documents"), local, name);
    }
    return documents;
}

void SendPrototypeMail(TZThread& session, const QByteArray& prototype, const QString& address,
                       const QStringList& attachmentDocuments)
{
    const QString user = session.UserKey.trimmed();
    // The server names the accounts of the session's own user.
    QString account, sender;
    // The first account with a sender wins; once one is taken, the empty test on the account
    // passes over the rest.
    for (const MailAccountOfUser& mine : AskMailAccounts(session))
        if (account.isEmpty() && !mine.sender.isEmpty()) {
            account = mine.key;
            sender = mine.sender;
        }
    if (account.isEmpty())
        throw Exception(QStringLiteral("No sender specified"));
    // The address goes in before parsing, so the subject and the bodies below are read from text
    // already filled in.
    const MimeMessage message =
        MimeMessage::Parse(QString::fromUtf8(prototype).replace(QStringLiteral("@@@@@@"), address).toUtf8());
    const QString path = MailOutPath(session, account);
    // The values are written key by key, so keys left from an earlier mail at this path would
    // otherwise end up in this one.
    QFile::remove(path);
    const QString section = QStringLiteral("OPTIONS");
    const auto write = [&](const QString& key, const QString& value) { WriteIniValue(path, section, key, value); };
    write(QStringLiteral("SUBJECT"), message.Subject());
    write(QStringLiteral("USERID"), user);
    write(QStringLiteral("FROM"), sender);
    write(QStringLiteral("TO"), address.trimmed());
    // NUMATT has to agree with the ATT_ID keys, which count from 0: two documents give "2",
    // ATT_ID0 and ATT_ID1.
    write(QStringLiteral("NUMATT"), QString::number(attachmentDocuments.size()));
    for (qsizetype i = 0; i < attachmentDocuments.size(); ++i)
        write(QStringLiteral("ATT_ID%1").arg(i), attachmentDocuments[i]);
    QString body = message.HtmlBody();
    // Escaping must come before the line breaks are put in, or the inserted tags would be escaped
    // too and show as text.
    if (body.isEmpty())
        body = QStringLiteral("<html><body>")
               + message.TextBody().toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))
               + QStringLiteral("</body></html>");
    WriteMailOutValue(path, QStringLiteral("BODY"), body);
    HandMailOutToServer(session, path, false);
}

}  // namespace zentra
