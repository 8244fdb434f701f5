#include "mail/windows/mail_window_texts.h"

#include <QRegularExpression>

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
    static const QRegularExpression bodyStart(QStringLiteral("<body\\b[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = bodyStart.match(html);
    if (!match.hasMatch())
        return text + html;
    QString result = html;
    result.insert(match.capturedEnd(), text);
    return result;
}

QString PlainTextPage(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    escaped.replace(u'\n', QStringLiteral("<br>"));
    return QStringLiteral("<html><body>") + escaped + QStringLiteral("</body></html>");
}

}  // namespace zentra
