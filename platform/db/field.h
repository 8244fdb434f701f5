#pragma once
// One column of an open dataset: its name, type code and size, and the value of the
// current row (or of the row being edited) in the forms callers ask for.

#include "platform/db/driver.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zentra::db {

class Dataset;

class Field {
public:
    Field(Dataset* dataset, int index, ColumnInfo info) : m_dataset(dataset), m_index(index), m_info(std::move(info)) {}

    const QString& fieldName() const { return m_info.name; }
    FieldType dataType() const { return m_info.type; }
    int typeCode() const { return int(m_info.type); }
    int size() const { return m_info.size; }
    int index() const { return m_index; }
    const ColumnInfo& info() const { return m_info; }

    bool isNull() const;
    // Integers as qlonglong, floats as double, dates as QDateTime, texts as QString,
    // blobs as QByteArray, NULL as a null QVariant.
    QVariant value() const;
    // Dates and numbers as the application's format settings write them; NULL as "".
    QString asString() const;
    qint64 asInteger() const;  // raises EDatabaseError for a text that is no number
    double asFloat() const;    // a date gives its day number
    // Builds a local QDateTime, which costs a time-zone lookup: loops over many rows
    // read dates as day numbers (asFloat) or texts (asString).
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    // Only while the dataset edits or inserts a row; the value is converted to the
    // field's type (a text that does not fit raises EDatabaseError).
    void setValue(const QVariant& value);
    void setAsString(const QString& text);
    void setAsInteger(qint64 value) { setValue(QVariant(qlonglong(value))); }
    void setAsFloat(double value) { setValue(QVariant(value)); }
    void setAsDateTime(const QDateTime& value) { setValue(QVariant(value)); }
    void clear() { setValue(QVariant()); }

private:
    friend class Dataset;
    void setType(FieldType type) { m_info.type = type; }

    Dataset* m_dataset;
    int m_index;
    ColumnInfo m_info;
};

}  // namespace zentra::db
