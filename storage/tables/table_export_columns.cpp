/*
 * Finds the schema table a name refers to, turns its fields into flat-file columns and carries
 * database values into them. AddExportColumns walks the schema table and hands each field it keeps
 * to AddExportColumn, which picks the column's type and size. CopyFieldValue fills one column of a
 * row, choosing bytes or text by the target's type.
 */
#include "storage/tables/table_export_columns.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/db/field.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_dialect.h"
#include "storage/tables/flat_table.h"

namespace zentra {

const TSTable* SchemaTableOf(const QString& table, const TZThread* context)
{
    if (table.isEmpty() || !context || !context->Application || !context->Application->Schema)
        return nullptr;
    return context->Application->Schema->FindTable(table);
}

bool BuildsStatementsFor(const TZThread* context)
{
    return context
           && (context->SqlFlavour == dialect::MsAccess || context->SqlFlavour == dialect::MsSqlServer
               || context->SqlFlavour == dialect::Oracle);
}

void AddExportColumn(TZFlatTable& file, const TSField& field)
{
    if (ftype::IsText(field.dtype))
        file.addFieldDef(field.name, db::FieldType(field.dtype), field.width);
    else if (field.dtype == ftype::AutoInc)
        file.addFieldDef(field.name, db::FieldType::Float);
    else
        file.addFieldDef(field.name, db::FieldType(field.dtype));
}

void AddExportColumns(TZFlatTable& file, const TSTable& table, bool skipAux)
{
    for (int i = 0; i < table.fldcount; ++i) {
        const TSField* field = table.FieldAt(i);
        if (!field || (skipAux && field->name.startsWith(QLatin1String("AUX_"))))
            continue;
        AddExportColumn(file, *field);
    }
}

void CopyFieldValue(db::Field& source, db::Field& target)
{
    // A null source leaves the target untouched, so null carries over only if the target is still
    // null, as in a freshly appended row.
    if (source.isNull())
        return;
    if (target.dataType() == db::FieldType::Blob)
        target.setValue(source.asBytes());
    else
        target.setAsString(source.asString());
}

}  // namespace zentra
