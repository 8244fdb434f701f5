#pragma once
// A sink that writes each page and each item drawn as one line of text: the way to compare
// layouts exactly without fonts or pixels. Places and sizes are in the page's unit, rounded
// to two decimals; a text's line names its alignment, its size in points when set and its
// styles, never its font family.
//
//   page 1 820x1020
//   text 20,30 200x16 left "Customers" bold 10pt
//   line 10,50 810,50 w1
//   rect 10,60 100x20 fill #000000 frame none r0
//   picture 20,30 80x40 "logo"

#include "printing/page_sink.h"

#include <QStringList>

namespace zentra::reports {

class RecordingSink : public printing::PageSink {
public:
    void addPage(const printing::Page& page) override;
    const QStringList& Lines() const { return m_lines; }

private:
    QStringList m_lines;
    int m_pages = 0;
};

}  // namespace zentra::reports
