#pragma once
// The report layer's part of the running program: the form runtime opens report forms
// through it (a ptReport form shows its report, a ptPrint form prints it and closes) and
// learns a report form's parameters from it (for its "RF=1" dialogs), and
// the script commands that print, preview and page reports act on the report of the
// window form:
//
// - "Print" (printer): the print dialog, then the pages chosen to that printer or a PDF;
//   on a form that is not a report, the form's own print as before;
// - "PrintAscii": text output of pages 0 to 1000 to the "Draft Printer" file;
// - "PreviewAscii": the same into "temp.txt" of the resource folder, then the text print
//   preview, modal; a failure closes it quietly;
// - "BrowseFirst", "BrowseNext", "BrowsePrior", "BrowseLast": pages in page view, records
//   in list view; "ChangeView": the other view; on other forms what they did before;
// - "RepLinkField" (field, variable[, caption]): a parameter of the report form, which a
//   parameter dialog opened from it ("RF=1") asks for and hands to that variable;
// - "CreateRepSheet": the report's rows as a workbook the spreadsheet program opens;
// - "GetOmadLine" (level): the records of the current group of that level so far, from 1.
//
// Each replaces the name's earlier handler and hands a form that is not a report to it.

namespace zentra {

class FormRuntime;

void RegisterReportWindows(FormRuntime& runtime);

}  // namespace zentra
