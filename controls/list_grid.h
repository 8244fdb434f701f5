#pragma once
// TListGrid: the grid under a data list, with the list's own cell painter. The painter
// colours the current, alternate and marked rows, hides repeated values of group columns,
// draws the picture of each cell kind instead of its text, applies the formats and frames
// scripts ask for, and lets the form's "Form_DrawCell" procedure take part in painting
// every data cell (it is looked up once per grid, at the first painted data cell).
// Keys, the mouse wheel and clicks move the list's page, not just the grid's cell; the
// mouse is handed to the list (dlist_mouse.cpp).

#include "platform/ui/grids.h"

#include <QString>

#include <vector>

namespace zentra {

class ScriptEngine;
class TDList;

// A cell range and its options ("BG=clYellow;FC=clRed;FS=Bold").
struct TCellFormat {
    int FromRow = 0, FromCol = 0, ToRow = 0, ToCol = 0;
    QString Options;
    bool operator==(const TCellFormat&) const = default;
};
// A cell range framed in a colour.
struct TCellFrame {
    TColor Color = clBlack;
    int FromRow = 0, FromCol = 0, ToRow = 0, ToCol = 0;
    int Width = 1;
    bool operator==(const TCellFrame&) const = default;
};

class TListGrid : public TStringGrid {
    ZENTRA_CLASS
public:
    // Background of alternate (even) data rows and of the current row.
    static constexpr TColor kAlternateColor = 0xDAFCFE;  // RGB(254, 252, 218)
    static constexpr TColor kCurrentColor = 0xF7E3C9;
    static constexpr TColor kMarkedColor = clRed, kMarkedCurrentColor = clLime;

    TListGrid(TComponent* owner, TDList& list);
    ~TListGrid() override;

    TDList& List() const { return m_list; }

    // What scripts ask for: a frame around the cell being painted (from "Form_DrawCell"),
    // formats and frames of cell ranges.
    void FrameCell(TColor color, int width);
    std::vector<TCellFormat> Formats;
    std::vector<TCellFrame> Frames;

    // The number scripts hold for this grid (its handle in the engine's registry); 0
    // without a form engine.
    qint64 ScriptHandle();
    // How many times the form was asked whether it has "Form_DrawCell" (once per grid).
    int DrawCellLookups() const { return m_drawCellLookups; }

    void DrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void DblClick() override;
    bool MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
    bool WantsKey(quint16 key, TShiftState shift) const override;
    void DefaultKeyDown(quint16 key, TShiftState shift) override;

private:
    bool listEditKey(quint16 key) const;
    bool handleListEditKey(quint16 key);
    bool recordCommandKey(quint16 key, TShiftState shift) const;
    bool handleRecordCommandKey(quint16 key);
    void drawDataCell(TCanvas& canvas, int col, int row, const TRect& rect);
    // Runs "Form_DrawCell" for the cell; false when the script failed (the cell then
    // shows its plain value, and the failure is logged once per grid).
    bool runDrawCell(int col, int row, const QString& text);
    void drawKind(TCanvas& canvas, const QString& kind, const QString& text, const TRect& rect);

    TDList& m_list;
    ScriptEngine* m_engine = nullptr;  // where the handle is registered
    bool m_drawCellFirst = true;
    bool m_hasDrawCell = false;
    bool m_drawCellFailureLogged = false;
    int m_drawCellLookups = 0;
    TColor m_frameColor = clBlack;
    int m_frameWidth = 0;
};

// The colour a script names: "clRed", "clGreen", "clNavy" (any colour name), or "r,g,b"
// with each part from 0 to 255 (outside that range a range error).
TColor ScriptCellColor(const QString& text);

}  // namespace zentra
