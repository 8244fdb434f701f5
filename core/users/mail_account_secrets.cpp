/*
 * Keeps mail account passwords as secrets in the application's registry key and gives the caller a
 * reference name to store in their place. Storing and reading share one key path and one reference
 * pattern, so a name that StoreMailAccountPassword returns is one ReadMailAccountPassword accepts.
 * Passwords pass through RegisterLogSecret on both ways.
 */
#include "core/users/mail_account_secrets.h"

#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/log_scrubber.h"
#include "platform/base/exception.h"
#include "platform/base/registry.h"

#include <QRegularExpression>

namespace zentra {

namespace {

QString applicationKeyPath(const TZThread& session)
{
    ProcessContext* process = ProcessContext::Instance();
    if (!process || !session.Application)
        throw Exception(QStringLiteral("The mail account passwords need the installed application's registry key"));
    const TZServer& application = *session.Application;
    // RegistryKeyName wins; the application's Name is used only when it is empty.
    const QString name = application.RegistryKeyName.isEmpty() ? application.Name : application.RegistryKeyName;
    if (name.isEmpty())
        throw Exception(QStringLiteral("The mail account passwords need the installed application's registry key"));
    return QStringLiteral("Software\\zentravel\\") + name + QLatin1Char('\\');
}

}  // namespace

QString MailPasswordReference(const QString& accountKey, MailLogin login)
{
    return QStringLiteral("MAIL_ACCOUNT_%1_%2_PASS")
        .arg(accountKey.trimmed(), login == MailLogin::Imap ? QStringLiteral("IMAP") : QStringLiteral("SMTP"));
}

bool IsMailPasswordReference(const QString& columnText)
{
    static const QRegularExpression pattern(QStringLiteral("^MAIL_ACCOUNT_\\d+_(IMAP|SMTP)_PASS$"));
    return pattern.match(columnText).hasMatch();
}

QString StoreMailAccountPassword(TZThread& session, const QString& accountKey, MailLogin login, const QString& password)
{
    const QString reference = MailPasswordReference(accountKey, login);
    // Tests the account key through the finished name: "12" passes, while "" or "12a" throws
    // before anything is written.
    if (!IsMailPasswordReference(reference))
        throw Exception(QStringLiteral("\"%1\" is not a mail account's key").arg(accountKey));
    RegisterLogSecret(password);
    RegistryKey key(ProcessContext::Instance()->Registry, applicationKeyPath(session), true);
    key.WriteSecret(reference, password);
    key.Close();
    return reference;
}

QString ReadMailAccountPassword(TZThread& session, const QString& reference)
{
    // Text of another form, such as a password kept in the column itself, gives an empty result
    // and is not looked up.
    if (!IsMailPasswordReference(reference))
        return {};
    // Computed first because it throws when there is no process context, which the next line
    // dereferences.
    const QString path = applicationKeyPath(session);
    RegistryStore& store = ProcessContext::Instance()->Registry;
    if (!store.KeyExists(path))
        return {};
    RegistryKey key(store, path, false);
    const QString password = key.ReadString(reference);
    RegisterLogSecret(password);
    return password;
}

}  // namespace zentra
