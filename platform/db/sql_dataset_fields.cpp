// What the fields of a database dataset read and write: the row's cells, read without a
// variant where the common reads allow, or the values of the row being edited.

#include "platform/db/sql_dataset.h"

#include "platform/db/db_error.h"
#include "platform/db/field_values.h"
#include "platform/db/iso_date.h"
#include "platform/format/date_text.h"

namespace zentra::db {

bool SqlDataset::fieldIsNull(int column) const
{
    if (editing())
        return m_buffer[size_t(column)].isNull();
    const int row = currentRow();
    return row < 0 || m_store.cell(row, column).kind == Cell::Null;
}

QVariant SqlDataset::fieldValue(int column) const
{
    if (editing())
        return m_buffer[size_t(column)];
    const int row = currentRow();
    return row < 0 ? QVariant() : cellValue(row, column);
}

QString SqlDataset::fieldText(int column) const
{
    if (!editing()) {
        // The common read: a text straight from the row, without a variant.
        const int row = currentRow();
        if (row < 0)
            return {};
        const Cell& c = m_store.cell(row, column);
        const bool date = isDateType(m_fields[size_t(column)]->dataType());
        if (c.kind == Cell::Text && !date)
            return m_store.text(c);
        if (c.kind == Cell::Text)
            if (auto d = readIsoDateParts(m_store.bytes(c)))
                return DateTimeToStr(d->dayNumber(), m_format);
        if (c.kind == Cell::Integer && !date)
            return QString::number(c.integer);
        if (c.kind == Cell::Null)
            return {};
    }
    return textOfValue(fieldValue(column), m_fields[size_t(column)]->dataType(), m_format);
}

qint64 SqlDataset::fieldInteger(int column) const
{
    if (!editing()) {
        const int row = currentRow();
        if (row >= 0) {
            const Cell& c = m_store.cell(row, column);
            if (c.kind == Cell::Integer)
                return c.integer;
        }
    }
    const QVariant v = fieldValue(column);
    if (v.isNull())
        return 0;
    return valueForField(v, FieldType::Integer, m_format).toLongLong();
}

double SqlDataset::fieldFloat(int column) const
{
    if (!editing()) {
        const int row = currentRow();
        if (row >= 0) {
                const Cell& c = m_store.cell(row, column);
            if (c.kind == Cell::Float)
                return c.real;
            if (c.kind == Cell::Integer)
                return double(c.integer);
            if (c.kind == Cell::Text && isDateType(m_fields[size_t(column)]->dataType()))
                if (auto d = readIsoDateParts(m_store.bytes(c)))
                    return d->dayNumber();
        }
    }
    const QVariant v = fieldValue(column);
    if (v.isNull())
        return 0;
    return valueForField(v, FieldType::Float, m_format).toDouble();
}

QByteArray SqlDataset::fieldBytes(int column) const
{
    const QVariant v = fieldValue(column);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

void SqlDataset::setFieldValue(int column, const QVariant& value)
{
    if (!editing())
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    m_buffer[size_t(column)] = valueForField(value, m_fields[size_t(column)]->dataType(), m_format);
    m_changed[size_t(column)] = true;
}

void SqlDataset::setFieldText(int column, const QString& text)
{
    setFieldValue(column, QVariant(text));
}

}  // namespace zentra::db
