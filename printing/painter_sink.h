#pragma once
// Pages drawn with QPainter: on a printer or into a PDF (each page a sheet) or onto a
// picture for the screen's preview. The page's whole area is stretched over the device's
// (x and y each by its own factor, places rounded to whole device units); texts keep
// their point sizes, line widths scale with the page.

#include "printing/page_sink.h"

#include <QPainter>

class QPaintDevice;

namespace zentra::printing {

// Draws the page with an active painter, its whole area stretched over `target` (device units).
void PaintPage(const Page& page, QPainter& painter, const QRectF& target);

// The box the item's text takes on the device, word-wrapped when the item wraps: for
// layouts that make a row as high as its texts before the page is drawn.
QRectF MeasureText(const TextItem& item, const QPaintDevice& device);

class PainterSink : public PageSink {
public:
    explicit PainterSink(QPaintDevice& device) : m_device(device) {}

    // The first page starts the document, each further page a new sheet (a device without
    // sheets, such as a picture, is drawn over). Raises when the device refuses either.
    void addPage(const Page& page) override;
    // Ends the document; a sink that took no page leaves the device untouched.
    void finish();
    int pageCount() const { return m_pages; }

private:
    QPaintDevice& m_device;
    QPainter m_painter;
    int m_pages = 0;
};

}  // namespace zentra::printing
