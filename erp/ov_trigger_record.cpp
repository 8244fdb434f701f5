#include "erp/ov_trigger_record.h"

#include "erp/posting_tables.h"
#include "platform/db/dataset.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/ztable.h"

namespace zentra::erp {

QString TriggerKey(TSTable& table)
{
    // Once a record is deleted the table stands on another one: the key the save left is the
    // deleted record's.
    if (table.TableData && table.TableData->OperationMarker == u"delete" && !IsNoKey(table.TableData->LastKeyText))
        return table.TableData->LastKeyText.trimmed();
    if (table.keyField) {
        const QString own = FieldText(table, table.keyField->name).trimmed();
        if (!IsNoKey(own))
            return own;
    }
    return table.TableData ? table.TableData->LastKeyText.trimmed() : QString();
}

QString TriggerMarker(TSTable& table)
{
    return table.TableData ? table.TableData->OperationMarker : QString();
}

bool IsNewRecord(TSTable& table)
{
    return table.TableData && table.TableData->state() == db::Dataset::State::Insert;
}

}  // namespace zentra::erp
