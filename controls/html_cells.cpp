/*
 * Replaces a string grid's cell drawing with a handler that lays out each cell's text as rich text
 * in a QTextDocument. The document is built anew at each paint, so changed cells need no extra
 * step. The handler keeps the grid's pointer.
 */
#include "controls/html_cells.h"

#include "platform/ui/canvas.h"
#include "platform/ui/grids.h"

#include <QPainter>
#include <QTextDocument>

namespace zentra {

void DrawCellsAsHtml(TStringGrid* grid)
{
    grid->SetDefaultDrawing(false);
    grid->OnDrawCell = [grid](TObject*, int col, int row, TRect rect, TGridDrawState) {
        QPainter* painter = grid->Canvas() ? grid->Canvas()->Painter() : nullptr;
        if (!painter || rect.Height() <= 0)
            return;
        painter->save();
        painter->fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), Qt::white);
        QTextDocument document;
        document.setDefaultFont(grid->Font()->ToQFont());
        document.setHtml(grid->Cells(col, row));
        document.setTextWidth(rect.Width() - 4);
        painter->translate(rect.Left + 2, rect.Top + 2);
        // Set after the translation, so it counts from the cell's inner corner, 2 pixels in on
        // each side.
        painter->setClipRect(QRect(0, 0, rect.Width() - 4, rect.Height() - 4));
        document.drawContents(painter);
        painter->restore();
    };
}

}  // namespace zentra
