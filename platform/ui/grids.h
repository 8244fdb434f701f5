#pragma once
// A grid of texts with fixed (heading) rows and columns, per-cell painting and an in-place
// editor.

#include "platform/ui/control.h"

#include <QStringList>
#include <QVarLengthArray>

#include <string_view>
#include <vector>

namespace zentra {

class TEdit;

enum TGridOption {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goRangeSelect,
    goDrawFocusSelected,
    goRowSizing,
    goColSizing,
    goRowMoving,
    goColMoving,
    goEditing,
    goTabs,
    goRowSelect,
    goAlwaysShowEditor,
    goThumbTracking
};
using TGridOptions = quint32;
constexpr TGridOptions GridOption(TGridOption o)
{
    return 1u << o;
}
enum TGridDrawStateBit { gdSelected, gdFocused, gdFixed };
using TGridDrawState = quint32;

class TStringGrid;
using TDrawCellEvent = std::function<void(TObject* sender, int col, int row, TRect rect, TGridDrawState state)>;
using TSelectCellEvent = std::function<void(TObject* sender, int col, int row, bool& canSelect)>;
using TSetEditEvent = std::function<void(TObject* sender, int col, int row, const QString& value)>;

class TStringGrid : public TCustomControl {
    ZENTRA_CLASS
public:
    explicit TStringGrid(TComponent* owner);
    ~TStringGrid() override;

    int ColCount() const { return m_colCount; }
    void SetColCount(int n);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int n);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int n);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int n);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int w);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int h);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int height);
    TGridOptions Options() const { return m_options; }
    void SetOptions(TGridOptions o);
    TColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(TColor c)
    {
        m_fixedColor = c;
        Invalidate();
    }
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool on) { m_defaultDrawing = on; }
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int w)
    {
        m_gridLineWidth = std::max(w, 0);
        Invalidate();
    }

    // Out-of-range cells read empty and ignore writes, so a stale index never crashes.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    // The same from a text's UTF-8 bytes: an ASCII text that fills a row left to right goes
    // into its block with no string of its own made and freed per cell.
    void SetCellFromUtf8(int col, int row, std::string_view utf8);
    QStringList Rows(int row) const;
    QStringList Cols(int col) const;

    int Col() const { return m_col; }
    void SetCol(int col) { FocusCell(col, m_row); }
    int Row() const { return m_row; }
    void SetRow(int row) { FocusCell(m_col, row); }
    // Moves the current cell (OnSelectCell may refuse); closes the editor first.
    bool FocusCell(int col, int row);
    int TopRow() const { return m_topRow; }
    void SetTopRow(int row);
    int LeftCol() const { return m_leftCol; }
    void SetLeftCol(int col);
    int VisibleRowCount() const;

    TRect CellRect(int col, int row) const;  // empty when not on screen
    // The cell under a point, false outside the cells.
    bool MouseToCell(int x, int y, int& col, int& row) const;

    // In-place editor over the current cell (needs goEditing, or `force`).
    bool EditorMode() const { return m_editorActive; }
    void ShowEditor(bool force = false);
    // Writes the editor's text into the cell (OnSetEditText) and hides it.
    void HideEditor(bool store = true);
    TEdit* InplaceEditor() const { return m_editor; }

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TSetEditEvent OnSetEditText;

    void Paint(TCanvas& canvas) override;
    // Paints one cell: the default face unless DefaultDrawing is off, then OnDrawCell.
    virtual void DrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state);
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override;
    // A wheel notch no handler took moves the current row by one.
    bool MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
    bool WantsKey(quint16 key, TShiftState shift) const override;
    void DefaultKeyDown(quint16 key, TShiftState shift) override;
    void DefaultKeyPress(QChar key) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void resize();
    void clampCurrent();
    int m_colCount = 5, m_rowCount = 5, m_fixedCols = 1, m_fixedRows = 1;
    int m_defaultColWidth = 64, m_defaultRowHeight = 24, m_gridLineWidth = 1;
    int m_col = 1, m_row = 1, m_topRow = 1, m_leftCol = 1;
    std::vector<int> m_colWidths, m_rowHeights;
    // A row's texts in one block: a list fills hundreds of cells at each page, and one
    // string per cell made that many blocks to allocate and free.
    struct PackedRow {
        QString text;
        QVarLengthArray<int, 16> ends;  // where each cell's text ends in `text`
    };
    std::vector<PackedRow> m_cells;  // by row
    TGridOptions m_options;
    TColor m_fixedColor = clBtnFace;
    bool m_defaultDrawing = true;
    TEdit* m_editor = nullptr;
    bool m_editorActive = false;
};

const TEnumInfo& GridOptionInfo();

}  // namespace zentra
