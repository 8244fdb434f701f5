/*
 * Turns a report cell's stored value into display text and settles the cell's place in its band.
 * FormatValue picks a conversion by value type, handing numbers to FormatNumber and dates to
 * asDate, then applies the memo line and the blanking of zeros, in that order, and leaves the
 * outcome in the cell's text. FormatNumber parses the format itself and leaves digits, separators
 * and sign to small helpers. FitToBand works on geometry alone: it clips first, then snaps to the
 * grid, then derives text column and row from the snapped position.
 */
#include "reports/cell_format.h"

#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"

#include <QRegularExpression>

#include <cmath>

namespace zentra::reports {

namespace {

// Expects bare digits without sign or decimals. A separator goes in wherever the digits still to
// come are a multiple of three, so 1234567 is split after the 1 and after the 4.
QString groupThousands(const QString& digits, QChar separator)
{
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits[i];
    }
    return grouped;
}

// Fixed notation with `precision` decimals, the settings' decimal separator and, when
// asked, thousands separators.
QString fixed(double value, int precision, bool thousands, const FormatSettings& settings)
{
    QString text = QString::number(std::fabs(value), 'f', precision);
    QString whole = text.section(u'.', 0, 0);
    const QString fraction = text.section(u'.', 1);
    if (thousands)
        whole = groupThousands(whole, settings.thousandSeparator);
    text = fraction.isEmpty() ? whole : whole + settings.decimalSeparator + fraction;
    // The sign is decided on the rounded text, so -0.004 with two decimals gives 0.00 and not
    // -0.00.
    const bool negative = value < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? u'-' + text : text;
}

// "d.ddd…E+ddd": `digits` significant digits, an exponent of at least three digits.
QString scientific(double value, int digits, const FormatSettings& settings)
{
    // One digit stands before the decimal point, hence one decimal fewer than `digits`: 1234.5
    // with 3 digits becomes 1.23E+003.
    QString text = QString::number(value, 'e', std::max(digits - 1, 0));
    const qsizetype e = text.indexOf(u'e');
    QString mantissa = text.left(e);
    mantissa.replace(u'.', settings.decimalSeparator);
    const int exponent = text.mid(e + 1).toInt();
    return mantissa + (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+"))
           + QStringLiteral("%1").arg(std::abs(exponent), 3, 10, QChar(u'0'));
}

// Looks for the lowercase letter anywhere in the format, literal text included. FormatValue blanks
// zeros only for formats that pass this test.
bool isFormatted(const QString& format)
{
    return format.contains(u'f') || format.contains(u'n');
}

QString sampleFor(int type)
{
    switch (type) {
    case value_type::Number: return QStringLiteral("1000");
    case value_type::Date:
    case value_type::DateTime: return QStringLiteral("1/1");
    default: return QStringLiteral("XXXX");
    }
}

QString asDate(const QString& value, const QString& format)
{
    return FormatDateTime(format, StrToDateApp(value, 0), AppFormatSettings());
}

}  // namespace

std::optional<QString> FormatNumber(const QString& format, double value)
{
    const FormatSettings& settings = AppFormatSettings();
    QString result;
    bool converted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            result += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        const bool left = j < format.size() && format[j] == u'-';
        if (left)
            ++j;
        // A precision of -1 means none was given and lets each type choose its default; "%.f"
        // gives 0 instead, so no decimals.
        int width = 0, precision = -1;
        while (j < format.size() && format[j].isDigit())
            width = width * 10 + format[j++].digitValue();
        if (j < format.size() && format[j] == u'.') {
            precision = 0;
            while (++j < format.size() && format[j].isDigit())
                precision = precision * 10 + format[j].digitValue();
        }
        // A format that ends before its type letter fails, and so does a second conversion, as
        // there is only one number to show.
        if (j >= format.size() || converted)
            return std::nullopt;
        QString text;
        switch (format[j].toLower().unicode()) {
        case u'f': text = fixed(value, precision < 0 ? 2 : precision, false, settings); break;
        case u'n':
        case u'm': text = fixed(value, precision < 0 ? 2 : precision, true, settings); break;
        case u'e': text = scientific(value, precision < 0 ? 15 : precision, settings); break;
        case u'g':
            text = precision < 0 ? FloatToStr(value, settings) : QString::number(value, 'g', std::max(precision, 1));
            text.replace(u'.', settings.decimalSeparator);
            break;
        default: return std::nullopt;  // d and s take no fractional number
        }
        // Padding never cuts: a text longer than the width stays whole.
        result += left ? text.leftJustified(width) : text.rightJustified(width);
        converted = true;
        // Stops on the type letter; the loop's own increment steps past it.
        i = j;
    }
    if (!converted)
        return std::nullopt;
    return result;
}

