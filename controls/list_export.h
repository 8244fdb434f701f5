#pragma once
// A browse list handed to a spreadsheet: the form's caption, the list's column titles,
// widths and alignments, and every row of the group's rows, read through the rows'
// cursor from the first to the last. The record counter shows how far the export is.

#include "office/dataset_export.h"
#include "office/workbook.h"

#include <QString>

#include <optional>

namespace zentra {

class TDList;

// The list's columns as the export writes them (captions untranslated, the group's
// translation attached).
office::BrowseListExport BrowseListOf(TDList& list, const QString& option);

// Only a browse group exports; other groups (and a list without open rows) give none.
// `option` "1" drops the first column. The rows stand on their current record again
// afterwards.
std::optional<office::Workbook> ExportListToWorkbook(TDList& list, const QString& option);

}  // namespace zentra
