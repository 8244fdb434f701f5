#pragma once
// A run-time form written as an HTML page and opened with the user's browser (the script
// built-in "Print" on forms that are not reports). Each data group's panel writes its
// elements absolutely positioned, one line per element, sorted by Top then Left: a field's
// editor as an INPUT (a check-box field shows "X" when its value is "1"), its prompt as a
// LABEL FOR the field, a panel's own labels, shapes as inline pictures of themselves, and
// nested panels at their offsets. Values, hints and captions are HTML-escaped, so a value
// cannot put markup into the page.
//
// The form is first laid out as one page of the shared page model (fields, labels,
// pictures, a general form's tables), which the HTML writer then turns into lines.

#include "printing/print_page.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

class FormRuntime;
class TDForm;
class TDPanel;
class TFont;

// ";font-Size:<points + 4>;color:#0;font-weight:bold;font-family:<name>" ("normal;" when
// not bold); no font is 8 points of no family.
QString HtmlFontStyle(const QFont& font);
QString HtmlFontStyle(const TFont* font);

// Adds the panel's elements to the page, shifted by x and y + extra; `extra` grows by the
// extra height of nested panels below. `fieldNumber` numbers the fields of the page.
void AddPanelItems(const TDPanel& panel, printing::Page& page, int x, int y, int& extra, int& fieldNumber);

// The form as one page: each data group's panel, or a general form's string grids.
printing::Page FormPrintPage(const TDForm& form);

// The page as HTML: "<HTML><BODY>", a line per item, "</BODY></HTML>".
QStringList HtmlPageLines(const printing::Page& page);

// The HTML of the form's page.
QStringList FormHtmlPage(const TDForm& form);

// Writes the page as "htmlprint.html" in `folder` (through a temporary file) and answers
// its path. Raises when the file cannot be written.
QString WriteFormHtmlPrint(const TDForm& form, const QString& folder);

// Registers the built-in "Print": the calling (else the top) form is written into its
// application's My Edits folder and handed to `open`. Report forms are left to the
// reports' printing.
void RegisterFormPrintBuiltin(FormRuntime& runtime, std::function<void(const QString& path)> open);

}  // namespace zentra