QString FormatValue(ReportCell& cell, bool sample)
{
    const QString format = cell.EffectiveFormat();
    if (sample) {
        cell.text = cell.value.isEmpty() ? sampleFor(cell.valueType) : cell.value;
        return cell.text;
    }
    QString result;
    if (!cell.value.isEmpty()) {
        switch (cell.valueType) {
        case value_type::Number:
            result =
                format.isEmpty() ? cell.value : FormatNumber(format, StrToFloatApp(cell.value, 0)).value_or(cell.value);
            break;
        // Text is formatted as a number only if the cell has its own format and the text parses;
        // otherwise it shows unchanged.
        case value_type::Text: {
            double number = 0;
            if (!cell.format.isEmpty() && TryStrToFloat(cell.value, number, AppFormatSettings()))
                result = FormatNumber(format, number).value_or(cell.value);
            else
                result = cell.value;
            break;
        }
        case value_type::Date:
        case value_type::DateTime: result = asDate(cell.value, format); break;
        default: result = cell.value;
        }
        // A slash marks a date format whatever the value type, and replaces the result chosen
        // above.
        if (format.contains(u'/'))
            result = asDate(cell.value, format);
    }
    // Each pass takes one line off the value, so a further call continues from the remainder. With
    // memoLine 2, "a\r\nb\r\nc" shows "b" and leaves "c". The chop removes the carriage return, so
    // lines must end in CR LF.
    for (int n = cell.memoLine; n > 0; --n) {
        const qsizetype feed = cell.value.indexOf(u'\n');
        if (feed < 0) {
            result.clear();
            break;
        }
        result = cell.value.left(feed);
        result.chop(1);
        cell.value = cell.value.mid(feed + 1, 1000);
    }
    // Values that round to zero at four decimals show blank: 0.00004 does, 0.0001 does not.
    if (isFormatted(format)) {
        double number = 0;
        if (TryStrToFloat(cell.value, number, AppFormatSettings()) && std::llround(number * 10000) == 0)
            result.clear();
    }
    cell.text = result;
    return result;
}

void FitToBand(ReportCell& cell, const ReportBand& band, const ReportDefinition& page, int captionHeight)
{
    const int c = captionHeight;
    const int bandHeight = band.height + c;
    if (cell.left + cell.width > band.width)
        cell.width = band.width - cell.left;
    if (cell.top + cell.height > bandHeight)
        cell.height = bandHeight - cell.top;
    // Clipping a cell that starts at or beyond the band's edge leaves a size of zero or less;
    // these fixed sizes replace it.
    if (cell.height <= 0)
        cell.height = 5;
    if (cell.width <= 0)
        cell.width = 20;
    cell.left = std::max(cell.left, 0);
    cell.top = std::max(cell.top, c);
    if (!page.useGrid)
        return;
    cell.height = 16;
    // A remainder of 9 or more moves to the next grid line: 23 becomes 15, 24 becomes 30.
    cell.left = 15 * (cell.left / 15) + (cell.left % 15 > 8 ? 15 : 0);
    const int t = cell.top - c;
    // The top ends one pixel above its grid line: 20 without a caption becomes 14.
    cell.top = (t % 15 < 9 ? 15 * (t / 15) : 15 * (t / 15 + 1)) + c - 1;
    cell.width = cell.width % 15 <= 10 ? 15 * (cell.width / 15) + 1 : 15 * (cell.width / 15) + 16;
    // Column and row count from 1, and multiplying first keeps the integer division from losing
    // the fraction. With 80 columns on 600 pixels, a left of 30 is column 5.
    cell.column = page.pageWidth > 0 ? page.columnsPerPage * cell.left / page.pageWidth + 1 : 1;
    cell.row = band.height > 0 ? band.textLines * (cell.top - c + 1) / band.height + 1 : 1;
    cell.rowAbsolute = 0;
    const ReportBand* reportFooter = nullptr;
    for (const ReportBand& b : page.bands)
        if (b.kind == BandKind::ReportFooter)
            reportFooter = &b;
    const int footerLines = reportFooter ? reportFooter->textLines : 0;
    // Footer rows count from the page's end. On 60 lines with a 3-line report footer and a 2-line
    // page footer, the first row is 58 in the former and 56 in the latter.
    if (band.kind == BandKind::ReportFooter) {
        cell.rowAbsolute = 1;
        cell.row += page.linesPerPage - band.textLines;
    } else if (band.kind == BandKind::PageFooter) {
        cell.rowAbsolute = 1;
        cell.row += page.linesPerPage - band.textLines - footerLines;
    }
}

}  // namespace zentra::reports
