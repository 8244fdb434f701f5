/*
 * Implements a scrollable grid of text cells with fixed leading rows and columns, one reusable
 * in-place editor and owner-draw hooks. Text is packed per row: one string holds the row's cells
 * end to end, and a list of end offsets marks where each stops. Count setters funnel through
 * resize, which refits the storage and then clamps the current cell and scroll position. Mouse,
 * wheel and keyboard moves go through FocusCell, which asks OnSelectCell, closes the editor and
 * scrolls vertically. Painting, hit testing and editor placement share CellRect, so they agree on
 * where a cell lies.
 */
#include "platform/ui/grids.h"

#include "platform/ui/forms.h"
#include "platform/ui/paint_helpers.h"
#include "platform/ui/std_controls.h"

#include <QPainter>

#include <algorithm>

namespace zentra {

const TEnumInfo& GridOptionInfo()
{
    static const TEnumInfo info{"TGridOption",
                                {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goRangeSelect",
                                 "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving", "goColMoving",
                                 "goEditing", "goTabs", "goRowSelect", "goAlwaysShowEditor", "goThumbTracking"}};
    return info;
}

const TClassInfo* TStringGrid::StaticClassInfo()
{
    // Built on the first call and shared afterwards. FixedColor is registered with ColorType, so
    // it reads and writes as a colour name or hex text instead of a plain integer.
    static const TClassInfo* info =
        DefineClass<TStringGrid, TCustomControl>("TStringGrid", [](PropBuilder<TStringGrid>& b) {
            b.Int("Col", &TStringGrid::Col, &TStringGrid::SetCol)
                .Int("ColCount", &TStringGrid::ColCount, &TStringGrid::SetColCount)
                .Int("DefaultColWidth", &TStringGrid::DefaultColWidth, &TStringGrid::SetDefaultColWidth)
                .Bool("DefaultDrawing", &TStringGrid::DefaultDrawing, &TStringGrid::SetDefaultDrawing)
                .Int("DefaultRowHeight", &TStringGrid::DefaultRowHeight, &TStringGrid::SetDefaultRowHeight)
                .Int("FixedColor", &TStringGrid::FixedColor, &TStringGrid::SetFixedColor, ColorType())
                .Int("FixedCols", &TStringGrid::FixedCols, &TStringGrid::SetFixedCols)
                .Int("FixedRows", &TStringGrid::FixedRows, &TStringGrid::SetFixedRows)
                .Int("GridLineWidth", &TStringGrid::GridLineWidth, &TStringGrid::SetGridLineWidth)
                .Set("Options", GridOptionInfo(), "TGridOptions", &TStringGrid::Options, &TStringGrid::SetOptions)
                .Int("Row", &TStringGrid::Row, &TStringGrid::SetRow)
                .Int("RowCount", &TStringGrid::RowCount, &TStringGrid::SetRowCount)
                .Int("TopRow", &TStringGrid::TopRow, &TStringGrid::SetTopRow)
                .Event("OnDrawCell", "TDrawCellEvent", &TStringGrid::OnDrawCell)
                .Event("OnSelectCell", "TSelectCellEvent", &TStringGrid::OnSelectCell)
                .Event("OnSetEditText", "TSetEditEvent", &TStringGrid::OnSetEditText);
        });
    return info;
}

TStringGrid::TStringGrid(TComponent* owner)
    : TCustomControl(owner), m_options(GridOption(goFixedVertLine) | GridOption(goFixedHorzLine)
                                       | GridOption(goVertLine) | GridOption(goHorzLine) | GridOption(goRangeSelect))
{
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 320, 120);
    // Brings the width, height and cell vectors to the initial counts. The accessors check an
    // index against the counts, not the vector sizes, so the two must agree from the start.
    resize();
}

TStringGrid::~TStringGrid()
{
    // Called while the object is still a TStringGrid; once the base destructors run, virtual calls
    // no longer reach the overrides of this class.
    Destroying();
}

void TStringGrid::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    // Drops the pointer when the editor is destroyed from elsewhere, so the next ShowEditor makes
    // a new one. The flag goes with it, because DefaultKeyPress uses m_editor without a null check
    // whenever m_editorActive is set.
    if (operation == opRemove && component == m_editor) {
        m_editor = nullptr;
        m_editorActive = false;
    }
}

