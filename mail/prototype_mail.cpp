#include "mail/prototype_mail.h"

#include "core/context/zthread.h"
#include "mail/mail_client_requests.h"
#include "mail/mail_out_file.h"
#include "mail/mime_message.h"
#include "platform/base/exception.h"
#include "platform/base/ini_file.h"
#include "services/file_transfer.h"

#include <QFile>
#include <QFileInfo>

namespace zentra {

QString RecordMailPrototype(TZThread& session, const QString& path)
{
    return SendFileToServer(session, QStringLiteral("Documents"), path, QFileInfo(path).fileName());
}

void SendPrototypeMail(TZThread& session, const QByteArray& prototype, const QString& address)
{
    const QString user = session.UserKey.trimmed();
    // The server names the accounts of the session's own user.
    QString account, sender;
    for (const MailAccountOfUser& mine : AskMailAccounts(session))
        if (account.isEmpty() && !mine.sender.isEmpty()) {
            account = mine.key;
            sender = mine.sender;
        }
    if (account.isEmpty())
        throw Exception(QStringLiteral("No sender specified"));
    const MimeMessage message =
        MimeMessage::Parse(QString::fromUtf8(prototype).replace(QStringLiteral("@@@@@@"), address).toUtf8());
    const QString path = MailOutPath(session, account);
    QFile::remove(path);
    const QString section = QStringLiteral("OPTIONS");
    const auto write = [&](const QString& key, const QString& value) { WriteIniValue(path, section, key, value); };
    write(QStringLiteral("SUBJECT"), message.Subject());
    write(QStringLiteral("USERID"), user);
    write(QStringLiteral("FROM"), sender);
    write(QStringLiteral("TO"), address.trimmed());
    write(QStringLiteral("NUMATT"), QStringLiteral("0"));
    QString body = message.HtmlBody();
    if (body.isEmpty())
        body = QStringLiteral("<html><body>")
               + message.TextBody().toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))
               + QStringLiteral("</body></html>");
    WriteMailOutValue(path, QStringLiteral("BODY"), body);
    HandMailOutToServer(session, path, false);
}

}  // namespace zentra
