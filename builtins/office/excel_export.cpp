/*
 * Finds the dataset or string grid behind a script handle, giving null when there is none. Handles
 * are looked up by type, first queries, then flat tables, then table copies. The pointers returned
 * carry no ownership, so callers must not delete them.
 */
#include "builtins/office/excel_export.h"

#include "office/dataset_export.h"
#include "script/engine.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/ztable.h"

namespace zentra {

db::Dataset* DatasetOfHandle(const QString& handle)
{
    if (const auto query = storage_handles::Find<TZQuery>(handle))
        return query.get();
    if (const auto flat = storage_handles::Find<TZFlatTable>(handle))
        return flat.get();
    if (const auto copy = storage_handles::Find<TSessionTable>(handle))
        return copy->Table();
    return nullptr;
}

const office::TextGrid* StringGridOfHandle(ScriptEngine& engine, const QString& handle)
{
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    // The class name must match before the cast, since a void pointer carries no type to check.
    if (!engine.objects().Lookup(handle, object, cls, QStringLiteral("TStringGrid")))
        return nullptr;
    return static_cast<const office::TextGrid*>(object);
}

}  // namespace zentra
