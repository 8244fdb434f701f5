/*
 * Turns names and values into SQL fragments, raising when a name or number is malformed.
 */
#include "storage/sql/sql_text.h"

#include "platform/base/exception.h"

namespace zentra::sql {

QString QuoteText(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool IsNumber(const QString& text)
{
    // The scan position is shared with the digits helper. Each step moves it past what it accepts,
    // so trailing text such as the blank in "12 " fails the last check, i == n.
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
            ++i;
        return i - start;
    };
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    // Digits on both sides of the point are counted together: "5." and ".5" pass, while "." and
    // "-" fail.
    qsizetype mantissa = digits();
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
            ++i;
        // An exponent needs a digit of its own, so "1e" and "1e+" are refused.
        if (digits() == 0)
            return false;
    }
    return i == n;
}

QString NumberText(const QString& text)
{
    if (!IsNumber(text))
        throw Exception(QStringLiteral("'%1' is not a valid number").arg(text));
    return text;
}

QString Bracketed(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')))
        throw Exception(QStringLiteral("'%1' is not a valid name").arg(name));
    return QLatin1Char('[') + name + QLatin1Char(']');
}

}  // namespace zentra::sql
