/*
 * Pure string helpers for answers, forwards and plain-text pages; they keep no state and can be
 * called in any order.
 */
#include "mail/windows/mail_window_texts.h"

#include "builtins/system/text_utilities.h"

#include <QStringList>

namespace zentra {

QString AnswerSubject(const QString& subject)
{
    return QStringLiteral("RE:") + subject;
}

QString ForwardSubject(const QString& subject)
{
    return QStringLiteral("FW:") + subject;
}

QString QuotedMailHead(const QString& from, const QString& sent, const QString& to, const QString& subject)
{
    return QStringLiteral("<P></P><P>From: ") + from.toHtmlEscaped() + QStringLiteral("</P><P>Sent: ")
           + sent.toHtmlEscaped() + QStringLiteral("</P><P>To: ") + to.toHtmlEscaped()
           + QStringLiteral("</P><P>Subject: ") + subject.toHtmlEscaped() + QStringLiteral("</P>");
}

QString InsertAfterBodyStart(const QString& html, const QString& text)
{
    // InsertHtmlText changes the lines in place, so an unchanged page is the sign that no body tag
    // was found, and the text then goes in front. An empty text gives the same result either way.
    QStringList lines = html.split(u'\n');
    InsertHtmlText(lines, QStringLiteral("body_start"), QStringLiteral("after"), text);
    const QString page = lines.join(u'\n');
    return page == html ? text + html : page;
}

QString PlainTextPage(const QString& text)
{
    // Escaping comes first, or the <br> tags added below would be escaped too. "a<b\r\nc" becomes
    // "a&lt;b<br>c".
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    escaped.replace(u'\n', QStringLiteral("<br>"));
    return QStringLiteral("<html><body>") + escaped + QStringLiteral("</body></html>");
}

}  // namespace zentra
