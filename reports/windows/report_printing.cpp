/*
 * Carries a page choice from the dialog to the printer or a PDF, and writes text output to a file.
 * The choice comes from the process's own dialog port when one is set, else from Qt's dialog, and
 * counts pages from 0. Printing and text output both leave the page loop to the document and
 * return the count it reports; text output fails by exception when the file cannot be opened or
 * replaced.
 */
#include "reports/windows/report_printing.h"

#include "core/context/gui_mode.h"
#include "core/context/process_context.h"
#include "platform/base/exception.h"
#include "platform/ui/peer.h"
#include "printing/printer_sink.h"
#include "reports/report_document.h"
#include "reports/windows/report_ports.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace zentra {

namespace {

// The pages of a choice "from f to t" (counted from 1) as the report counts them (from 0).
constexpr int kAllPages = 1000000;

// An empty result stands both for a cancelled dialog and for nobody at the screen, so a caller
// cannot tell them apart.
std::optional<ReportPrintChoice> QtPrintDialog(const QString& printerName)
{
    if (!IsGuiMode() || !ui::CanCreatePeers())
        return std::nullopt;  // nobody to ask
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName.isEmpty())
        if (const QPrinterInfo info = QPrinterInfo::printerInfo(printerName); !info.isNull())
            printer.setPrinterName(printerName);
    QPrintDialog dialog(&printer);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile);
    dialog.setMinMax(1, 100000);
    printer.setFromTo(1, 1);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    ReportPrintChoice choice;
    // The dialog counts from 1: pages 2 to 5 become 1 to 4.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        choice.first = printer.fromPage() - 1;
        choice.last = printer.toPage() - 1;
    } else {
        choice.last = kAllPages;
    }
    if (printer.outputFormat() == QPrinter::PdfFormat)
        choice.pdfFile = printer.outputFileName();
    else
        choice.printerName = printer.printerName();
    return choice;
}

}  // namespace

std::optional<ReportPrintChoice> AskReportPrintPages(const QString& printerName)
{
    // An empty answer from the port is final; Qt's dialog is not asked after it.
    if (auto* ports = ProcessPort<ReportPorts>(); ports && ports->PrintDialog)
        return ports->PrintDialog(printerName);
    return QtPrintDialog(printerName);
}

int PrintReportPages(reports::ReportDocument& document, const ReportPrintChoice& choice, const QString& title)
{
    printing::PrintTarget target;
    target.pdfFile = choice.pdfFile;
    // A printer that does not exist prints on the default one.
    if (!choice.printerName.isEmpty() && !QPrinterInfo::printerInfo(choice.printerName).isNull())
        target.printerName = choice.printerName;
    target.documentName = title;
    printing::PrinterSink sink(target, QStringLiteral("Print"));
    const int printed = document.Print(sink, choice.first, choice.last);
    sink.finish();
    return printed;
}

int WriteReportText(reports::ReportDocument& document, const QString& path, int first, int last)
{
    // The anchors and the single digit make this match whole names: LPT1 and com2 are refused,
    // LPT10 and LPT1.txt are not.
    static const QRegularExpression device(QStringLiteral("^(PRN|LPT\\d|COM\\d)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString name = QFileInfo(path).fileName();
    if (path.isEmpty() || device.match(name).hasMatch())
        throw Exception(QStringLiteral("PrintAscii: the draft printer is \"%1\"; this system writes draft output to a "
                                       "file, so name one in the application's \"Draft Printer\" setting")
                            .arg(path));
    // QSaveFile collects the output in a temporary file, and the target is replaced at the commit.
    // If PrintText throws, an earlier file of that name stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(path, file.errorString());
    const int pages = document.PrintText(file, first, last);
    if (!file.commit())
        throw EFCreateError(path, file.errorString());
    return pages;
}

}  // namespace zentra
