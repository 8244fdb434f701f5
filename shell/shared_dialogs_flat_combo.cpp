/*
 * Handles the pick and the flat drawing of a combo box. A pick from the list passes through
 * ItemIndexFromPeer, which updates the selection before any handler runs and ends in the
 * overridable DoChooseItem. Paint leaves everything to TComboBox while the 3-D look is on.
 * Otherwise it draws frame, background, button and text in that order, with ButtonRect dividing
 * button from text.
 */
#include "shell/shared_dialogs_flat_combo.h"

#include "platform/ui/canvas.h"

namespace zentra {

void TVexaCustomFlatComboBox::ItemIndexFromPeer(int index)
{
    SetItemIndex(index);  // shows the item's text without a change event of its own
    if (OnClick)
        OnClick(this);
    if (OnChange)
        OnChange(this);
    DoChooseItem();
}

void TVexaCustomFlatComboBox::DoChooseItem()
{
    if (OnChooseItem)
        OnChooseItem(this);
}

TRect TVexaCustomFlatComboBox::ButtonRect() const
{
    return Rect(Width() - (ScrollBarWidth + 2), 0, Width(), Height());
}

void TVexaCustomFlatComboBox::DrawButton(TCanvas& canvas)
{
    TRect r = ButtonRect();
    const TColor face = clBtnFace;
    const TColor arrowColor = Enabled() ? clBtnText : clGrayText;  // inactive when disabled
    // The dropped-down state is tested first, so an open list shows the pushed edge even with the
    // flat button set.
    if (DroppedDown()) {
        r = r.Inflated(-1, -1);
        canvas.Brush()->SetColor(face);
        canvas.FillRect(r);
        TRect edge = r;
        canvas.Frame3D(edge, clBtnShadow, clBtnHighlight, 1);  // pushed
    } else if (m_flatButton) {
        canvas.Brush()->SetColor(face);
        canvas.FillRect(r);
    } else {
        r.Top += 1;
        canvas.Brush()->SetColor(face);
        canvas.FillRect(r);
        TRect edge = r;
        canvas.Frame3D(edge, clBtnHighlight, cl3DDkShadow, 1);
    }
    // The arrow is centred on what is left of r. With width 100, height 21 and a raised button, r
    // is 81..100 by 1..21, so the tip lies at (90, 13).
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    canvas.Brush()->SetColor(arrowColor);
    canvas.Pen()->SetColor(arrowColor);
    TPoint arrow[] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    canvas.Polygon(arrow);
}

void TVexaCustomFlatComboBox::Paint(TCanvas& canvas)
{
    if (m_ctl3D) {
        TComboBox::Paint(canvas);
        return;
    }
    TRect r = Bounds(0, 0, Width(), Height());
    canvas.Brush()->SetColor(clWindowFrame);
    canvas.FrameRect(r);
    r = r.Inflated(-1, -1);
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(r);
    if (Style() != csSimple) {
        DrawButton(canvas);
        // Ends the text area where the button begins, so long text does not run under the arrow.
        r.Right = ButtonRect().Left;
    }
    r = r.Inflated(-1, -1);
    canvas.Font()->Assign(Font());
    canvas.Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
    canvas.Brush()->SetStyle(bsClear);
    canvas.DrawText(Text(), r, dtLeft | dtVCenter | dtSingleLine | dtNoPrefix);
    canvas.Brush()->SetStyle(bsSolid);
}

}  // namespace zentra
