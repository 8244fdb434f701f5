/*
 * Sets up a printer from the user's choice and hands it to PaintCubeGrid, which receives the ready
 * device.
 */
#include "reports/cube/cube_print.h"

#include "platform/base/exception.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>

namespace zentra::cube {

void PrintCubeGrid(const CubeGrid& grid, const ReportPrintChoice& choice, const QString& title, GridPrintMode mode)
{
    QPrinter printer(QPrinter::ScreenResolution);
    // A PDF file takes precedence over a printer name. With neither given, QPrinter stays on the
    // system's default printer.
    if (!choice.pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(choice.pdfFile);
    } else if (!choice.printerName.isEmpty()) {
        printer.setPrinterName(choice.printerName);
    }
    if (!printer.isValid())
        throw Exception(QStringLiteral("The printer \"%1\" cannot be used").arg(choice.printerName));
    printer.setDocName(title);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(20, 5, 5, 5), QPageLayout::Millimeter);
    // Only the black and white mode switches to gray; the other modes print in colour.
    printer.setColorMode(mode == GridPrintMode::BlackWhite ? QPrinter::GrayScale : QPrinter::Color);
    PaintCubeGrid(printer, grid, title, mode);
}

}  // namespace zentra::cube
