/*
 * Turns a field's value text into the text it shows or keeps, and checks typed text before it is
 * stored. Numbers pass through one reader, ReadFieldNumber, in the float value, the float display
 * and the typed check, so thousand separators are dropped alike in all three. The display and the
 * check take a format already resolved by EffectiveFieldFormat, while FloatValueText resolves it
 * itself. No state is kept between calls: the caller passes the format settings and acts on the
 * flags or refusal that come back.
 */
#include "forms/field_format.h"

#include "platform/base/codepage.h"
#include "platform/format/date_text.h"
#include "platform/format/number_text.h"
#include "script/text_format.h"

#include <QStringList>

#include <utility>

namespace zentra {

namespace {

// With "." for thousands and "," for decimals, "1.234,50 " becomes "1234,50".
QString withoutThousands(QString text, const FormatSettings& fs)
{
    // A thousand separator equal to the decimal one would eat the decimals: keep it then.
    if (fs.thousandSeparator != fs.decimalSeparator)
        text.remove(fs.thousandSeparator);
    return text.trimmed();
}

// Two decimals give "0.00", and zero or a negative count gives "0". More than 15 decimals are cut
// to 15.
QString fixedPattern(int decimals)
{
    return decimals > 0 ? QStringLiteral("0.") + QString(std::min(decimals, 15), u'0') : QStringLiteral("0");
}

}  // namespace

QString EffectiveFieldFormat(const QString& displayFormat)
{
    if (displayFormat == u"=GetActiveVadod(\"FORMAT_VAL2\")")
        return QStringLiteral("%12.2f");
    if (displayFormat == u"=GetActiveVadod(\"FORMAT_VAL1\")")
        return QStringLiteral("%12.2n");
    return displayFormat;
}

std::optional<double> ReadFieldNumber(const QString& text, const FormatSettings& fs)
{
    double value = 0;
    if (!TryStrToFloat(withoutThousands(text, fs), value, fs))
        return std::nullopt;
    return value;
}

QString FloatValueText(const QString& value, const QString& displayFormat, int decimals, const FormatSettings& fs)
{
    const std::optional<double> number = ReadFieldNumber(value, fs);
    if (!number)
        return value;
    // The small addition keeps a half that binary floating point stores just below it
    // (2.675) rounding up, as the user wrote it.
    const double nudged = *number + (*number < 0 ? -1e-8 : 1e-8);
    // Takes the stored format, so a named one is resolved here; passing a resolved format works
    // too, since it comes back unchanged.
    const QString pattern = EffectiveFieldFormat(displayFormat);
    if (!pattern.isEmpty())
        return FormatNumberFmt(pattern, nudged, fs);
    return FormatFloat(fixedPattern(decimals), nudged, fs);
}

// Whether a format applies is decided on the stored `displayFormat`, but the text is written with
// `effectiveFormat`, so the caller must fill both.
FieldDisplay FormatFieldDisplay(const QString& value, const FieldDisplayInput& in, const FormatSettings& fs)
{
    FieldDisplay out;
    // Tested before the type, so an empty memo value blanks the caption instead of keeping it.
    if (value.isEmpty())
        return out;
    const bool formatted = !in.displayFormat.isEmpty();
    switch (in.fieldType) {
    case field_type::Float: {
        // Text that is no number shows as zero here, whereas FloatValueText hands it back
        // unchanged.
        const double number = ReadFieldNumber(value, fs).value_or(0);
        if (formatted) {
            out.caption = FormatNumberFmt(in.effectiveFormat, number, fs);
            return out;
        }
        // Grouped thousands, the binding's decimals, right-aligned in the field's size.
        const int decimals = std::clamp(in.decimals, 0, 15);
        const QString pattern =
            decimals > 0 ? QStringLiteral("#,##0.") + QString(decimals, u'0') : QStringLiteral("#,##0");
        // 1234,5 with two decimals and size 12 gives "1.234,50" after four blanks. A number longer
        // than the size is not cut.
        out.caption = FormatFloat(pattern, number, fs).rightJustified(std::clamp(in.fieldSize, 0, 255), u' ');
        return out;
    }
    case field_type::Date: {
        double day = 0;
        const bool isDate = TryStrToDateTime(value, day, fs);
        if (!isDate) {
            // Only a formatted date asks the caller to drop the unreadable value; without a format
            // just the caption is blank.
            out.clearValue = formatted;
            return out;
        }
        out.caption = formatted ? FormatDateTime(in.effectiveFormat, day, fs) : DateToStr(day, fs);
        return out;
    }
    case field_type::DateTime: {
        double day = 0;
        if (!TryStrToDateTime(value, day, fs))
            return out;
        // Without a format the stored text is shown as it is, but only once it has been read as a
        // date.
        out.caption = formatted ? FormatDateTime(in.effectiveFormat, day, fs) : value;
        return out;
    }
    case field_type::Memo: out.keepCaption = true; return out;
    // Types without a case of their own land here, among them strings, integers and times.
    default:
        if (!in.textEditor) {
            out.keepCaption = true;
            return out;
        }
        out.caption = formatted ? FormatNumberFmt(in.effectiveFormat, StrToFloatApp(value, 0), fs) : value;
        return out;
    }
}

QString PasswordStars(const QString& caption)
{
    return QString(std::min<qsizetype>(caption.size(), 26), u'*');
}

QString CodePageRefusal(const QString& typed)
{
    const QString lost = cp1253::unencodable(typed);
    if (lost.isEmpty())
        return {};
    QStringList named;
    // Going through UCS-4 names a character outside the basic plane whole, not as two surrogate
    // halves.
    for (const char32_t c : lost.toUcs4())
        named << QString::fromUcs4(&c, 1);
    // Both texts go into one `arg` call, so a "%2" the user typed is not taken for a placeholder.
    return QStringLiteral("'%1' has characters the application's code page (1253, Greek) cannot store: %2")
        .arg(typed, named.join(QStringLiteral(" ")));
}

TypedValue CheckTypedValue(const QString& typed, const QString& effectiveFormat, int fieldType,
                           const FormatSettings& fs)
{
    TypedValue out{true, typed, {}};
    // Blank text is accepted for any type and kept as empty, which is how a field is cleared.
    if (typed.trimmed().isEmpty()) {
        out.text.clear();
        return out;
    }
    // Comes before the type checks, so an unstorable character is named as such, not reported as a
    // bad date or number.
    if (QString lost = CodePageRefusal(typed); !lost.isEmpty())
        return {false, {}, std::move(lost)};
    if (field_type::IsDateOrTime(fieldType)) {
        double value = 0;
        const bool ok = fieldType == field_type::Time ? TryStrToTime(typed.trimmed(), value, fs)
                                                      : TryStrToDateTime(typed.trimmed(), value, fs);
        if (!ok) {
            out = {false,
                   {},
                   fieldType == field_type::Time ? QStringLiteral("'%1' is not a valid time").arg(typed)
                                                 : QStringLiteral("'%1' is not a valid date").arg(typed)};
        }
        return out;
    }
    // A "%" in the format makes even a string field numeric; date and time types have already
    // returned by now.
    const bool numericFormat = effectiveFormat.contains(u'%');
    if (field_type::IsNumber(fieldType) || numericFormat) {
        const std::optional<double> number = ReadFieldNumber(typed, fs);
        if (!number)
            return {false, {}, QStringLiteral("'%1' is not a valid number").arg(typed)};
        // "12,5" is refused for an integer type, because cutting it to 12 changes the number.
        const bool whole = fieldType != field_type::Float && field_type::IsNumber(fieldType);
        if (whole && *number != double(qint64(*number)))
            return {false, {}, QStringLiteral("'%1' is not a whole number").arg(typed)};
        // The format may pad to a width: 5 by "%12.2f" has leading blanks, which are trimmed
        // before the text is kept. Without a format an integer is rewritten from its number, so
        // "1.200" is kept as "1200", while a float keeps its typed digits without rounding.
        if (numericFormat)
            out.text = FormatNumberFmt(effectiveFormat, *number, fs).trimmed();
        else if (fieldType != field_type::Float)
            out.text = QString::number(qint64(*number));
        else
            out.text = withoutThousands(typed, fs);
    }
    return out;
}

}  // namespace zentra
