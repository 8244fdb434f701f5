#pragma once
// A browse list handed to a spreadsheet: the form's caption, the list's column titles,
// widths and alignments, and every row of the group's rows, read through the rows'
// cursor from the first to the last. The record counter shows how far the export is.

#include "office/dataset_export.h"

#include <QString>

namespace zentra {

class TDList;

// The list's columns as the export writes them (captions untranslated, the group's
// translation attached).
office::BrowseListExport BrowseListOf(TDList& list, const QString& option);

// Writes the list as the `.xlsx` file `path`, row by row as the rows are read. Only a
// browse group exports; other groups (and a list without open rows) write nothing and
// give false. `option` "1" drops the first column. The rows stand on their current
// record again afterwards.
bool ExportListToFile(TDList& list, const QString& option, const QString& path);

}  // namespace zentra
