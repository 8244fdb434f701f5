#pragma once
// The Excel built-ins under their script names, on the office layer's workbooks: the
// Excel server's cells (SetExCell1/2, GetExCell1/2, GetExCellFontColor1, the comments),
// its workbooks (OpenExcelDoc, OpenExcelDocPath, SaveAsExcelDoc, CloseExcelDoc,
// ShowExcel, DisconnectExcel), the script Excel object's sheets (InitializeExSheets,
// SaveDataToExcel, CreatePivotTable, PivotFieldProp), datasets and grids written to new
// workbooks (SaveExcelSheetTbl, StringGridToExcelSheet) and the accepted no-ops (Excel,
// SendToExcel).

namespace zentra {

class ScriptEngine;

void RegisterExcelBuiltins(ScriptEngine& engine);

}  // namespace zentra
