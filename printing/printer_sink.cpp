/*
 * Prints a document or writes it as a PDF by setting up a QPrinter and leaving the drawing to a
 * PainterSink on it. A non-empty part file name means a PDF is still unfinished, which is what
 * finish() and the destructor go by.
 */
#include "printing/printer_sink.h"

#include "platform/base/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>

namespace zentra::printing {

PrinterSink::PrinterSink(const PrintTarget& target, const QString& caller) : m_caller(caller)
{
    if (!target.pdfFile.isEmpty()) {
        const QFileInfo file(target.pdfFile);
        if (!file.absoluteDir().exists())
            fail(QStringLiteral("the folder of %1 does not exist").arg(target.pdfFile));
        m_pdfFile = target.pdfFile;
        // For "out.pdf" this is the absolute path of "out.pdf.part".
        m_partFile = file.absoluteFilePath() + QStringLiteral(".part");
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        if (target.resolution > 0)
            m_printer.setResolution(target.resolution);
        m_printer.setOutputFileName(m_partFile);
    } else {
        const QPrinterInfo info = target.printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                               : QPrinterInfo::printerInfo(target.printerName);
        if (info.isNull())
            fail(target.printerName.isEmpty() ? QStringLiteral("no printer is installed")
                                              : QStringLiteral("there is no printer \"%1\"").arg(target.printerName));
        m_printer.setPrinterName(info.printerName());
    }
    m_printer.setDocName(target.documentName);
    m_painter = std::make_unique<PainterSink>(m_printer);
}

// The painter ends first, because it writes to the part file until then.
PrinterSink::~PrinterSink()
{
    m_painter->finish();
    if (!m_partFile.isEmpty())
        QFile::remove(m_partFile);
}

void PrinterSink::fail(const QString& what) const
{
    throw Exception(m_caller + QStringLiteral(": ") + what);
}

void PrinterSink::addPage(const Page& page)
{
    try {
        m_painter->addPage(page);
    } catch (const Exception& e) {
        fail(e.message());
    }
}

void PrinterSink::finish()
{
    m_painter->finish();
    if (m_partFile.isEmpty())
        return;
    // QFile::rename() does not replace an existing file, so the old target has to go first.
    QFile::remove(m_pdfFile);
    const bool moved = QFile::rename(m_partFile, m_pdfFile);
    if (!moved)
        QFile::remove(m_partFile);
    // Cleared before the failure is raised, so neither the destructor nor a second finish()
    // handles the file again.
    m_partFile.clear();
    if (!moved)
        fail(QStringLiteral("cannot write %1").arg(m_pdfFile));
}

}  // namespace zentra::printing
