#pragma once
// INSERT and UPDATE statements built from typed field values: the statement builder of
// queries (typed values set with SetFieldValue on SQL lines the caller wrote) and of
// script table handles (field values given by name for one schema table).
//
// Values are rendered by their field type: texts between quotes with inner quotes
// doubled, numbers read in the given settings and written with "." (they must be
// numbers), dates as the dialect's literal between quotes, NULL for an empty value.
// Names are bracketed and, for table handles, must be fields of the schema table. The
// dialect rewriting applies to the statement's own text and names, never to the values,
// so a value holding "&", "#", "%%" or a bracket is stored as it is.

#include "platform/format/format_settings.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace zentra {
class TRdb;
}

namespace zentra::sql {

struct TypedValue {
    QString name;
    int type = 0;
    QString value;
};

// Sets a typed value: replaces the one of the same name (exact comparison), or appends.
void SetFieldValue(QList<TypedValue>& values, const QString& name, int type, const QString& value);

// The value text of one typed value: "NULL" for an empty value. A date is read as date
// and time for an insert and as a date only for an update (raising EConvertError for a
// text that does not read so). Raises for a number that is not one and for a type that
// has no value text.
QString RenderValue(const QString& dialect, const TypedValue& value, bool insert, const FormatSettings& settings);

// The same value to bind to a prepared statement instead of writing it into the text:
// null for an empty value, a text, an integer or a float for a number, and the date
// alone for a date (as its literal holds it). Raises where RenderValue raises.
QVariant BoundValue(const TypedValue& value, bool insert, const FormatSettings& settings);

// The statement the SQL lines and the typed values make, already rewritten for the
// dialect. The line starting with "INSERT" or "UPDATE" is the head, one starting with
// "FROM" the source line and one starting with "WHERE" the condition line (the last of
// each wins). Empty when the text starts with neither INSERT nor UPDATE: nothing runs.
QString TypedStatement(const QString& dialect, const QStringList& lines, const QList<TypedValue>& values,
                       const FormatSettings& settings);

// A script table handle's pending write.
struct TBuilderRequest {
    QString table;
    bool insert = false;
    bool update = false;
    QStringList pairNames, pairValues;  // in the order given
    QStringList keyNames, keyValues;    // only the first is used (update)
};

// The builder's statement for `request` on its schema table: INSERT INTO [t] (...)
// SELECT ... (on "ORACLE" SELECT ... FROM DUAL), or UPDATE [t] SET ... WHERE [key] =v.
// Raises for a table or field the schema does not have, an update without a key
// condition, and values that do not render. Empty when neither insert nor update is set.
QString BuilderStatement(const QString& dialect, const TRdb& schema, const TBuilderRequest& request,
                         const FormatSettings& settings);

// A query's statement builder, in one of two modes. Typed values (SetTypedValue) make
// the INSERT or UPDATE of SQL lines the caller wrote (TypedStatement). A script table
// handle's builder is made for one schema table (ForTable): its field values and key
// condition collect until the handle posts, which takes them (TakeRequest) and leaves the
// insert or update mark for the script to clear.
class TStatementBuilder {
public:
    void SetTypedValue(const QString& name, int type, const QString& value)
    {
        SetFieldValue(m_typed, name, type, value);
    }
    void SetTypedValues(const QList<TypedValue>& values) { m_typed = values; }
    void ClearTypedValues() { m_typed.clear(); }
    const QList<TypedValue>& TypedValues() const { return m_typed; }

    // From now on the builder writes rows of `table` (a schema table's name).
    void StartTable(const QString& table)
    {
        m_forTable = true;
        m_request.table = table;
    }
    bool ForTable() const { return m_forTable; }
    const QString& Table() const { return m_request.table; }

    void MarkInsert() { m_request.insert = true; }
    void MarkUpdate() { m_request.update = true; }
    void ClearMarks() { m_request.insert = m_request.update = false; }
    bool Inserting() const { return m_request.insert; }
    bool Updating() const { return m_request.update; }

    void AddValue(const QString& field, const QString& value)
    {
        m_request.pairNames << field;
        m_request.pairValues << value;
    }
    // The update's condition: the key field's value (only the first counts).
    void AddKey(const QString& field, const QString& value)
    {
        m_request.keyNames << field;
        m_request.keyValues << value;
    }
    bool HasKey() const { return !m_request.keyNames.isEmpty(); }
    bool HasPending() const { return !m_request.pairNames.isEmpty() || HasKey(); }

    // The pending write; the values and the key are taken, the table and marks stay.
    TBuilderRequest TakeRequest();

private:
    QList<TypedValue> m_typed;
    bool m_forTable = false;
    TBuilderRequest m_request;
};

// The statements of the script built-ins UpdateTable and InsertInto on a schema table.
// Pairs are read in order up to the first empty field name (at most 21); each field must
// be one of the table's and its value is typed by it. The key value of UpdateTable is a
// number for a numeric key and a quoted text otherwise. Without pairs UpdateTable keeps
// its two lines as they are (the database then rejects them). Raise for a table or
// field the schema lacks and for values that do not render.
QString UpdateTableStatement(const QString& dialect, const TRdb& schema, const QString& table, const QString& keyValue,
                             const QStringList& pairs, const FormatSettings& settings);
QString InsertIntoStatement(const QString& dialect, const TRdb& schema, const QString& table, const QStringList& pairs,
                            const FormatSettings& settings);
// The query that reads the highest key of a schema table after an insert.
QString SelectLastIdStatement(const TRdb& schema, const QString& table);

}  // namespace zentra::sql
