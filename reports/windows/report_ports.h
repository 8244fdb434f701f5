#pragma once
// What the report windows need of the layers above them: the desktop's program for a file
// and the print dialog. The program body fills them once as state of the process context
// (tests answer the dialog there); a member left empty is done without, and without a
// dialog the print commands ask Qt's print dialog where the program has a screen.

#include "reports/windows/report_printing.h"

#include <QString>

#include <functional>

namespace zentra {

struct ReportPorts {
    // Opens the file with the desktop's program for it (the report's rows as a workbook).
    std::function<void(const QString& path)> OpenWithShell;
    // Asks where and which pages to print; empty: Qt's print dialog, or no answer where
    // nobody is at the screen.
    ReportPrintDialog PrintDialog;
};

}  // namespace zentra