// Refits all per-row and per-column storage to the current counts. Surviving rows and columns keep
// their sizes and text, new ones get the default size, and what lies beyond a smaller count is
// lost.
void TStringGrid::resize()
{
    m_colWidths.resize(size_t(m_colCount), m_defaultColWidth);
    m_rowHeights.resize(size_t(m_rowCount), m_defaultRowHeight);
    m_cells.resize(size_t(m_rowCount));
    // Rows with more stored cells than columns are cut back. With ends 3, 5, 9 and two columns
    // left, the ends become 3, 5 and the text is truncated to 5 characters. Shorter rows stay as
    // they are, since a missing end reads as an empty cell.
    for (PackedRow& row : m_cells)
        if (row.ends.size() > m_colCount) {
            row.ends.resize(m_colCount);
            row.text.truncate(row.ends.isEmpty() ? 0 : row.ends.back());
        }
    clampCurrent();
    Changed(TPeerChange::Items);
    Invalidate();
}

// Pulls the current cell and the scroll origin back into the non-fixed area after a count changes.
// The inner min and max keep each lower bound at or below its upper bound, which std::clamp
// requires.
void TStringGrid::clampCurrent()
{
    m_col = std::clamp(m_col, std::min(m_fixedCols, m_colCount - 1), std::max(m_colCount - 1, 0));
    m_row = std::clamp(m_row, std::min(m_fixedRows, m_rowCount - 1), std::max(m_rowCount - 1, 0));
    m_topRow = std::clamp(m_topRow, m_fixedRows, std::max(m_rowCount - 1, m_fixedRows));
    m_leftCol = std::clamp(m_leftCol, m_fixedCols, std::max(m_colCount - 1, m_fixedCols));
}

// Beyond these a grid would ask for more memory than any screen of rows justifies.
constexpr int kMaxGridCols = 10000, kMaxGridRows = 10000000;

void TStringGrid::SetColCount(int n)
{
    // Checked before any member changes, so a refused count leaves the grid as it was.
    if (n > kMaxGridCols)
        throw EPropertyError(QStringLiteral("Grid too large for operation"));
    if (n < 1)
        n = 1;
    // Keeps at least one column that is not fixed when there is room for it: with 2 fixed columns,
    // a count of 2 leaves 1 fixed, and a count of 1 leaves none.
    if (n <= m_fixedCols)
        m_fixedCols = n - 1;
    m_colCount = n;
    resize();
}

void TStringGrid::SetRowCount(int n)
{
    if (n > kMaxGridRows)
        throw EPropertyError(QStringLiteral("Grid too large for operation"));
    if (n < 1)
        n = 1;
    if (n <= m_fixedRows)
        m_fixedRows = n - 1;
    m_rowCount = n;
    resize();
}

void TStringGrid::SetFixedCols(int n)
{
    // Unlike SetColCount, which adjusts the fixed count to fit, this refuses a value that would
    // leave no scrollable column.
    if (n < 0 || n >= m_colCount)
        throw EPropertyError(QStringLiteral("Fixed column count must be less than column count"));
    m_fixedCols = n;
    clampCurrent();
    Invalidate();
}

void TStringGrid::SetFixedRows(int n)
{
    if (n < 0 || n >= m_rowCount)
        throw EPropertyError(QStringLiteral("Fixed row count must be less than row count"));
    m_fixedRows = n;
    clampCurrent();
    Invalidate();
}

void TStringGrid::SetDefaultColWidth(int w)
{
    m_defaultColWidth = std::max(w, 0);
    // Overwrites every column, including widths set one by one through SetColWidths; set the
    // default first and the exceptions after it.
    std::fill(m_colWidths.begin(), m_colWidths.end(), m_defaultColWidth);
    Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int h)
{
    m_defaultRowHeight = std::max(h, 0);
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), m_defaultRowHeight);
    Invalidate();
}

int TStringGrid::ColWidths(int col) const
{
    return col >= 0 && col < m_colCount ? m_colWidths[size_t(col)] : m_defaultColWidth;
}

void TStringGrid::SetColWidths(int col, int width)
{
    if (col >= 0 && col < m_colCount) {
        m_colWidths[size_t(col)] = std::max(width, 0);
        Invalidate();
    }
}

int TStringGrid::RowHeights(int row) const
{
    return row >= 0 && row < m_rowCount ? m_rowHeights[size_t(row)] : m_defaultRowHeight;
}

