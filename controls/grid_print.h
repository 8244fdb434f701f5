#pragma once
// Printing a grid: the form's caption as a title on the first page, the header row again
// at the top of every page, odd rows shaded cream, cell texts word-wrapped, and on every
// printed page a footer with the page number (and, when asked, the date and time) and a
// rule line. The pages are laid out in the shared page model and printed on a printer or
// into a PDF file through its printer sink (`printing/printer_sink.h`).
//
// Geometry is in the form's pixels scaled to the printer (sx, sy = printer dots per inch
// / form pixels per inch, whole numbers; halved-and-thirded again for a named grid):
// left margin 50, rows from 100, and a page takes rows down to 950 (portrait) below it.

#include <QDateTime>
#include <QFont>
#include <QString>

#include <functional>

namespace zentra {

class ScriptEngine;
class TDForm;
class TDList;
class TStringGrid;
class TZThread;

// What is printed: a named string grid (plain mode) or a form's list (list mode).
struct PrintGridSource {
    QString title;
    QFont font;
    bool listMode = false;    // cell frames, a larger title, list cell texts
    bool measureRows = true;  // rows as high as their wrapped texts (lists only when WrapText)
    int columnCount = 0;      // with column 0, which is never printed
    int lastRow = 0;          // rows 0 (the header) to lastRow
    int rowHeight = 24;       // the grid's row height in form pixels
    int formPixelsPerInch = 96;
    std::function<int(int column)> columnWidth;
    std::function<QString(int column, int row)> cellText;
};

struct PrintGridOptions {
    int fromPage = 1;
    int toPage = 1000;
    QString pdfFile;            // empty: the default printer
    QString printerName;        // a named printer instead of the default one
    bool printDateTime = true;  // the application setting "Print DateTime" is 1
    QString pageWord = QStringLiteral("Page");
    QDateTime now = QDateTime::currentDateTime();
    // How the date and time are written, in the application's format settings.
    QString dateTimePattern = QStringLiteral("dd/mm/yyyy hh:nn");
    int resolution = 600;  // dots per inch of the PDF output
};

// Prints and returns the number of pages printed. No printer, or a PDF file that cannot
// be written, raises before anything is printed; a PDF is written to a temporary file and
// renamed, so a failure leaves no half-written file.
int PrintGridPages(const PrintGridSource& source, const PrintGridOptions& options);

// The printed text of a list cell from its value and type code (6 number, 9 and 11
// dates): a number through the column's format, or thousands-grouped with the column's
// decimals in the field's width; a date in the short date format; a number that reads
// as zero prints empty; other values as they are.
QString PrintedCellText(const QString& value, int typeCode, const QString& columnFormat, int width, int decimals);

// The source of a named string grid of a form.
PrintGridSource StringGridSource(const TStringGrid& grid, const QString& title, const QFont& font);
// The source of a form's data list: the column titles as the header row, then one row
// per record of the group's rows (a column's expression evaluated for the form, else its
// field), printed as PrintedCellText writes them. The rows move while printing; the
// caller puts them back.
PrintGridSource ListGridSource(TDList& list, TDForm& form, ScriptEngine& engine, TZThread* session);

}  // namespace zentra
