#pragma once
// The chosen columns of a dataset handed to the user's spreadsheet program: a new workbook
// of one sheet "Δεδομένα" (row 1 the captions, then each record from the first, column c
// showing the text of field fieldIndexes[c-1]), with a column chart sheet "Γράφημα"
// before it for the chart's routine. The workbook is written under the resources' TEMP
// folder by a name no earlier export holds (one may still be open) and opened with the
// associated program, in an interactive run only; the dataset is left at its end.

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

namespace db {
class Dataset;
}
class ScriptEngine;
class TZThread;

// The first `n` captions and field indexes; the file written, empty when nothing was
// shown (no interactive run).
QString ExportDataSetToExcel(ScriptEngine& engine, TZThread* session, db::Dataset& data, int n,
                             const QStringList& captions, const std::vector<int>& fieldIndexes);
// The same, with the chart over the block from A1 to the last row and column.
QString ExportDataSetToExcelChart(ScriptEngine& engine, TZThread* session, db::Dataset& data, int n,
                                  const QStringList& captions, const std::vector<int>& fieldIndexes);

}  // namespace zentra