void TStringGrid::SetRowHeights(int row, int height)
{
    if (row >= 0 && row < m_rowCount) {
        m_rowHeights[size_t(row)] = std::max(height, 0);
        Invalidate();
    }
}

void TStringGrid::SetOptions(TGridOptions o)
{
    m_options = o;
    // Closes an open editor when editing is switched off, even one that was opened with force.
    if (!(o & GridOption(goEditing)))
        HideEditor();
    Invalidate();
}

QString TStringGrid::Cells(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return QString();
    // A cell runs from the end of its left neighbour to its own end. With ends 3, 5, 9, column 1
    // starts at 3 and is 2 characters long. Columns past the stored ends were not filled yet and
    // read as empty.
    const PackedRow& r = m_cells[size_t(row)];
    if (col >= r.ends.size())
        return QString();
    const int start = col ? r.ends[col - 1] : 0;
    return r.text.mid(start, r.ends[col] - start);
}

// Writes one cell of a packed row, either appending past the last stored cell or replacing text in
// the middle. Positions outside the grid are ignored.
void TStringGrid::SetCells(int col, int row, const QString& text)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return;
    PackedRow& r = m_cells[size_t(row)];
    if (col >= r.ends.size()) {
        // A row filled cell by cell left to right: room for the whole row at its first cell.
        if (r.text.capacity() == 0)
            r.text.reserve(qsizetype(m_colCount) * std::max<qsizetype>(text.size() + 4, 16));
        // Skipped columns get the current text length as their end, which makes them empty. With
        // ends 3, 5, writing "ab" to column 4 gives 3, 5, 5, 5, 7.
        const int end = int(r.text.size());
        while (r.ends.size() < col)
            r.ends.append(end);
        r.text.append(text);
        r.ends.append(int(r.text.size()));
    } else {
        const int start = col ? r.ends[col - 1] : 0;
        // Each end from this column on moves by the change in length. With ends 3, 5, 9, putting 4
        // characters in column 1 gives a delta of 2 and ends 3, 7, 11. Text and ends must change
        // together, or later cells would read the wrong slice.
        const int delta = int(text.size()) - (r.ends[col] - start);
        r.text.replace(start, r.ends[col] - start, text);
        for (qsizetype c = col; c < r.ends.size(); ++c)
            r.ends[c] += delta;
    }
    Invalidate();
}

// Same result as SetCells, but plain ASCII appended past the last stored cell is written straight
// into the row's block without a temporary QString. Replacements and non-ASCII text go through
// SetCells.
void TStringGrid::SetCellFromUtf8(int col, int row, std::string_view utf8)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return;
    PackedRow& r = m_cells[size_t(row)];
    const auto size = qsizetype(utf8.size());
    if (col >= r.ends.size()) {
        if (r.text.capacity() == 0)
            r.text.reserve(qsizetype(m_colCount) * std::max<qsizetype>(size + 4, 16));
        const qsizetype end = r.text.size();
        // ASCII reads the same as Latin-1: widened into the block as it is checked, in one pass.
        r.text.resize(end + size);
        char16_t* out = reinterpret_cast<char16_t*>(r.text.data()) + end;
        // Collects the bits of all bytes, so one test after the loop tells whether any byte had
        // its top bit set. Empty input leaves it 0 and stores an empty cell.
        unsigned char seen = 0;
        for (const char c : utf8) {
            seen |= static_cast<unsigned char>(c);
            *out++ = static_cast<unsigned char>(c);
        }
        if (seen < 0x80) {
            while (r.ends.size() < col)
                r.ends.append(int(end));
            r.ends.append(int(r.text.size()));
            Invalidate();
            return;
        }
        // Takes back the widened bytes before decoding properly. SetCells appends at the end of
        // the text and pads skipped columns with its length, so leftovers would end up inside the
        // row.
        r.text.truncate(end);
    }
    SetCells(col, row, QString::fromUtf8(utf8.data(), size));
}

QStringList TStringGrid::Rows(int row) const
{
    // The list has one entry per column whatever was stored; a row outside the grid gives that
    // many empty strings.
    QStringList result;
    for (int c = 0; c < m_colCount; ++c)
        result << Cells(c, row);
    return result;
}

QStringList TStringGrid::Cols(int col) const
{
    QStringList result;
    for (int r = 0; r < m_rowCount; ++r)
        result << Cells(col, r);
    return result;
}

