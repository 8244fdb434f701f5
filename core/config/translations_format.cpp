/*
 * Formats a template whose placeholders take text arguments only. One pass copies plain characters
 * and reads each placeholder's optional argument number, alignment, width and precision, with a
 * running argument position shared by them all. Errors raise EConvertError, so a caller gets a
 * whole text or none.
 */
#include "core/config/translations_format.h"

#include "platform/format/convert_error.h"

namespace zentra {

namespace {

constexpr int kMaxWidth = 1 << 20;  // characters of padding one placeholder may ask for

[[noreturn]] void invalidFormat(const QString& format)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

[[noreturn]] void missingArgument(const QString& format)
{
    throw EConvertError(QStringLiteral("No argument for format '%1'").arg(format));
}

// These letters ask for a number, which a text argument never satisfies. The list only decides
// which error is raised when the arguments have run out.
bool isNumericType(QChar c)
{
    switch (c.toLower().unicode()) {
    case 'd':
    case 'u':
    case 'e':
    case 'f':
    case 'g':
    case 'n':
    case 'm':
    case 'p':
    case 'x': return true;
    default: return false;
    }
}

}  // namespace

QString FormatTextArgs(const QString& format, const QStringList& args)
{
    // Widths and repeated argument numbers multiply what a short format writes: the text
    // may grow past its format and arguments by at most one placeholder's widest padding.
    qsizetype limit = format.size() + kMaxWidth;
    for (const QString& arg : args)
        limit += arg.size();
    QString out;
    out.reserve(format.size());
    qsizetype nextArg = 0;
    const qsizetype n = format.size();
    qsizetype i = 0;

    // A "*" in place of a number would take an integer argument, which a text never is.
    auto readNumber = [&](qsizetype& pos, int& value) {
        if (pos < n && format[pos] == QLatin1Char('*')) {
            if (nextArg >= args.size())
                missingArgument(format);
            invalidFormat(format);
        }
        bool any = false;
        value = 0;
        while (pos < n && format[pos].isDigit() && format[pos].unicode() < 128) {
            // Capped at every digit, so the product stays near ten times 1048576 and fits an int
            // however long the number is.
            value = qMin(value * 10 + (format[pos].unicode() - '0'), kMaxWidth);
            ++pos;
            any = true;
        }
        return any;
    };

    while (i < n) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < n && format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }

        // The first number is a width unless a colon follows: %5s pads to 5, while %1:5s takes the
        // second argument and pads to 5. Later placeholders go on from there, so %s after %1:s
        // takes the third.
        int number = 0;
        bool haveNumber = readNumber(i, number);
        if (haveNumber && i < n && format[i] == QLatin1Char(':')) {
            nextArg = number;
            ++i;
            haveNumber = false;
        }
        bool leftAlign = false;
        if (i < n && format[i] == QLatin1Char('-')) {
            leftAlign = true;
            ++i;
        }
        int width = 0;
        if (haveNumber)
            width = number;
        else
            readNumber(i, width);
        int precision = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            // A point without digits means precision 0 and so an empty value.
            readNumber(i, precision);
        }
        if (i >= n)
            invalidFormat(format);
        const QChar type = format[i++];
        if (type.toLower() != QLatin1Char('s')) {
            if (isNumericType(type) && nextArg >= args.size())
                missingArgument(format);
            invalidFormat(format);
        }
        if (nextArg >= args.size())
            missingArgument(format);

        QString value = args[nextArg++];
        // Cut first, padded after: xyz under %-5.2s becomes xy and three blanks.
        if (precision >= 0 && value.size() > precision)
            value.truncate(precision);
        if (value.size() < width) {
            const QString pad(width - value.size(), QLatin1Char(' '));
            value = leftAlign ? value + pad : pad + value;
        }
        // Tested before the value is appended, so repeated wide placeholders stop here: with
        // one-letter arguments, the second %1048576s in a row raises.
        if (out.size() + value.size() > limit)
            invalidFormat(format);
        out += value;
    }
    return out;
}

}  // namespace zentra
