/*
 * Saves a dataset's rows by copying them into a flat table shaped like it and letting that table
 * write the file; opening loads such a file into a flat table and returns a handle for it. Queries
 * and tables pass their inner dataset to the common copy, but a query that wraps a flat table has
 * that one written directly. File names are resolved before use, and TSaveToFile finds the object
 * behind a handle by trying one type after another.
 */
#include "storage/query/persisted_datasets.h"

#include "platform/base/path_resolver.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "storage/query/zquery.h"
#include "storage/sql/conn_tables.h"
#include "storage/storage_ports.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_field.h"
#include "storage/tables/flat_table_utils.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/ztable.h"

namespace zentra {

namespace {

// One definition per source field, in the source's order: CopyRow pairs the two sides by index
// alone.
void AddFieldLike(TZFlatTable& table, const db::Field& field)
{
    const db::FieldType type = field.dataType();
    switch (type) {
    case db::FieldType::String:
    case db::FieldType::WideString: table.addFieldDef(field.fieldName(), type, field.size()); break;
    case db::FieldType::AutoInc: table.addFieldDef(field.fieldName(), db::FieldType::Integer); break;
    case db::FieldType::Unknown:  // a column without a declared type keeps its text
        table.addFieldDef(field.fieldName(), db::FieldType::WideString);
        break;
    default: table.addFieldDef(field.fieldName(), type);
    }
}

// By value, never through text: the file keeps what the database gave.
void CopyRow(TZFlatTable& target, db::Dataset& source)
{
    for (int i = 0; i < target.fieldCount(); ++i) {
        const db::Field& from = source.field(i);
        // A null is not copied, so the field stays as append() left it.
        if (!from.isNull())
            target.field(i).setValue(from.value());
    }
}

}  // namespace

void SaveToFile(db::Dataset& data, const QString& fileName)
{
    TZFlatTable table;
    for (int i = 0; i < data.fieldCount(); ++i)
        AddFieldLike(table, data.field(i));
    PrepareFlatTable(table);
    table.open();
    // Starts at the first row wherever the cursor stood. The source must be open already, since
    // nothing here opens it.
    for (data.first(); !data.eof(); data.next()) {
        table.append();
        CopyRow(table, data);
        table.post();
    }
    table.close();
    table.saveToFile(fileName);
}

void SaveToFile(TZQuery& query, const QString& fileName)
{
    // Data() is the query's own SQL result, which a wrapped flat table does not fill, so the
    // wrapped table is saved itself.
    if (query.WrapsFlat())
        query.Flat()->saveToFile(fileName);
    else
        SaveToFile(query.Data(), fileName);
}

void SaveToFile(TZTable& table, const QString& fileName)
{
    SaveToFile(table.Data(), fileName);
}

// The file names of these commands are a script's, written as the application stores paths
// (its folders with "\\"): resolved here, as every file the application opens.
void TSaveToFile(const QString& handle, const QString& storedName, TZThread*)
{
    const QString fileName = ResolvePath(storedName);
    if (const auto query = storage_handles::Find<TZQuery>(handle))
        SaveToFile(*query, fileName);
    else if (const auto table = storage_handles::Find<TZTable>(handle))
        SaveToFile(*table, fileName);
    else if (const auto data = storage_handles::Find<db::Dataset>(handle))
        SaveToFile(*data, fileName);
    else if (const auto flat = storage_handles::Find<TZFlatTable>(handle))
        flat->saveToFile(fileName);
}

QString OpenClientTable(const QString& storedName, TZThread*)
{
    const QString fileName = ResolvePath(storedName);
    try {
        auto table = std::make_shared<TZFlatTable>();
        table->loadFromFile(fileName);
        table->open();
        return storage_handles::Put(std::move(table));
    } catch (const std::exception& error) {
        ReportStorageError(error);
        return {};
    }
}

void CloseClientTable(const QString& handle, TZThread*)
{
    const auto table = storage_handles::Find<TZFlatTable>(handle);
    if (!table)
        return;
    // The handle goes first, so a look-up no longer finds a table that is being closed; close()
    // works through the pointer found above.
    storage_handles::Release(handle);
    table->close();
}

}  // namespace zentra
