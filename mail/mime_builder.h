#pragma once
// Builds an outgoing message through GMime: multipart/mixed holding the HTML body — inside a
// multipart/related with its inline pictures when it has any, each named by its content id
// ("cid:") — and one part per attached file, with the sender, the To and Cc recipients, the
// subject (encoded as RFC 2047 needs), the date and a fresh Message-ID.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zentra {

struct MimeFilePart {
    QString fileName;
    QByteArray bytes;
    QString contentId;  // inline pictures only: referred to by "cid:<contentId>" in the body
};

struct OutgoingMessage {
    QString from;  // "Name <address>" or the address
    QStringList to, cc;
    QString subject;
    QString html;
    QList<MimeFilePart> inlineParts;
    QList<MimeFilePart> attachments;
};

// `messageId` receives the fresh Message-ID as the header carries it ("<...>").
QByteArray BuildMimeMessage(const OutgoingMessage& message, QString* messageId = nullptr);

// The bare address of "Name <address>" (or of the text itself when it has no "<").
QString AngleAddress(const QString& text);

struct HeaderMailbox {
    QString name;  // the display name; empty when none
    QString address;
};

// Every mailbox of a header's text as the message's From:, To: or Cc: will carry it (groups
// opened, their own names left out), in order.
QList<HeaderMailbox> HeaderMailboxes(const QString& text);

// The header text of the mailboxes, each name quoted as it needs.
QString MailboxListText(const QList<HeaderMailbox>& mailboxes);

}  // namespace zentra
