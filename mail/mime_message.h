#pragma once
// A mail message read from its raw bytes (RFC 5322 with MIME) through GMime: the texts the
// mail manager files (sender, subject, recipients, any header), its attachments with their
// decoded names (RFC 2047 and RFC 2231) and bytes, its HTML and plain bodies, and the raw
// message itself, which is what the document store keeps.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zentra {

struct MailAttachment {
    QString fileName;  // as the message names it, decoded; may be anything a sender wrote
    QByteArray bytes;  // decoded content
};

struct MailRecipient {
    QString name;     // display name, empty when none
    QString address;  // the bare address
    QString Text() const { return name.isEmpty() ? address : QStringLiteral("%1 <%2>").arg(name, address); }
};

class MimeMessage {
public:
    // Parses the bytes; a text that is no message at all gives a message with no headers.
    static MimeMessage Parse(const QByteArray& raw);

    QString Header(const QString& name) const;   // decoded, trimmed; empty when missing
    QString FromText() const { return m_from; }  // "Name <address>" or the address
    MailRecipient From() const { return m_sender; }
    QString Subject() const { return m_subject; }
    const QList<MailRecipient>& To() const { return m_to; }
    const QList<MailRecipient>& Cc() const { return m_cc; }
    const QList<MailAttachment>& Attachments() const { return m_attachments; }
    QString HtmlBody() const { return m_html; }
    QString TextBody() const { return m_text; }
    const QByteArray& Raw() const { return m_raw; }

private:
    QByteArray m_raw;
    QList<QPair<QString, QString>> m_headers;
    QString m_from, m_subject, m_html, m_text;
    MailRecipient m_sender;
    QList<MailRecipient> m_to, m_cc;
    QList<MailAttachment> m_attachments;
};

}  // namespace zentra
