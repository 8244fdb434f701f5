#pragma once
// The page model every print path shares: a printed document is a list of pages, each a
// size with margins and the items placed on it in the order they are drawn (a later item
// covers an earlier one). Plain data: the code that lays pages out knows its application,
// the sinks that draw them (`page_sink.h`) know only this model.
//
// Places, sizes, margins and line widths are in the page's own unit, one for the whole
// page; a sink maps the whole page onto its output (a printer's sheet, a picture, a grid
// of characters). Font sizes stay in points whatever the page's scale.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <utility>
#include <variant>
#include <vector>

namespace zentra::printing {

// A place on a text grid, counted from 0; a negative line or column places nothing.
struct GridCell {
    int line = -1;
    int column = -1;
};

// Text in a box: font, colour and alignment, on one line or word-wrapped, cut at the box or running past it.
struct TextItem {
    QRectF box;
    QString text;
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;
    bool clip = true;
    GridCell gridCell;  // where a text grid writes it; none: where its box lies
    QString name;       // what a page read on screen keeps: the element's name,
    QString hint;       // the hint shown when it is pointed at,
    int labelFor = -1;  // and the id of the field it names, if any
};

// A straight line in a pen of a colour and width.
struct LineItem {
    QLineF line;
    QColor color = Qt::black;
    double width = 1;
};

// A rectangle filled, framed or both (an invalid colour leaves that part out), rounded by its corner radius.
struct RectItem {
    QRectF rect;
    QColor fill;
    QColor frame = Qt::black;
    double frameWidth = 1;
    double cornerRadius = 0;
};

// A picture stretched into its box; its layer orders it among pictures where a page keeps a stacking.
struct PictureItem {
    QRectF box;
    QImage image;
    QString name;
    int layer = 0;
};

// A data-entry field: its value shown as text in its box, with the input state a page on screen offers.
struct FieldItem {
    TextItem face;
    int id = 0;
    int tabOrder = 0;
    int maxLength = 0;  // 0: any length
    bool readOnly = false;
    bool disabled = false;
};

// A grid of texts in framed cells, its columns' widths and rows' heights laid from its box's corner.
struct TableItem {
    QRectF box;
    std::vector<double> columnWidths;
    std::vector<double> rowHeights;
    std::vector<QStringList> rows;  // the cell texts, row by row
    QFont font;
};

using PageItem = std::variant<TextItem, LineItem, RectItem, PictureItem, FieldItem, TableItem>;

struct Page {
    QSizeF size;
    QMarginsF margins;
    std::vector<PageItem> items;

    // The page less its margins: where content goes.
    QRectF contentRect() const { return QRectF(QPointF(0, 0), size).marginsRemoved(margins); }

    template <class Item>
    Item& add(Item item)
    {
        items.emplace_back(std::move(item));
        return std::get<Item>(items.back());
    }
};

}  // namespace zentra::printing
