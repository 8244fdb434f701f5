#pragma once
// What every record trigger of the platform tables reads of the table that raised its
// event: the record's key, the table's last operation and whether the record is new.

#include <QString>

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// The record's key: its key field when the record holds one, else the key text the save
// left on the table (always that one for a deleted record).
QString TriggerKey(TSTable& table);
// "append", "edit", "delete" or empty: the table's last operation.
QString TriggerMarker(TSTable& table);
// Whether the record is being inserted (its key is the database's to give).
bool IsNewRecord(TSTable& table);

}  // namespace zentra::erp
