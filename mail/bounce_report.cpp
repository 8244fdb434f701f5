/*
 * Decides whether a mail is a bounce and, if so, how lasting the failure is, whom it concerns and
 * which mail came back. ClassifyBounce searches the raw message as text: it reads the fields of a
 * delivery report if there is one, and otherwise goes by subject, status code and address
 * patterns. Both ways end by looking for the returned mail's id, and a default report of type None
 * stands for a mail that is no bounce.
 */
#include "mail/bounce_report.h"

#include "mail/mail_rows.h"
#include "mail/mime_message.h"

#include <QRegularExpression>

namespace zentra {

namespace {

// The name goes into the pattern as it is, so it must hold no regular expression characters. The
// first line starting with it wins, and a missing field gives an empty string.
QString field(const QString& text, const QString& name)
{
    const QRegularExpression pattern(QStringLiteral("^%1:\\s*(.*)$").arg(name),
                                     QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).captured(1).trimmed();
}

// "rfc822; user@example.com" -> "user@example.com"
QString recipientOf(const QString& value)
{
    // Takes what follows the last semicolon, so a value without an address type before it is used
    // whole.
    QString address = value.section(u';', -1).trimmed();
    address.remove(u'<').remove(u'>');
    return address;
}

bool looksLikeNonDelivery(const QString& subject)
{
    static const QRegularExpression subjects(
        QStringLiteral("undeliver|delivery status notification|delivery failure|failure notice|returned mail|"
                       "mail delivery failed|delivery has failed|non.?delivery"),
        QRegularExpression::CaseInsensitiveOption);
    return subjects.match(subject).hasMatch();
}

// Also finds an id folded onto an indented next line. The angle brackets stay part of the result,
// and a negative start means the beginning of the text.
QString messageIdIn(const QString& text, qsizetype from)
{
    static const QRegularExpression id(QStringLiteral("^Message-ID:[ \\t]*(?:\\r?\\n[ \\t]+)?(<[^<>\\s]+>)"),
                                       QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    return id.match(text, from < 0 ? 0 : from).captured(1);
}

// The Message-ID of the mail a report returns: in the returned message (or its headers),
// else in a header the report quotes, else the one it answers.
QString originalMessageIdOf(const MimeMessage& message, const QString& text)
{
    static const QRegularExpression blankLine(QStringLiteral("\\r?\\n\\r?\\n"));
    // Searching only after the first blank line keeps the report's own Message-ID from being taken
    // for that of the returned mail.
    const qsizetype body = text.indexOf(blankLine);
    if (body < 0)
        return {};
    // Starting at the returned part skips ids quoted earlier in the report; the search of the
    // whole body comes only after both kinds have failed.
    for (const QString& kind : {QStringLiteral("message/rfc822"), QStringLiteral("text/rfc822-headers")})
        if (const qsizetype part = text.indexOf(kind, body, Qt::CaseInsensitive); part >= 0)
            if (const QString id = messageIdIn(text, part); !id.isEmpty())
                return id;
    if (const QString id = messageIdIn(text, body); !id.isEmpty())
        return id;
    return AnsweredMessageIds(message.Header(QStringLiteral("In-Reply-To")),
                              message.Header(QStringLiteral("References")))
        .value(0);
}

bool isAutomaticReply(const MimeMessage& message)
{
    return message.Header(QStringLiteral("Auto-Submitted"))
        .startsWith(QStringLiteral("auto-replied"), Qt::CaseInsensitive);
}

}  // namespace

BounceReport ClassifyBounce(const MimeMessage& message)
{
    BounceReport report;
    const QString text = QString::fromUtf8(message.Raw());
    const QString contentType = message.Header(QStringLiteral("Content-Type"));
    const bool standard = contentType.contains(QStringLiteral("multipart/report"), Qt::CaseInsensitive)
                          && contentType.contains(QStringLiteral("delivery-status"), Qt::CaseInsensitive);
    const qsizetype statusPart = text.indexOf(QStringLiteral("message/delivery-status"), 0, Qt::CaseInsensitive);
    if (standard || statusPart >= 0) {
        // Starting at the status part keeps lines before it from being read as its fields; without
        // such a part the whole text is searched.
        const QString fields = statusPart >= 0 ? text.mid(statusPart) : text;
        const QString status = field(fields, QStringLiteral("Status"));
        const QString action = field(fields, QStringLiteral("Action")).toLower();
        report.address = recipientOf(field(fields, QStringLiteral("Final-Recipient")));
        if (report.address.isEmpty())
            report.address = recipientOf(field(fields, QStringLiteral("Original-Recipient")));
        // The status outranks the action: "5.1.1" is hard whatever the action says, and "4.2.2" is
        // soft. The action "failed" counts only when there is no status, and "2.0.0" with
        // "relayed" ends as no bounce.
        if (status.startsWith(u'5') || (status.isEmpty() && action == u"failed"))
            report.type = BounceType::Hard;
        else if (status.startsWith(u'4') || action == u"delayed")
            report.type = BounceType::Soft;
        else
            return {};  // delivered or relayed: no bounce
        report.originalMessageId = originalMessageIdOf(message, text);
        return report;
    }
    // Mail servers mark their delivery reports "auto-replied" too (RFC 3834): only a mail
    // that is no report is an absence notice or the like.
    if (isAutomaticReply(message) || !looksLikeNonDelivery(message.Subject()))
        return {};
    // Non-standard: a 5.x.x or 4.x.x status in the text, or a permanent failure by default.
    static const QRegularExpression statusCode(QStringLiteral("\\b([45])\\.\\d{1,3}\\.\\d{1,3}\\b"));
    const QRegularExpressionMatch code = statusCode.match(text);
    // The first code in the text decides: "4.4.1" gives soft, while "5.1.1" or no code at all
    // gives hard.
    report.type = code.hasMatch() && code.captured(1) == u"4" ? BounceType::Soft : BounceType::Hard;
    static const QRegularExpression address(QStringLiteral("<([^<>@\\s]+@[^<>\\s]+)>"));
    const QString sender = message.From().address;
    const qsizetype body = text.indexOf(QStringLiteral("\r\n\r\n"));
    // Starts at the body to pass over addresses in the headers, and skips the sender's own address
    // in any letter case.
    for (auto it = address.globalMatch(text, body < 0 ? 0 : body); it.hasNext();) {
        const QString candidate = it.next().captured(1);
        if (candidate.compare(sender, Qt::CaseInsensitive) != 0) {
            report.address = candidate;
            break;
        }
    }
    // This branch has only patterns to go by, so it needs an address; the branch for reports can
    // return a bounce without one.
    if (report.address.isEmpty())
        return {};
    report.originalMessageId = originalMessageIdOf(message, text);
    return report;
}

}  // namespace zentra
