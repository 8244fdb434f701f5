#pragma once
// A run-time form written as an HTML page and opened with the user's browser (the script
// built-in "Print" on forms that are not reports). Each data group's panel writes its
// elements absolutely positioned, one line per element, sorted by Top then Left: a field's
// editor as an INPUT (a check-box field shows "X" when its value is "1"), its prompt as a
// LABEL FOR the field, a panel's own labels, shapes as inline pictures of themselves, and
// nested panels at their offsets. Values, hints and captions are HTML-escaped, so a value
// cannot put markup into the page.

#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

class FormRuntime;
class TDForm;
class TDPanel;
class TFont;

// ";font-Size:<size + 4>;color:#0;font-weight:bold;font-family:<name>" ("normal;" when not bold).
QString HtmlFontStyle(const TFont* font);

// Appends the panel's elements to `lines`, shifted by x and y + extra; `extra` grows by
// the extra height of nested panels below. `fieldNumber` numbers the fields of the page.
void ExportPanelHtml(const TDPanel& panel, QStringList& lines, int x, int y, int& extra, int& fieldNumber);

// The whole page: "<HTML><BODY>", each data group's panel, "</BODY></HTML>".
QStringList FormHtmlPage(const TDForm& form);

// Writes the page as "htmlprint.html" in `folder` (through a temporary file) and answers
// its path. Raises when the file cannot be written.
QString WriteFormHtmlPrint(const TDForm& form, const QString& folder);

// Registers the built-in "Print": the calling (else the top) form is written into its
// application's My Edits folder and handed to `open`. Report forms are left to the
// reports' printing.
void RegisterFormPrintBuiltin(FormRuntime& runtime, std::function<void(const QString& path)> open);

}  // namespace zentra
