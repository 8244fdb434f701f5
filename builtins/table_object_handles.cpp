/*
 * Turns the handle text a script passes into the table or data set behind it. FindTableObject
 * reads the number, tries the kinds of object in a fixed order and fills the pointer of the kind
 * that matches, with a shared pointer in "keep" beside it; Rows and Field then work on that
 * pointer. RequireTableObject and StrictTableObject make a miss a script error, while
 * LendSchemaTable goes the other way and gives a table a handle.
 */
#include "builtins/table_object_handles.h"

#include "platform/db/dataset.h"
#include "script/format_bridge.h"
#include "script/script_error.h"
#include "storage/flat_table.h"
#include "storage/schema_model.h"
#include "storage/schema_table_rows.h"
#include "storage/table_builtins.h"
#include "storage/zquery.h"
#include "storage/ztable.h"

namespace zentra {

db::Dataset* TableObject::Rows() const
{
    // A schema table settles the answer here, even a null one: the offline copy while its data is
    // offline, then the data itself, then the client query.
    if (schemaTable) {
        TSTable& t = *schemaTable;
        if (t.TableData && t.TableData->Offline && t.TableData->OfflineCopy)
            return t.TableData->OfflineCopy.get();
        if (t.TableData)
            return t.TableData;
        return t.ClientQuery;
    }
    if (query)
        return query;
    if (flat)
        return flat;
    if (table)
        return table;
    return other;
}

db::Field& TableObject::Field(const QString& name) const
{
    db::Dataset* rows = Rows();
    if (!rows)
        throw EScriptError(QStringLiteral("%1 has no rows").arg(handle));
    return rows->fieldByName(name);
}

TableObject FindTableObject(const QString& text)
{
    TableObject found;
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    // Text that is no number, and zero, give an empty object without a search.
    if (!ok || id == 0)
        return found;
    // The number is written out again, so " 007 " is looked up as "7".
    found.handle = QString::number(id);
    const QString& h = found.handle;
    if (auto copy = storage_handles::Find<TSessionTable>(h)) {
        // The entry belongs to the session table, so "keep" has to hold that table; the pointer is
        // taken first because the move empties "copy".
        found.schemaTable = &copy->Entry();
        found.keep = std::move(copy);
    } else if (auto lent = storage_handles::Find<TSTable>(h)) {
        found.schemaTable = lent.get();
        found.keep = std::move(lent);
    } else if (auto query = storage_handles::Find<TZQuery>(h)) {
        found.query = query.get();
        found.keep = std::move(query);
    } else if (auto flat = storage_handles::Find<TZFlatTable>(h)) {
        found.flat = flat.get();
        found.keep = std::move(flat);
    } else if (auto table = storage_handles::Find<TZTable>(h)) {
        found.table = table.get();
        found.keep = std::move(table);
    } else if (auto other = storage_handles::Find<db::Dataset>(h)) {
        // The general type is asked last, so a handle that answers to a more specific type is
        // stored as that type.
        found.other = other.get();
        found.keep = std::move(other);
    }
    return found;
}

TableObject RequireTableObject(const QString& text, const QString& builtin)
{
    TableObject found = FindTableObject(text);
    if (!found)
        throw EScriptError(QStringLiteral("%1: %2 is no data set").arg(builtin, text));
    return found;
}

TableObject StrictTableObject(const QString& text, const QString& builtin)
{
    // The text is converted first, so the search and its error message see the plain number.
    return RequireTableObject(QString::number(StrToInt64Strict(text)), builtin);
}

// The empty deleter leaves the table alone when the last reference goes, so a TableObject found by
// this handle does not keep the table alive.
QString LendSchemaTable(TSTable& table)
{
    // Not owned: the lender releases the handle before the table goes.
    return storage_handles::Put(std::shared_ptr<TSTable>(&table, [](TSTable*) {}));
}

}  // namespace zentra
