#pragma once
// Grids whose cells hold small HTML blocks (record notes, chat lines): each cell is laid
// out as rich text to the cell's width, so its tags format the text instead of showing.
// Whatever a user wrote must already be escaped in the cell's text.

namespace zentra {

class TStringGrid;

// Turns off the grid's plain-text drawing and paints every cell as HTML on white.
void DrawCellsAsHtml(TStringGrid* grid);

}  // namespace zentra
