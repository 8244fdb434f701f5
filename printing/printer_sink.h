#pragma once
// Pages printed on a printer or written into a PDF file, through Qt Print Support. The
// printer is chosen before anything is laid out, so the layout can read its page size
// and resolution. A PDF is written to a temporary file beside the target and renamed when
// the document is finished: a failure leaves no half-written file.
//
// Failures raise `zentra::Exception`, their texts led by the name of the print path
// ("PrintGrid: no printer is installed").

#include "printing/painter_sink.h"

#include <QPrinter>
#include <QString>

#include <memory>

namespace zentra::printing {

struct PrintTarget {
    QString pdfFile;      // empty: a printer
    QString printerName;  // empty: the default printer
    int resolution = 0;   // dots per inch of a PDF; 0: Qt's high resolution
    QString documentName;
};

class PrinterSink : public PageSink {
public:
    // Raises when there is no such printer (or none at all) or the PDF's folder is missing.
    PrinterSink(const PrintTarget& target, const QString& caller);
    ~PrinterSink() override;

    // The printer chosen, for the layout's page size and resolution.
    const QPrinter& printer() const { return m_printer; }
    void addPage(const Page& page) override;
    // Ends the document and puts the PDF in its place; a sink never finished leaves no file.
    void finish();
    int pageCount() const { return m_painter->pageCount(); }

private:
    [[noreturn]] void fail(const QString& what) const;

    QString m_caller;
    QString m_pdfFile, m_partFile;
    QPrinter m_printer{QPrinter::HighResolution};
    std::unique_ptr<PainterSink> m_painter;
};

}  // namespace zentra::printing
