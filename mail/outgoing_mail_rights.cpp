/*
 * Judges an outgoing-mail INI file before it leaves and raises at the first rule it breaks. The
 * account carried by the file's name is checked first, then the senders in FROM, then the
 * documents the mail names. Last come the display names, which are corrected in the file instead
 * of refused. Without a user nothing is checked; an administrator is held only to the document
 * check.
 */
#include "mail/outgoing_mail_rights.h"

#include "documents/document_rights.h"
#include "mail/mail_client_requests.h"
#include "mail/mail_send.h"
#include "mail/mime_builder.h"
#include "platform/base/exception.h"
#include "platform/base/ini_file.h"
#include "remote/request_identity.h"

#include <QRegularExpression>

#include <algorithm>

namespace zentra {

namespace {

const QString kSection = QStringLiteral("OPTIONS");

// The documents an outgoing-mail file names: its attachments and the pictures of its body.
QStringList documentsOf(const QString& path)
{
    QStringList keys;
    // A NUMATT that is missing or no number converts to 0, so the loop does not run. With NUMATT 2
    // the keys read are ATT_ID0 and ATT_ID1.
    const int attachments = ReadIniValue(path, kSection, QStringLiteral("NUMATT")).toInt();
    for (int i = 0; i < attachments; ++i)
        keys << ReadIniValue(path, kSection, QStringLiteral("ATT_ID%1").arg(i)).trimmed();
    static const QRegularExpression picture(QStringLiteral("(?:doc://|cid:zentra-doc-)(\\d+)"));
    const int lines = ReadIniValue(path, kSection, QStringLiteral("BODYLINES")).toInt();
    for (int i = 0; i < lines; ++i)
        for (auto it = picture.globalMatch(ReadIniValue(path, kSection, QStringLiteral("BODY%1").arg(i)));
             it.hasNext();)
            keys << it.next().captured(1);
    // Blank entries and "0" are dropped, so no right is asked for them. A document named twice
    // stays in the list twice and is simply judged twice.
    keys.removeAll(QString());
    keys.removeAll(QStringLiteral("0"));
    return keys;
}

// Every address of FROM is a sender of an account of his, and the envelope's as well.
void requireOwnSender(TZThread& session, const QString& from, const TSessionIdentity& user)
{
    QStringList own;
    for (const MailAccountOfUser& account : MailAccountsOfUser(session, user.userKey.trimmed()))
        if (!account.sender.isEmpty())
            own << account.sender;
    const auto isOwn = [&own](const QString& address) { return own.contains(address.trimmed(), Qt::CaseInsensitive); };
    const QList<HeaderMailbox> mailboxes = HeaderMailboxes(from);
    // The empty list needs its own test, because all_of is true for an empty range.
    if (mailboxes.isEmpty() || !isOwn(AngleAddress(from))
        || !std::all_of(mailboxes.begin(), mailboxes.end(),
                        [&isOwn](const HeaderMailbox& mailbox) { return isOwn(mailbox.address); }))
        throw Exception(QStringLiteral("No mail account of yours sends as \"%1\"").arg(from.simplified()));
}

// A name shown beside his address that is not his own ("The CEO ceo@example.com") becomes
// his. FROM is written again from its mailboxes, so a group's name, shown as well, goes too.
void ownDisplayName(const QString& path, const QString& from, const TSessionIdentity& user)
{
    const QString own = user.userName.simplified();
    QList<HeaderMailbox> mailboxes = HeaderMailboxes(from);
    // A mailbox without a name stays without one. For the user "Ann Lee", a shown "The CEO"
    // becomes "Ann Lee", while "ann  lee" is left alone because case and extra spaces do not
    // count.
    for (HeaderMailbox& mailbox : mailboxes)
        if (!mailbox.name.isEmpty() && mailbox.name.simplified().compare(own, Qt::CaseInsensitive) != 0)
            mailbox.name = own;
    if (const QString text = MailboxListText(mailboxes); text != from.trimmed())
        WriteIniValue(path, kSection, QStringLiteral("FROM"), text);
}

}  // namespace

void RequireMailAccountRight(TZThread& session, const QString& account, const TSessionIdentity* user)
{
    if (!user || user->isAdmin)
        return;
    // Only the success flag matters here, not the value: an account that is no number, an empty
    // one included, is answered as a request for all accounts.
    bool number = false;
    (void)account.toLongLong(&number);
    if (!number)
        throw Exception(QStringLiteral("Only administrators fetch the mail of every account"));
    bool own = false;
    for (const MailAccountOfUser& mine : MailAccountsOfUser(session, user->userKey.trimmed()))
        own = own || mine.key == account;
    if (!own)
        throw Exception(QStringLiteral("The mail account is not yours"));
}

void AdmitOutgoingMail(TZThread& session, const QString& path, const TSessionIdentity* user)
{
    RequireMailAccountRight(session, MailOutAccount(path), user);
    if (!user)
        return;
    const QString from = ReadIniValue(path, kSection, QStringLiteral("FROM"));
    if (!user->isAdmin)
        requireOwnSender(session, from, *user);
    for (const QString& document : documentsOf(path))
        if (const QString refusal = DocumentAccessRefusal(session, document, *user, DocumentAccess::Read);
            !refusal.isEmpty())
            throw Exception(refusal);
    // This step writes to the file, so it comes last: a refused mail leaves the file unchanged.
    // The addresses have been proved his by now, and only names are left to correct.
    if (!user->isAdmin)
        ownDisplayName(path, from, *user);
}

}  // namespace zentra
