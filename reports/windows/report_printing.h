#pragma once
// A report's pages sent out: to a printer or a PDF file through the print dialog or a file
// the user names, and its text output to the draft printer's file. The dialog is a port
// (ReportPorts::PrintDialog, reports/windows/report_ports.h) so that tests answer it; a run
// without anyone at the screen prints nothing.

#include <QString>

#include <functional>
#include <optional>

namespace zentra::reports {
class ReportDocument;
}

namespace zentra {

// What the print dialog answered: a printer (empty: the default) or a PDF file, and the
// pages from 0 (last -1: to the end of the data).
struct ReportPrintChoice {
    QString printerName;
    QString pdfFile;
    int first = 0;
    int last = -1;
};

// Asks where and which pages to print; none when cancelled. `printerName` is the printer
// preselected (empty: the default one).
using ReportPrintDialog = std::function<std::optional<ReportPrintChoice>(const QString& printerName)>;
// Asks the process's print dialog (ReportPorts), or without one Qt's print dialog where
// the program has a screen, else gives no answer.
std::optional<ReportPrintChoice> AskReportPrintPages(const QString& printerName);

// Prints the chosen pages; returns the number of pages printed. Raises
// zentra::Exception when the printer or the file cannot take them.
int PrintReportPages(reports::ReportDocument& document, const ReportPrintChoice& choice, const QString& title);

// Writes the text output of pages first..last into a file, anew; the number of pages
// written. The names of devices ("PRN", "LPT1") are refused with a message saying so:
// this system writes draft output to files.
int WriteReportText(reports::ReportDocument& document, const QString& path, int first, int last);

}  // namespace zentra
