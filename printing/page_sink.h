#pragma once
// Where printed pages go. A print path lays its pages out in the page model and hands
// them, one after another, to a sink: the painter sink draws them on a printer, into a
// PDF file or onto a picture for the screen (`painter_sink.h`, `printer_sink.h`), the
// text-grid sink writes their texts into lines of characters (`text_grid_sink.h`).

#include "printing/print_page.h"

namespace zentra::printing {

class PageSink {
public:
    virtual ~PageSink() = default;
    // Takes the next page of the document; raises when the output cannot take it.
    virtual void addPage(const Page& page) = 0;
};

}  // namespace zentra::printing
