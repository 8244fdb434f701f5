/*
 * Converts values between variants, the form a field type calls for, and text for display.
 * valueForField() chooses by the target type first and then by the type of the variant it is
 * given. textOfValue() produces text, and Field::asDateTime() uses valueForField() to read a
 * column of another type as a date.
 */
#include "platform/db/field.h"

#include "platform/base/day_number.h"
#include "platform/db/db_error.h"
#include "platform/db/field_values.h"
#include "platform/db/iso_date.h"
#include "platform/format/date_text.h"
#include "platform/format/number_text.h"

#include <cmath>

namespace zentra::db {

// The exception type matters to callers: Dataset::locateKey() catches EDatabaseError to learn that
// no row can hold the value, and another type would escape from locate().
QVariant valueForField(const QVariant& value, FieldType type, const FormatSettings& format)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int id = value.typeId();
    const bool isText = id == QMetaType::QString;
    const QString text = isText ? value.toString() : QString();
    // Blank text clears a number or date field instead of failing the parse below; text and
    // Unknown types keep the blanks as a value.
    if (isText && text.trimmed().isEmpty() && !isTextType(type) && type != FieldType::Unknown)
        return {};
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc: {
        if (isText) {
            qint64 v = 0;
            if (!TryStrToInt64(text.trimmed(), v))
                throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(text));
            return qlonglong(v);
        }
        // Rounds in the current floating-point mode, by default halves to the even neighbour: 2.5
        // gives 2 and 3.5 gives 4.
        if (id == QMetaType::Double || id == QMetaType::Float)
            return qlonglong(std::nearbyint(value.toDouble()));
        return value.toLongLong();
    }
    case FieldType::Float: {
        if (isText) {
            double v = 0;
            if (!TryStrToFloat(text, v, format))
                throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
            return v;
        }
        // A date becomes its day number here, the reverse of what the date case does with a plain
        // number.
        if (id == QMetaType::QDateTime)
            return daynum::fromDateTime(value.toDateTime());
        if (id == QMetaType::QDate)
            return daynum::fromDate(value.toDate());
        return value.toDouble();
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        if (isText) {
            // ISO text is tried first, so year-month-day reads the same whatever order the format
            // settings use; other text is parsed by those settings.
            if (auto d = readIsoDateText(QStringView(text).trimmed()))
                return *d;
            double v = 0;
            if (TryStrToDateTime(text, v, format))
                return daynum::toDateTime(v);
            throw EDatabaseError(QStringLiteral("'%1' is not a valid date and time").arg(text));
        }
        if (id == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        if (id == QMetaType::QDateTime)
            return value;
        return daynum::toDateTime(value.toDouble());
    }
    // Text is stored as UTF-8, the encoding with which the default case and textOfValue() turn
    // bytes back into text.
    case FieldType::Blob: return isText ? text.toUtf8() : value.toByteArray();
    default:
        // Dates and doubles go through the format settings, which toString() would ignore.
        if (id == QMetaType::QDateTime || id == QMetaType::QDate)
            return DateTimeToStr(daynum::fromDateTime(value.toDateTime()), format);
        if (id == QMetaType::Double)
            return FloatToStr(value.toDouble(), format);
        if (id == QMetaType::QByteArray)
            return QString::fromUtf8(value.toByteArray());
        return value.toString();
    }
}

QString textOfValue(const QVariant& value, FieldType type, const FormatSettings& format)
{
    if (!value.isValid() || value.isNull())
        return {};
    // The variant's own type picks the form, so integers and texts take the plain toString().
    switch (value.typeId()) {
    case QMetaType::QDateTime: return DateTimeToStr(daynum::fromDateTime(value.toDateTime()), format);
    case QMetaType::Double: return FloatToStr(value.toDouble(), format);
    case QMetaType::QByteArray: return QString::fromUtf8(value.toByteArray());
    default: return value.toString();
    }
}

// Null or blank text gives an invalid QDateTime, a number counts as a day number, and text that is
// no date raises EDatabaseError.
QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    return valueForField(v, FieldType::DateTime, m_store->formatSettings()).toDateTime();
}

}  // namespace zentra::db
