/*
 * Turns two texts into forms other programs accept: a fetch filter into an IMAP search criterion,
 * and a name taken from a mail into a plain file name.
 */
#include "mail/mail_names.h"

#include "platform/base/day_number.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"

#include <QStringList>

namespace zentra {

namespace {

QString sentSince(const QDate& day)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The day is not padded, the year has four digits: 5 March 2024 gives "SENTSINCE 5-Mar-2024".
    return QStringLiteral("SENTSINCE %1-%2-%3")
        .arg(day.day())
        .arg(QLatin1String(months[day.month() - 1]))
        .arg(day.year(), 4, 10, QLatin1Char('0'));
}

}  // namespace

QString MailSearchCriterion(const QString& filter, const QDate& today)
{
    const QStringList items = filter.split(u';');
    const QString kind = items.value(0).trimmed();
    if (kind.isEmpty() || kind == u"ALL")
        return QStringLiteral("ALL");
    if (kind == u"LASTDAY")
        return sentSince(today.addDays(-1));
    if (kind == u"LAST2DAYS")
        return sentSince(today.addDays(-2));
    if (kind == u"SINCE") {
        double day = 0;
        if (!TryStrToDate(items.value(1).trimmed(), day, AppFormatSettings()))
            day = 0;
        return sentSince(daynum::toDate(day));
    }
    return {};
}

QString SafeAttachmentName(const QString& name)
{
    QString plain = name;
    plain.replace(u'\\', u'/');
    // Works for both separators because the backslashes became slashes first: "..\x\a:b.txt" is
    // "a:b.txt" here and "a_b.txt" after the loop.
    plain = plain.section(u'/', -1);
    QString out;
    for (const QChar c : plain) {
        if (c.unicode() < 0x20 || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>'
            || c == u'|')
            out += u'_';
        else
            out += c;
    }
    out = out.trimmed();
    // A name made of dots alone, such as "..", is empty after this and becomes "attachment" below.
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    if (out.isEmpty())
        out = QStringLiteral("attachment");
    return out.left(120);
}

}  // namespace zentra
