#include "platform/db/field.h"

#include "platform/base/day_number.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/field_values.h"
#include "platform/db/iso_date.h"
#include "platform/format/date_text.h"
#include "platform/format/number_text.h"

#include <cmath>

namespace zentra::db {

namespace {

QString dateText(const DateParts& d, const FormatSettings& format)
{
    return DateTimeToStr(d.dayNumber(), format);
}

}  // namespace

QVariant valueForField(const QVariant& value, FieldType type, const FormatSettings& format)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int id = value.typeId();
    const bool isText = id == QMetaType::QString;
    const QString text = isText ? value.toString() : QString();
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
        if (id == QMetaType::QDateTime)
            return daynum::fromDateTime(value.toDateTime());
        if (id == QMetaType::QDate)
            return daynum::fromDate(value.toDate());
        return value.toDouble();
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        if (isText) {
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
    case FieldType::Blob:
        return isText ? text.toUtf8() : value.toByteArray();
    default:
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
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return DateTimeToStr(daynum::fromDateTime(value.toDateTime()), format);
    case QMetaType::Double:
        return FloatToStr(value.toDouble(), format);
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

bool Field::isNull() const
{
    if (m_dataset->editing())
        return m_dataset->bufferValue(m_index).isNull();
    const int row = m_dataset->currentRow();
    return row < 0 || m_dataset->store().cell(row, m_index).kind == Cell::Null;
}

QVariant Field::value() const
{
    if (m_dataset->editing())
        return m_dataset->bufferValue(m_index);
    const int row = m_dataset->currentRow();
    return row < 0 ? QVariant() : m_dataset->cellValue(row, m_index);
}

QString Field::asString() const
{
    if (!m_dataset->editing()) {
        // The common read: a text straight from the row, without a variant.
        const int row = m_dataset->currentRow();
        if (row < 0)
            return {};
        const RowStore& store = m_dataset->store();
        const Cell& c = store.cell(row, m_index);
        if (c.kind == Cell::Text && !isDateType(m_info.type))
            return store.text(c);
        if (c.kind == Cell::Text)
            if (auto d = readIsoDateParts(store.bytes(c)))
                return dateText(*d, m_dataset->m_format);
        if (c.kind == Cell::Integer && !isDateType(m_info.type))
            return QString::number(c.integer);
        if (c.kind == Cell::Null)
            return {};
    }
    return textOfValue(value(), m_info.type, m_dataset->m_format);
}

qint64 Field::asInteger() const
{
    if (!m_dataset->editing()) {
        const int row = m_dataset->currentRow();
        if (row >= 0) {
            const Cell& c = m_dataset->store().cell(row, m_index);
            if (c.kind == Cell::Integer)
                return c.integer;
        }
    }
    const QVariant v = value();
    if (v.isNull())
        return 0;
    return valueForField(v, FieldType::Integer, m_dataset->m_format).toLongLong();
}

double Field::asFloat() const
{
    if (!m_dataset->editing()) {
        const int row = m_dataset->currentRow();
        if (row >= 0) {
            const RowStore& store = m_dataset->store();
            const Cell& c = store.cell(row, m_index);
            if (c.kind == Cell::Float)
                return c.real;
            if (c.kind == Cell::Integer)
                return double(c.integer);
            if (c.kind == Cell::Text && isDateType(m_info.type))
                if (auto d = readIsoDateParts(store.bytes(c)))
                    return d->dayNumber();
        }
    }
    const QVariant v = value();
    if (v.isNull())
        return 0;
    return valueForField(v, FieldType::Float, m_dataset->m_format).toDouble();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    return valueForField(v, FieldType::DateTime, m_dataset->m_format).toDateTime();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

void Field::setValue(const QVariant& value)
{
    if (!m_dataset->editing())
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    m_dataset->setBufferValue(m_index, valueForField(value, m_info.type, m_dataset->m_format));
}

void Field::setAsString(const QString& text)
{
    setValue(QVariant(text));
}

}  // namespace zentra::db
