#include "storage/tables/flat_table_utils.h"

namespace zentra {

void EmptyFlatTable(TZFlatTable& table)
{
    table.first();
    table.emptyTable();  // the same end as deleting row after row, in one step
}

void SaveFlatTable(TZFlatTable& table, const QString& fileName)
{
    const int recNo = table.recNo();
    table.close();
    table.saveToFile(fileName);
    table.open();
    table.setRecNo(recNo);
}

void LoadFlatTable(TZFlatTable& table, const QString& fileName)
{
    const bool wasOpen = table.isActive();
    const int recNo = table.recNo();
    if (wasOpen)
        table.close();
    table.loadFromFile(fileName);
    if (wasOpen) {
        table.open();
        table.setRecNo(recNo);
    }
}

}  // namespace zentra
