#pragma once
// One column of an open dataset, the same type whatever stores the rows: its name, type
// code and size, and the value of the current row (or of the row being edited) in the
// forms callers ask for. The storage that holds the rows does the reading and writing
// (FieldStore), so each keeps its own cells and conversions.

#include "platform/db/driver.h"
#include "platform/format/format_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zentra::db {

class Field;

// A number of the current row as its storage holds it, for readers of many rows that take
// numbers without a variant: the value() that is a qlonglong (Integer) or a double (Float).
// Unknown where the storage does not have it at hand (a null, a text, a date, a row being
// edited, a storage that does not tell): the caller reads value().
struct StoredNumber {
    enum Kind { Unknown, Integer, Float };
    Kind kind = Unknown;
    qint64 integer = 0;
    double real = 0;
};

// What a storage of rows gives the fields it makes: the value of a column in the current
// row (or the row being edited or inserted) in each form a field reads, and the writes.
// Only the storages implement it (the database dataset and the in-memory table); datasets
// that hold another one hand out that one's fields.
class FieldStore {
public:
    // How dates and numbers read and write as text.
    virtual const FormatSettings& formatSettings() const = 0;

protected:
    friend class Field;
    virtual ~FieldStore() = default;
    // The field tells its column (index()) and type, so a read needs no lookup.
    virtual bool fieldIsNull(const Field& field) const = 0;
    virtual QVariant fieldValue(const Field& field) const = 0;
    virtual QString fieldText(const Field& field) const = 0;
    virtual qint64 fieldInteger(const Field& field) const = 0;
    virtual double fieldFloat(const Field& field) const = 0;
    virtual StoredNumber fieldStoredNumber(const Field&) const { return {}; }
    virtual QByteArray fieldBytes(const Field& field) const = 0;
    virtual void setFieldValue(const Field& field, const QVariant& value) = 0;
    virtual void setFieldText(const Field& field, const QString& text) = 0;
};

class Field {
public:
    Field(FieldStore* store, int index, ColumnInfo info) : m_store(store), m_index(index), m_info(std::move(info)) {}

    const QString& fieldName() const { return m_info.name; }
    FieldType dataType() const { return m_info.type; }
    int typeCode() const { return int(m_info.type); }
    // Texts of string fields of an in-memory table are cut to this many characters; 0:
    // no limit.
    int size() const { return m_info.size; }
    int index() const { return m_index; }
    const ColumnInfo& info() const { return m_info; }

    // A dataset without a current row reads as NULL.
    bool isNull() const { return m_store->fieldIsNull(*this); }
    // Integers as qlonglong, floats as double, dates as QDateTime, texts as QString,
    // blobs as QByteArray, NULL as a null QVariant.
    QVariant value() const { return m_store->fieldValue(*this); }
    // Dates and numbers as the dataset's format settings write them; NULL as "".
    QString asString() const { return m_store->fieldText(*this); }
    // Raises EDatabaseError for a text that is no number.
    qint64 asInteger() const { return m_store->fieldInteger(*this); }
    double asFloat() const { return m_store->fieldFloat(*this); }  // a date gives its day number
    StoredNumber storedNumber() const { return m_store->fieldStoredNumber(*this); }
    // Builds a local QDateTime, which costs a time-zone lookup: loops over many rows
    // read dates as day numbers (asFloat) or texts (asString).
    QDateTime asDateTime() const;
    QByteArray asBytes() const { return m_store->fieldBytes(*this); }

    // Only while the dataset edits or inserts a row; the value is converted to the
    // field's type (a text that does not fit raises EDatabaseError).
    void setValue(const QVariant& value) { m_store->setFieldValue(*this, value); }
    void setAsString(const QString& text) { m_store->setFieldText(*this, text); }
    void setAsInteger(qint64 value) { setValue(QVariant(qlonglong(value))); }
    void setAsFloat(double value) { setValue(QVariant(value)); }
    void setAsDateTime(const QDateTime& value) { setValue(QVariant(value)); }
    void clear() { setValue(QVariant()); }

private:
    FieldStore* m_store;
    int m_index;
    ColumnInfo m_info;
};

}  // namespace zentra::db
