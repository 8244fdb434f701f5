#pragma once
// The built-in functions on data sets held by handle: OpenApplTable and TableByName (a
// schema table as a statement-building query), walking and reading a data set (TEOF,
// TBOF, TRecordCount, TFieldCount, TRecNo, QueryRecNo, TGetFldName, TGetFld, TGetFldTbl,
// TGetFldNum, TGetMemoFld, FByName, get_datafield), seeks and hook texts of schema tables
// (SeekUIndex, TSeek, TGetBookmark, TGetCurRow, TOnUpdateUniqueValue, TOnUpdateTask),
// in-memory tables (TCreateClientStart, LoadDatFile, TLocate), connections
// (TGetConnection, GetDBConnTableNames), server actions (ExecuteServerFun), text lists (GetLst, GetLstItem, GetLstCount) and
// the forms' data groups (DSum, TByName, get_form_sql, CursorTableName, CursorRecordID,
// AdjustPanelRow, GetDataCName, GetDataValue), data entry (VSum,
// GetEventAutoNum, CurrentPnlRow) and the user's keys (GetXRHSH_ID, GetVADOD_ID).

namespace zentra {

class ScriptEngine;

void RegisterTableObjectFunctions(ScriptEngine& engine);

}  // namespace zentra
