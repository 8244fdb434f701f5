#pragma once
// The browser page of the main window: a run-time form ("BrowseForm", 544 x 375) docked as
// a page of the main pager, holding one browser frame that fills it. The built-in
// "Browse" and the application's help and document viewers open it.

#include <QString>
#include <QStringList>

namespace zentra {

class FormRuntime;
class TDForm;

// Opens the page on the address; its caption is the address, or `caption` when one is
// given. `folders` are where local pages may come from. Mode 1 asks for the browser's
// print preview, which this page does not have: it is shown as with mode 0 and the trace
// says so. Raises Exception naming the address when the page refuses it; no page stays
// open then.
TDForm* OpenBrowsePage(FormRuntime& runtime, const QString& address, int mode, const QString& caption,
                       const QStringList& folders);

}  // namespace zentra
