#pragma once
// One column of a flat table, with the accessors of a database dataset's field (same
// names, same conversions), so code that reads or fills a row works on either.

#include "platform/db/driver.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zentra {

class TZFlatTable;
namespace db {
struct Cell;
class RowStore;
}  // namespace db

class TZFlatField {
public:
    TZFlatField(TZFlatTable* table, int index, db::ColumnInfo info)
        : m_table(table), m_index(index), m_info(std::move(info)) {}

    const QString& fieldName() const { return m_info.name; }
    db::FieldType dataType() const { return m_info.type; }
    int typeCode() const { return int(m_info.type); }
    // Texts of string and wide-string fields are cut to this many characters; 0: no limit.
    int size() const { return m_info.size; }
    int index() const { return m_index; }
    const db::ColumnInfo& info() const { return m_info; }

    // The current row's value, or that of the row being edited or appended; a table
    // without a current row reads as NULL.
    bool isNull() const;
    // Integers as qlonglong, floats as double, dates as QDateTime, texts as QString,
    // blobs as QByteArray, NULL as a null QVariant.
    QVariant value() const;
    // Dates and numbers as the table's format settings write them; NULL as "".
    QString asString() const;
    qint64 asInteger() const;  // raises EDatabaseError for a text that is no number
    double asFloat() const;    // a date gives its day number
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    // Only while the table edits or appends a row; the value is converted to the
    // field's type (a text that does not fit raises EDatabaseError).
    void setValue(const QVariant& value);
    void setAsString(const QString& text);
    void setAsInteger(qint64 value) { setValue(QVariant(qlonglong(value))); }
    void setAsFloat(double value) { setValue(QVariant(value)); }
    void setAsDateTime(const QDateTime& value) { setValue(QVariant(value)); }
    void clear() { setValue(QVariant()); }

private:
    const db::Cell& cell() const;
    const db::RowStore& store() const;

    TZFlatTable* m_table;
    int m_index;
    db::ColumnInfo m_info;
};

}  // namespace zentra
