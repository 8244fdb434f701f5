#pragma once
// The dataset utilities the data layer shares: opening a dataset only when needed, and
// emptying, saving and loading a flat table while keeping the user's place in it.

#include "storage/tables/flat_table.h"

namespace zentra {

// Called after a flat table's field and index definitions are set and before it is
// opened. It does nothing: the table needs no preparation; callers keep the call so the
// moment stays marked.
inline void PrepareFlatTable(TZFlatTable&) {}

// Opens or closes any dataset (a flat table, a database dataset, a table or query
// wrapping one) only when its state differs from the wanted one.
template <class DataSet>
void SetDataSetActive(DataSet& dataSet, bool active)
{
    if (dataSet.isActive() == active)
        return;
    if (active)
        dataSet.open();
    else
        dataSet.close();
}

template <class DataSet>
bool IsDataSetActive(const DataSet& dataSet)
{
    return dataSet.isActive();
}

// Goes to the first row and deletes every row (the table must be open).
void EmptyFlatTable(TZFlatTable& table);

// Closes the table, saves it to the file, opens it again and goes back to the row
// number it had.
void SaveFlatTable(TZFlatTable& table, const QString& fileName);

// Loads the file into the table; an open table is closed first, then opened again at the
// row number it had (or the last row, when the file holds fewer).
void LoadFlatTable(TZFlatTable& table, const QString& fileName);

}  // namespace zentra
