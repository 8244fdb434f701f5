/*
 * Writes chosen dataset columns to a new workbook and opens it for the user. Both public routines
 * lead to show(), differing only in the chart flag; it builds the workbook in memory, finds a free
 * name, writes the file and only then opens it.
 */
#include "builtins/office/dataset_to_excel.h"

#include "builtins/appl_script_host.h"
#include "builtins/office/office_servers.h"
#include "builtins/system/os_builtins.h"
#include "office/dataset_export.h"
#include "office/xlsx_writer.h"
#include "script/engine.h"
#include "script/script_error.h"

namespace zentra {

namespace {

QString show(ScriptEngine& engine, TZThread* session, db::Dataset& data, int n, const QStringList& captions,
             const std::vector<int>& fieldIndexes, bool chart)
{
    // Leaves before the dataset is read, so a run without a user does not move its position.
    if (!engine.host().IsGuiMode())
        return {};
    // The count is cut to the shortest input and never below 0: n = 5 with 3 captions and 4
    // indexes gives 3. Without this, begin() + count could pass the end of fieldIndexes.
    const int count = std::max(0, std::min({n, int(captions.size()), int(fieldIndexes.size())}));
    const office::Workbook book = office::ExportDatasetColumns(
        data, captions.mid(0, count), std::vector<int>(fieldIndexes.begin(), fieldIndexes.begin() + count), chart);
    const QString path = FindFreeNumberedFileName(ShowPath(engine, session, QStringLiteral("Δεδομένα")), QString(),
                                                  QStringLiteral(".xlsx"));
    if (path.isEmpty())
        throw EScriptError(QStringLiteral("The TEMP folder holds a thousand exported workbooks: remove some"));
    office::WriteXlsx(book, path);
    OpenShown(engine, path);
    return path;
}

}  // namespace

QString ExportDataSetToExcel(ScriptEngine& engine, TZThread* session, db::Dataset& data, int n,
                             const QStringList& captions, const std::vector<int>& fieldIndexes)
{
    return show(engine, session, data, n, captions, fieldIndexes, false);
}

QString ExportDataSetToExcelChart(ScriptEngine& engine, TZThread* session, db::Dataset& data, int n,
                                  const QStringList& captions, const std::vector<int>& fieldIndexes)
{
    return show(engine, session, data, n, captions, fieldIndexes, true);
}

}  // namespace zentra