// Moves the current cell, clamping the target into the non-fixed area, so callers may pass
// positions past an edge. Returns false only when OnSelectCell refuses. A target that clamps to
// the current cell returns true with no event, and an open editor stays open.
bool TStringGrid::FocusCell(int col, int row)
{
    col = std::clamp(col, m_fixedCols, m_colCount - 1);
    row = std::clamp(row, m_fixedRows, m_rowCount - 1);
    if (col == m_col && row == m_row)
        return true;
    bool can = true;
    if (OnSelectCell)
        OnSelectCell(this, col, row, can);
    if (!can)
        return false;
    // Must come before the position changes, because HideEditor stores the edited text into the
    // cell at m_col and m_row.
    HideEditor();
    m_col = col;
    m_row = row;
    // Keep the current row on screen.
    if (m_row < m_topRow)
        m_topRow = m_row;
    else if (int visible = VisibleRowCount(); visible > 0 && m_row >= m_topRow + visible)
        m_topRow = m_row - visible + 1;
    Changed(TPeerChange::State);
    Invalidate();
    Click();
    return true;
}

void TStringGrid::SetTopRow(int row)
{
    // Scrolls without moving the current cell, which may therefore leave the screen.
    m_topRow = std::clamp(row, m_fixedRows, std::max(m_rowCount - 1, m_fixedRows));
    Invalidate();
}

void TStringGrid::SetLeftCol(int col)
{
    m_leftCol = std::clamp(col, m_fixedCols, std::max(m_colCount - 1, m_fixedCols));
    Invalidate();
}

// Counts the rows from TopRow that fit completely below the fixed rows, grid line included. With a
// height of 120, one fixed row, rows of 24 and a line of 1, the sum runs 25, 50, 75, 100, 125, so
// 3 rows count.
int TStringGrid::VisibleRowCount() const
{
    int y = 0;
    for (int r = 0; r < m_fixedRows; ++r)
        y += RowHeights(r) + m_gridLineWidth;
    int n = 0;
    for (int r = m_topRow; r < m_rowCount; ++r) {
        y += RowHeights(r) + m_gridLineWidth;
        if (y > Height())
            break;
        ++n;
    }
    return n;
}

// Screen positions: fixed rows/columns first, then the scrolled ones from TopRow/LeftCol.
TRect TStringGrid::CellRect(int col, int row) const
{
    // Finds a position along one axis, so columns and rows share the same code. With one fixed
    // column of 10, a line of 1, first at 3 and widths of 64, column 4 starts at 11 + 65 = 76. A
    // non-fixed index before first is scrolled off and gives -1.
    auto offset = [&](int index, int fixed, int first, auto size) -> int {
        int pos = 0;
        if (index < fixed) {
            for (int i = 0; i < index; ++i)
                pos += size(i) + m_gridLineWidth;
            return pos;
        }
        if (index < first)
            return -1;
        for (int i = 0; i < fixed; ++i)
            pos += size(i) + m_gridLineWidth;
        for (int i = first; i < index; ++i)
            pos += size(i) + m_gridLineWidth;
        return pos;
    };
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return {};
    int x = offset(col, m_fixedCols, m_leftCol, [&](int i) { return ColWidths(i); });
    int y = offset(row, m_fixedRows, m_topRow, [&](int i) { return RowHeights(i); });
    // An empty rectangle stands for a cell that is scrolled off or starts beyond the control's
    // edge. A cell that is only partly visible keeps its full size.
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return {};
    return Bounds(x, y, ColWidths(col), RowHeights(row));
}

// Finds the row and the column separately by probing one cell rectangle per row and per column.
// The grid line after a cell counts as part of it. When this returns false, one of the two outputs
// may still hold a valid index.
bool TStringGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    col = row = -1;
    // Each direction needs only its own extent: a fixed column or row hidden at size 0 (a
    // drop-down list has neither indicator column nor title) still marks where the others lie.
    for (int r = 0; r < m_rowCount; ++r) {
        TRect cr = CellRect(m_fixedCols > 0 ? 0 : m_leftCol, r);
        if (cr.Bottom > cr.Top && y >= cr.Top && y < cr.Bottom + m_gridLineWidth) {
            row = r;
            break;
        }
    }
    for (int c = 0; c < m_colCount; ++c) {
        TRect cr = CellRect(c, m_fixedRows > 0 ? 0 : m_topRow);
        if (cr.Right > cr.Left && x >= cr.Left && x < cr.Right + m_gridLineWidth) {
            col = c;
            break;
        }
    }
    return col >= 0 && row >= 0;
}

