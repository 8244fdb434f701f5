#pragma once
// How the posting engine reads and writes records. Lookups are single bound SELECTs; a
// derived row that other rules must see written (a ledger row, a company entry, a
// counter) goes through a copy of its table, so that the table's own events run for it.
// Amounts are read into fixed point and written as decimal values rounded to their
// currency.

#include "erp/fixed_point.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace zentra {
class TFieldRef;
class TSTable;
class TSessionTable;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

using Record = QHash<QString, QString>;  // column name (upper case) -> value text

// The first row of a bound statement; empty when there is none.
Record FirstRow(TZThread& session, const QString& sql, const QStringList& values = {});

struct PostingContext;

// The first row of a bound statement that reads `table` alone. Within a saved set the row
// is kept while no statement of the session writes the table, so the lines of one event
// read their type, goods and categories once.
Record KeptRow(PostingContext& context, TZThread& session, const QString& table, const QString& sql,
               const QStringList& values);
// The record of `table` whose key column (named as the table) is `key`, kept as KeptRow
// keeps it; empty when there is none or the key is blank.
Record RowByKey(PostingContext& context, TZThread& session, const QString& table, const QString& key);

// Whether the application's dictionary has the table and, when one is named, its column: an
// older dictionary may lack a table or column a rule reads, and the rule then has nothing to do.
bool SchemaHasColumn(TZThread& session, const QString& table, const QString& column = {});

// A key text that names no record: empty or "0" (blanks around it ignored).
bool IsNoKey(const QString& text);

// A field of a table by name, as rows::FieldByName finds it; found once while the table's
// dataset keeps its fields (the lines of an event name the same columns row after row).
TFieldRef PostingField(TSTable& table, const QString& column);

// A field of a table's current record; empty or 0 when the table lacks it.
QString FieldText(TSTable& table, const QString& column);
Amount FieldAmount(TSTable& table, const QString& column);
QVariant FieldValue(TSTable& table, const QString& column);
bool HasField(TSTable& table, const QString& column);
// Sets the field when the table has it (a column that an older dictionary lacks is left).
void SetFieldText(TSTable& table, const QString& column, const QString& text);
void SetFieldValue(TSTable& table, const QString& column, const QVariant& value);
// The amount rounded half to even to `decimals`, stored as a decimal number.
void SetFieldAmount(TSTable& table, const QString& column, Amount amount, int decimals);

// A working copy of a schema table with its events on, closed (pending changes dropped)
// when it goes.
class TableCopy {
public:
    TableCopy(TZThread& session, const QString& table);
    ~TableCopy();
    TableCopy(const TableCopy&) = delete;
    TableCopy& operator=(const TableCopy&) = delete;

    TSTable& entry();
    bool seekKey(const QString& key);
    void append();
    void edit();
    // Posts; an appended record's key is then read back from the table, never guessed.
    void post();
    void remove();
    // The key of the record last posted.
    QString lastKey();

private:
    std::unique_ptr<TSessionTable> m_copy;
};

// A copy of the table kept open for the rest of a saved set, so that many lines of one
// event do not open their own; outside a set, `local` is opened and given back.
TableCopy& SharedCopy(PostingContext& context, TZThread& session, const QString& table,
                      std::unique_ptr<TableCopy>& local);

}  // namespace zentra::erp
