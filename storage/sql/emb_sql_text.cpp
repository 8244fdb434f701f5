/*
 * Rewrites SQL lines as text: puts values in place of tokens and markers, numbers parameter
 * markers and writes values as literals for a dialect. Token and marker replacement share Rewrite,
 * which follows quoted literals, so that a token's value is written differently inside and outside
 * quotes and markers in literals stay untouched. The quote state starts afresh on each line, so a
 * literal is expected to close on the line where it opens.
 */
#include "storage/sql/emb_sql_text.h"

#include "platform/format/date_text.h"
#include "platform/format/number_text.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_literal.h"

#include <QRegularExpression>

namespace zentra::emb_sql {

namespace {

bool IsQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

QString Quoted(const QString& value)
{
    QString inner = value;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// The value as it may stand where it goes: inside a literal opened by `quote`, or in
// the statement itself (quote null).
QString Placed(const QString& value, QChar quote)
{
    // Outside a literal 12.5 goes in bare, while 12,5 and O'Neil become '12,5' and 'O''Neil'.
    // Inside one, only the enclosing quote character is doubled.
    if (quote.isNull())
        return IsPlainNumber(value) ? value : Quoted(value);
    QString inner = value;
    inner.replace(quote, QString(2, quote));
    return inner;
}

// Walks the line, tracking quoted literals; at each position where `match` reports a
// length, `replace` gives the text put in its place.
template <typename Match, typename Replace>
QString Rewrite(const QString& line, Match match, Replace replace)
{
    QString out;
    out.reserve(line.size());
    QChar quote;
    int i = 0;
    while (i < line.size()) {
        // The replacement goes straight to `out` and is not scanned again, so quotes in it leave
        // the tracked state unchanged.
        const int length = match(i, quote);
        if (length > 0) {
            out += replace(quote);
            i += length;
            continue;
        }
        const QChar c = line[i];
        if (quote.isNull()) {
            if (IsQuote(c))
                quote = c;
        } else if (c == quote) {
            quote = QChar();  // a doubled quote closes and opens again
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace

bool IsDeclarationLine(const QString& line)
{
    return line.startsWith(kDeclarationMarker);
}

QString DeclaredToken(const QString& line)
{
    // Cuts by the marker's length without checking for it, so callers test IsDeclarationLine
    // first. Spaces inside the token go too.
    QString token = line.mid(kDeclarationMarker.size());
    token.remove(u' ');
    return token;
}

QString ReplaceSysDate(const QString& line, double dateValue, const FormatSettings& format)
{
    if (!line.contains(kSysDate))
        return line;
    QString out = line;
    // The date goes in as a number, inside literals as well.
    return out.replace(kSysDate, FloatToStr(dateValue, format));
}

QString SubstituteValue(const QString& line, const QString& token, const QString& value)
{
    if (token.isEmpty() || !line.contains(token))
        return line;
    return Rewrite(
        line, [&](int i, QChar) { return QStringView(line).mid(i).startsWith(token) ? int(token.size()) : 0; },
        [&](QChar quote) { return Placed(value, quote); });
}

bool IsPlainNumber(const QString& value)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    return number.match(value).hasMatch();
}

bool ReadDateValue(const QString& value, const FormatSettings& format, double& date)
{
    date = 0;
    // Date 0 counts as no date, so such a value is passed on as text.
    return TryStrToDate(value, date, format) && date != 0;
}

QString DialectParameterValue(const QString& value, const QString& dialect, const FormatSettings& format)
{
    double date = 0;
    if (!ReadDateValue(value, format, date))
        return value;
    // The slashes are quoted to stand literally: 5 March 2024 gives 2024/03/05. A dialect other
    // than the two handled here gets the value as typed.
    if (dialect == dialect::MsSqlServer)
        return FormatDateTime(QStringLiteral("yyyy'/'mm'/'dd"), date, format);
    if (dialect == dialect::Oracle)
        return sql::SqlDateLiteral(dialect::Oracle, date, format, sql::ProcessFormatSettings());
    return value;
}

QString StatementLiteral(const QString& value, const QString& dialect, const FormatSettings& format)
{
    double date = 0;
    if (ReadDateValue(value, format, date)) {
        const QString text = DialectParameterValue(value, dialect, format);
        if (dialect == dialect::Oracle)
            return QStringLiteral("TO_DATE('%1', 'YYYY-MM-DD')").arg(text);
        if (dialect == dialect::MsSqlServer)
            return Quoted(text);
    }
    // Reached by values that are no dates and by dates of other dialects. Numbers are quoted too,
    // unlike in Placed: 12 becomes '12'.
    return Quoted(value);
}

void NumberParameterMarkers(QStringList& lines)
{
    // Runs on through all lines, so the numbers do not restart on a new line.
    int counter = 0;
    for (QString& line : lines) {
        // Each round numbers the first colon outside literals after `from`; the text
        // before it holds no literal left open, so the scan starts outside quotes.
        int from = 0;
        for (;;) {
            int colon = -1;
            QChar quote;
            for (int i = from; i < line.size(); ++i) {
                const QChar c = line[i];
                if (quote.isNull()) {
                    if (c == u':') {
                        colon = i;
                        break;
                    }
                    if (IsQuote(c))
                        quote = c;
                } else if (c == quote) {
                    quote = QChar();
                }
            }
            if (colon < 0)
                break;
            const QString marker = QStringLiteral(":P") + QString::number(counter++);
            // The head is rewritten as a whole, including markers numbered earlier on the line.
            // With the counter at 0, "a=:X AND b=:Y" becomes "a=:P0X AND b=:Y" and then "a=:P1P0X
            // AND b=:P1Y"; the parameters keep their order, which giving values by position relies
            // on.
            const QString head = Rewrite(
                line.left(colon + 1), [&](int i, QChar q) { return q.isNull() && line[i] == u':' ? 1 : 0; },
                [&](QChar) { return marker; });
            line = head + line.mid(colon + 1);
            from = int(head.size());
        }
    }
}

QString ReplaceMarker(const QString& line, const QString& marker, const QString& text)
{
    if (marker.isEmpty() || !line.contains(marker))
        return line;
    return Rewrite(
        line,
        [&](int i, QChar quote) {
            if (!quote.isNull() || !QStringView(line).mid(i).startsWith(marker))
                return 0;
            // A marker must end at a character that is no word character or at the line's end, so
            // replacing :P1X leaves :P1XY alone.
            const int end = i + int(marker.size());
            return end < line.size() && IsWordChar(line[end]) ? 0 : int(marker.size());
        },
        [&](QChar) { return text; });
}

}  // namespace zentra::emb_sql
