// What the fields of a database dataset read and write: the row's cells, read without a
// variant where the common reads allow, or the values of the row being edited.

#include "platform/db/sql_dataset.h"

#include "platform/db/db_error.h"
#include "platform/db/field_values.h"
#include "platform/db/iso_date.h"
#include "platform/format/date_text.h"

namespace zentra::db {

// Serves a field's value as a null flag, variant, text, number or bytes, and takes new values in.
// While the dataset is being edited, reads come from m_buffer by field index; otherwise they come
// from the current row's cell in m_store, and a negative currentRow() counts as null. Typed reads
// try the cell's own kind first and fall back to fieldValue plus a conversion with m_format.
// Writes go through setFieldValue, which needs edit or insert mode.
bool SqlDataset::fieldIsNull(const Field& field) const
{
    if (editing())
        return m_buffer[size_t(field.index())].isNull();
    const int row = currentRow();
    return row < 0 || m_store.cell(row, field.index()).kind == Cell::Null;
}

QVariant SqlDataset::fieldValue(const Field& field) const
{
    if (editing())
        return m_buffer[size_t(field.index())];
    const int row = currentRow();
    return row < 0 ? QVariant() : cellValue(row, field.index());
}

QString SqlDataset::fieldText(const Field& field) const
{
    if (!editing()) {
        // The common read: a text straight from the row, without a variant.
        const int row = currentRow();
        if (row < 0)
            return {};
        const Cell& c = m_store.cell(row, field.index());
        const bool date = isDateType(field.dataType());
        // A date field must not take this shortcut: it would show the cell's raw text instead of a
        // date written by m_format. Date text that readIsoDateParts cannot read goes on to the
        // general conversion at the end.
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
    return textOfValue(fieldValue(field), field.dataType(), m_format);
}

qint64 SqlDataset::fieldInteger(const Field& field) const
{
    if (!editing()) {
        const int row = currentRow();
        if (row >= 0) {
            const Cell& c = m_store.cell(row, field.index());
            // Other kinds of cell, like a value being edited, are converted by valueForField
            // below; null or no row gives 0.
            if (c.kind == Cell::Integer)
                return c.integer;
        }
    }
    const QVariant v = fieldValue(field);
    if (v.isNull())
        return 0;
    return valueForField(v, FieldType::Integer, m_format).toLongLong();
}

double SqlDataset::fieldFloat(const Field& field) const
{
    if (!editing()) {
        const int row = currentRow();
        if (row >= 0) {
            const Cell& c = m_store.cell(row, field.index());
            if (c.kind == Cell::Float)
                return c.real;
            // Beyond 2^53 a double cannot hold every integer, so a caller that needs the exact
            // number reads it through fieldInteger or fieldStoredNumber.
            if (c.kind == Cell::Integer)
                return double(c.integer);
            if (c.kind == Cell::Text && isDateType(field.dataType()))
                if (auto d = readIsoDateParts(m_store.bytes(c)))
                    return d->dayNumber();
        }
    }
    const QVariant v = fieldValue(field);
    if (v.isNull())
        return 0;
    return valueForField(v, FieldType::Float, m_format).toDouble();
}

StoredNumber SqlDataset::fieldStoredNumber(const Field& field) const
{
    // As cellValue gives them: a date's cell is a date there, not a number.
    if (editing() || isDateType(field.dataType()))
        return {};
    const int row = currentRow();
    if (row < 0)
        return {};
    const Cell& c = m_store.cell(row, field.index());
    if (c.kind == Cell::Integer)
        return {StoredNumber::Integer, c.integer, 0};
    if (c.kind == Cell::Float)
        return {StoredNumber::Float, 0, c.real};
    return {};
}

QByteArray SqlDataset::fieldBytes(const Field& field) const
{
    // Null comes out as empty bytes, so a caller that must tell it from an empty value asks
    // fieldIsNull.
    const QVariant v = fieldValue(field);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

void SqlDataset::setFieldValue(const Field& field, const QVariant& value)
{
    if (!editing())
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    // The conversion comes first because it can throw: the buffer and the changed mark then both
    // stay as they were. Setting the value a field already has still marks it changed.
    m_buffer[size_t(field.index())] = valueForField(value, field.dataType(), m_format);
    m_changed[size_t(field.index())] = true;
}

void SqlDataset::setFieldText(const Field& field, const QString& text)
{
    setFieldValue(field, QVariant(text));
}

}  // namespace zentra::db
