#pragma once
// The table-object commands on handles: rows (TAppend, TEdit, TPost, TDelete,
// TAddLine_sl, TSetFld, TSetFldTbl, TSetMemoFld), moving (TFirst, TLast, TNext, TPrior,
// TGotoCurRow, TIndexName), schema-table hooks (TSetDataEvents), in-memory tables
// (TAddFld, TAddIndex, TCreateClientEnd, TSetName, TEmptyData, TFreeClientDataSet),
// queries (SetFetchRowCount, TSQLType, SetDBConnection), freeing (TFreeConnection,
// CloseApplTable, CloseApplTables, FreeLst, FreeObject), TSelClear through the forms,
// LoadTableSchema. (`fixabc` belongs to the ERP's unit migration.)

namespace zentra {

class ScriptEngine;

void RegisterTableObjectCommands(ScriptEngine& engine);

}  // namespace zentra