// Opens the editor over the current cell with its text selected. The force argument skips the
// goEditing test; a cell that has no visible rectangle is not edited either way.
void TStringGrid::ShowEditor(bool force)
{
    if (m_editorActive || (!force && !(m_options & GridOption(goEditing))))
        return;
    TRect r = CellRect(m_col, m_row);
    if (r.IsEmpty())
        return;
    // One editor, made on first use and reused: it may be running its own key handler
    // when it closes, so it is hidden rather than freed.
    if (!m_editor) {
        m_editor = new TEdit(this);
        FreeNotification(m_editor);
        m_editor->SetBorderStyle(bsNone);
        // Enter closes the editor and keeps the text, Escape closes it and drops the text. Setting
        // the key to 0 marks it as used up.
        m_editor->OnKeyDown = [this](TObject*, quint16& key, TShiftState) {
            if (key == VK_RETURN) {
                HideEditor(true);
                key = 0;
            } else if (key == VK_ESCAPE) {
                HideEditor(false);
                key = 0;
            }
        };
    }
    m_editorActive = true;
    m_editor->SetParent(this);
    m_editor->SetBoundsRect(r);
    m_editor->SetText(Cells(m_col, m_row));
    m_editor->SelectAll();
    m_editor->Show();
    if (m_editor->CanFocus())
        m_editor->SetFocus();
}

void TStringGrid::HideEditor(bool store)
{
    if (!m_editorActive || !m_editor)
        return;
    // Cleared first, so a nested call, for example from an OnSetEditText handler that moves the
    // current cell, returns at once instead of storing twice.
    m_editorActive = false;
    if (store) {
        QString value = m_editor->Text();
        SetCells(m_col, m_row, value);
        if (OnSetEditText)
            OnSetEditText(this, m_col, m_row, value);
    }
    // Read before Hide, since a hidden control no longer holds the focus. The grid takes the focus
    // back only if the editor had it.
    bool hadFocus = m_editor->Focused();
    m_editor->Hide();
    if (hadFocus && CanFocus())
        SetFocus();
}

// Draws the default look if enabled, then lets OnDrawCell paint over it. With default drawing off,
// the handler gets only the control's background colour beneath it.
void TStringGrid::DrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state)
{
    if (m_defaultDrawing) {
        bool fixed = state & (1u << gdFixed);
        bool selected = state & (1u << gdSelected);
        paint::Fill(canvas, rect, fixed ? m_fixedColor : selected ? clHighlight : Color());
        if (fixed) {
            // Frame3D works on a copy, so the caption and OnDrawCell still get the full cell
            // rectangle.
            TRect r = rect;
            canvas.Frame3D(r, clBtnHighlight, clBtnShadow, 1);
        }
        // Set again for each cell, so a font changed by a handler for one cell does not carry over
        // to the next default-drawn one.
        canvas.Font()->Assign(Font());
        paint::Caption(canvas, Cells(col, row), rect.Inflated(-2, 0), dtLeft | dtNoPrefix | dtEndEllipsis,
                       selected && !fixed ? clHighlightText : Font()->Color());
    }
    if (OnDrawCell) {
        m_canvas = &canvas;
        OnDrawCell(this, col, row, rect, state);
    }
}

