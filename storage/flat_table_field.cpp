/*
 * Reads and writes one column of a flat table's current row. The value readers start from cell(),
 * directly or through value(), and branch on the kind of the stored cell; the column's declared
 * type matters only for float cells, where it tells a date from a number. Text and blob contents
 * are fetched from the row store through the cell. The setters hand the value to the table, which
 * owns the rows.
 */
#include "storage/flat_table_field.h"

#include "platform/base/day_number.h"
#include "platform/db/field_values.h"
#include "platform/format/date_text.h"
#include "platform/format/number_text.h"
#include "storage/flat_table.h"

namespace zentra {

using db::Cell;
using db::FieldType;

namespace {

// cell() returns a reference, so the case without a current row needs an object that outlives the
// call. The readers rely on a default-made cell being of kind Null.
const Cell kNullCell{};

}  // namespace

// Every read goes to the row itself: an edit writes into it, so the row being edited or
// appended reads like any other.
const Cell& TZFlatField::cell() const
{
    const int row = m_table->currentRow();
    // A negative row number means there is no current row; the store is not asked then.
    return row < 0 ? kNullCell : m_table->store().cell(row, m_index);
}

const db::RowStore& TZFlatField::store() const
{
    return m_table->store();
}

bool TZFlatField::isNull() const
{
    const Cell& c = cell();
    return c.kind == Cell::Null;
}

QVariant TZFlatField::value() const
{
    const Cell& c = cell();
    switch (c.kind) {
    case Cell::Null:
        return {};
    case Cell::Integer:
        return qlonglong(c.integer);
    case Cell::Float:
        // A date is stored as a day number in a float cell, so only the column's type tells 2.5 as
        // a quantity from 2.5 as a day and a half-day time.
        return db::isDateType(m_info.type) ? QVariant(daynum::toDateTime(c.real)) : QVariant(c.real);
    case Cell::Text:
        return store().text(c);
    case Cell::Blob: {
        const std::string_view b = store().bytes(c);
        // The byte array takes its own copy, so the result stays valid when the store changes
        // later.
        return QByteArray(b.data(), qsizetype(b.size()));
    }
    }
    return {};
}

QString TZFlatField::asString() const
{
    const Cell& c = cell();
    switch (c.kind) {
    case Cell::Null:
        return {};
    case Cell::Integer:
        return QString::number(c.integer);
    case Cell::Float:
        return db::isDateType(m_info.type) ? DateTimeToStr(c.real, m_table->m_format) : FloatToStr(c.real, m_table->m_format);
    case Cell::Text:
    case Cell::Blob:
        return store().text(c);
    }
    return {};
}

qint64 TZFlatField::asInteger() const
{
    const Cell& c = cell();
    switch (c.kind) {
    case Cell::Null:
        return 0;
    case Cell::Integer:
        return c.integer;
    case Cell::Float:
        // The fraction is left to the shared field conversion instead of a plain cast, under the
        // table's format settings.
        return db::valueForField(QVariant(c.real), FieldType::Integer, m_table->m_format).toLongLong();
    default:
        return db::valueForField(QVariant(store().text(c)), FieldType::Integer, m_table->m_format).toLongLong();
    }
}

double TZFlatField::asFloat() const
{
    const Cell& c = cell();
    switch (c.kind) {
    case Cell::Null:
        return 0;
    case Cell::Integer:
        return double(c.integer);
    case Cell::Float:
        return c.real;
    default:
        return db::valueForField(QVariant(store().text(c)), FieldType::Float, m_table->m_format).toDouble();
    }
}

QDateTime TZFlatField::asDateTime() const
{
    const QVariant v = value();
    // NULL gives an invalid QDateTime, not day zero. A date column's value already arrives here as
    // a QDateTime, other kinds as their own type for the conversion to handle.
    if (v.isNull())
        return {};
    return db::valueForField(v, FieldType::DateTime, m_table->m_format).toDateTime();
}

QByteArray TZFlatField::asBytes() const
{
    const Cell& c = cell();
    // Text and blob cells give their stored bytes unchanged. Other kinds give the UTF-8 form of
    // their text: the integer 12 becomes the two bytes of "12", and NULL an empty array.
    if (c.kind == Cell::Text || c.kind == Cell::Blob) {
        const std::string_view b = store().bytes(c);
        return QByteArray(b.data(), qsizetype(b.size()));
    }
    return asString().toUtf8();
}

void TZFlatField::setValue(const QVariant& value)
{
    m_table->setFieldValue(m_index, value);
}

void TZFlatField::setAsString(const QString& text)
{
    m_table->setFieldText(m_index, text);
}

}  // namespace zentra
