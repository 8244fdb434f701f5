// What the fields of a flat table read: the cells of the current row, or of the row being
// edited or appended (an edit writes into the row itself).

#include "storage/tables/flat_table.h"

#include "platform/base/day_number.h"
#include "platform/db/field_values.h"
#include "platform/format/date_text.h"
#include "platform/format/number_text.h"

namespace zentra {

using db::Cell;
using db::FieldType;

namespace {

const Cell kNullCell{};

}  // namespace

const Cell& TZFlatTable::cellOf(int column) const
{
    const int row = currentRow();
    return row < 0 ? kNullCell : m_store->cell(row, column);
}

bool TZFlatTable::fieldIsNull(const db::Field& field) const
{
    const Cell& c = cellOf(field.index());
    return c.kind == Cell::Null;
}

QVariant TZFlatTable::fieldValue(const db::Field& field) const
{
    const Cell& c = cellOf(field.index());
    switch (c.kind) {
    case Cell::Null: return {};
    case Cell::Integer: return qlonglong(c.integer);
    case Cell::Float: return db::isDateType(field.dataType()) ? QVariant(daynum::toDateTime(c.real)) : QVariant(c.real);
    case Cell::Text: return m_store->text(c);
    case Cell::Blob: {
        const std::string_view b = m_store->bytes(c);
        return QByteArray(b.data(), qsizetype(b.size()));
    }
    }
    return {};
}

QString TZFlatTable::fieldText(const db::Field& field) const
{
    const Cell& c = cellOf(field.index());
    switch (c.kind) {
    case Cell::Null: return {};
    case Cell::Integer: return QString::number(c.integer);
    case Cell::Float:
        return db::isDateType(field.dataType()) ? DateTimeToStr(c.real, m_format) : FloatToStr(c.real, m_format);
    case Cell::Text:
    case Cell::Blob: return m_store->text(c);
    }
    return {};
}

qint64 TZFlatTable::fieldInteger(const db::Field& field) const
{
    const Cell& c = cellOf(field.index());
    switch (c.kind) {
    case Cell::Null: return 0;
    case Cell::Integer: return c.integer;
    case Cell::Float: return db::valueForField(QVariant(c.real), FieldType::Integer, m_format).toLongLong();
    default: return db::valueForField(QVariant(m_store->text(c)), FieldType::Integer, m_format).toLongLong();
    }
}

double TZFlatTable::fieldFloat(const db::Field& field) const
{
    const Cell& c = cellOf(field.index());
    switch (c.kind) {
    case Cell::Null: return 0;
    case Cell::Integer: return double(c.integer);
    case Cell::Float: return c.real;
    default: return db::valueForField(QVariant(m_store->text(c)), FieldType::Float, m_format).toDouble();
    }
}

QByteArray TZFlatTable::fieldBytes(const db::Field& field) const
{
    const Cell& c = cellOf(field.index());
    if (c.kind == Cell::Text || c.kind == Cell::Blob) {
        const std::string_view b = m_store->bytes(c);
        return QByteArray(b.data(), qsizetype(b.size()));
    }
    return fieldText(field).toUtf8();
}

}  // namespace zentra