void TStringGrid::Paint(TCanvas& canvas)
{
    m_canvas = &canvas;
    TRect all = Bounds(0, 0, Width(), Height());
    paint::Fill(canvas, all, Color());
    bool focused = Focused();
    for (int row = 0; row < m_rowCount; ++row) {
        for (int col = 0; col < m_colCount; ++col) {
            TRect r = CellRect(col, row);
            // Scrolled-off, out-of-view and zero-sized cells are skipped, so OnDrawCell is not
            // called for them.
            if (r.IsEmpty())
                continue;
            bool fixed = col < m_fixedCols || row < m_fixedRows;
            TGridDrawState state = 0;
            // A fixed cell is not marked selected, even in the current row. With goRowSelect the
            // other cells of that row are all selected, but only the one in the current column can
            // be focused.
            if (fixed)
                state |= 1u << gdFixed;
            else if ((row == m_row && (col == m_col || (m_options & GridOption(goRowSelect)))))
                state |= (1u << gdSelected) | (focused && col == m_col ? 1u << gdFocused : 0);
            QPainter* p = canvas.Painter();
            // Limits drawing to the cell within any clip already set, and undoes painter changes
            // made by a handler. The grid lines lie outside the cell's rectangle, so they are
            // drawn after the restore.
            p->save();
            p->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::IntersectClip);
            DrawCell(canvas, col, row, r, state);
            p->restore();
            // Grid lines to the right of and below the cell.
            if (m_gridLineWidth > 0) {
                bool vert = m_options & GridOption(fixed ? goFixedVertLine : goVertLine);
                bool horz = m_options & GridOption(fixed ? goFixedHorzLine : goHorzLine);
                canvas.Brush()->SetColor(fixed ? clBlack : clSilver);
                if (vert)
                    canvas.FillRect(Rect(r.Right, r.Top, r.Right + m_gridLineWidth, r.Bottom + m_gridLineWidth));
                if (horz)
                    canvas.FillRect(Rect(r.Left, r.Bottom, r.Right + m_gridLineWidth, r.Bottom + m_gridLineWidth));
            }
        }
    }
    // What the application paints over the cells (a custom control's paint event).
    if (OnPaint)
        OnPaint(this);
    // The canvas belongs to the caller, so the pointer is kept only while painting runs.
    m_canvas = nullptr;
}

void TStringGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    int col, row;
    // Clicks on fixed cells are left out here, because FocusCell would clamp them to the nearest
    // scrollable cell and move the selection.
    if (button == mbLeft && MouseToCell(x, y, col, row) && col >= m_fixedCols && row >= m_fixedRows)
        FocusCell(col, row);
    TCustomControl::MouseDown(button, shift, x, y);
}

void TStringGrid::DblClick()
{
    TCustomControl::DblClick();
    if (m_options & GridOption(goEditing))
        ShowEditor();
}

bool TStringGrid::MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    if (TCustomControl::MouseWheel(shift, wheelDelta, mousePos))
        return true;
    if (wheelDelta == 0)
        return false;
    // Moves the current cell one row per wheel event, whatever the size of the delta. The event
    // counts as handled even at the first or last row or when OnSelectCell refuses.
    FocusCell(m_col, m_row + (wheelDelta < 0 ? 1 : -1));
    return true;
}

// The goTabs option is tested only here; DefaultKeyDown moves on Tab without checking it.
bool TStringGrid::WantsKey(quint16 key, TShiftState) const
{
    return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT
           || (key == VK_TAB && (m_options & GridOption(goTabs)));
}

void TStringGrid::DefaultKeyDown(quint16 key, TShiftState shift)
{
    // Targets may run past the edges because FocusCell clamps them. Tab in the last column thus
    // stays there instead of wrapping to the next row. Paging moves at least one row even when no
    // row fits completely.
    switch (key) {
    case VK_UP: FocusCell(m_col, m_row - 1); break;
    case VK_DOWN: FocusCell(m_col, m_row + 1); break;
    case VK_LEFT: FocusCell(m_col - 1, m_row); break;
    case VK_RIGHT: FocusCell(m_col + 1, m_row); break;
    case VK_HOME: FocusCell(m_fixedCols, m_row); break;
    case VK_END: FocusCell(m_colCount - 1, m_row); break;
    case VK_PRIOR: FocusCell(m_col, m_row - std::max(VisibleRowCount(), 1)); break;
    case VK_NEXT: FocusCell(m_col, m_row + std::max(VisibleRowCount(), 1)); break;
    case VK_TAB: FocusCell(m_col + ((shift & ShiftBit(ssShift)) ? -1 : 1), m_row); break;
    case 0x71:  // F2
    case VK_RETURN: ShowEditor(); break;
    default: break;
    }
}

void TStringGrid::DefaultKeyPress(QChar key)
{
    if (key.unicode() < 32 || !(m_options & GridOption(goEditing)))
        return;
    // ShowEditor selects the whole text, so the typed character replaces the old content. If the
    // editor was already open, its selection is left alone. The check that follows covers a
    // current cell that is not visible, where no editor opens.
    ShowEditor();
    if (m_editorActive)
        m_editor->SetSelText(QString(key));
}

}  // namespace zentra
