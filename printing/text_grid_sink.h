#pragma once
// Pages written as grids of characters, for character printers and text previews: a page
// is `lines` lines of `columns` characters. Each text is written from its grid cell, or,
// without one, from the cell its box's top-left corner falls in, the page's area spread
// over the grid; a text runs on past the end of its line into the next one and is cut at
// the end of the page, and every further line of a text starts one line lower at the same
// column. A field writes its value, a table each cell's text at its place; lines,
// rectangles and pictures write nothing.

#include "printing/page_sink.h"

#include <QStringList>

namespace zentra::printing {

class TextGridSink : public PageSink {
public:
    TextGridSink(int columns, int lines);

    void addPage(const Page& page) override;
    // Every page's lines one after another, trailing blanks removed.
    const QStringList& lines() const { return m_text; }

private:
    int m_columns, m_lines;
    QStringList m_text;
};

}  // namespace zentra::printing
