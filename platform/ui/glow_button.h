#pragma once
// The office look's glow button: a push button painted with vertical gradients whose
// colours change when the mouse is over it, when it is pressed, checked or disabled, and
// which may carry a drop-down menu shown by an arrow at its side.

#include "platform/ui/std_controls.h"

#include <QIcon>

namespace zentra {

class TPopupMenu;

enum TGradientDirection { ggRadial, ggVertical, ggHorizontal };
enum TDropDownPosition { dpRight, dpBottom };
enum TDropDownDirection { ddDown, ddRight };

// The colours of each state; clNone leaves a gradient end out.
struct TGlowButtonAppearance {
    TColor BorderColor = 0xAAAAAA, BorderColorHot = 0xAAAAAA, BorderColorDown = 0xAAAAAA, BorderColorChecked = 0xAAAAAA,
           BorderColorDisabled = 0xAAAAAA;
    TColor Color = 0xF7F7F7, ColorTo = 0xE9E9E9;
    TColor ColorChecked = 0xF1D6C5, ColorCheckedTo = 0xE7C4AA;
    TColor ColorDisabled = 0xF0F0F0, ColorDisabledTo = clNone;
    TColor ColorDown = 0xE4C29F, ColorDownTo = 0xDAAE82;
    TColor ColorHot = 0xFAE9DC, ColorHotTo = 0xF6D5BC;
    TColor ColorMirror = 0xF0F0F0, ColorMirrorTo = 0xE3E3E3;
    TColor ColorMirrorHot = 0xF3D9C6, ColorMirrorHotTo = 0xF6E1D0;
    TColor ColorMirrorDown = 0xDAAE82, ColorMirrorDownTo = 0xE4C29F;
    TColor ColorMirrorChecked = 0xE7C4AA, ColorMirrorCheckedTo = 0xF1D6C5;
    TColor ColorMirrorDisabled = 0xF0F0F0, ColorMirrorDisabledTo = clNone;
    TGradientDirection Gradient = ggVertical, GradientMirror = ggVertical, GradientHot = ggRadial,
                       GradientMirrorHot = ggRadial, GradientDown = ggRadial, GradientMirrorDown = ggRadial,
                       GradientChecked = ggRadial;
};

class TGlowButton : public TButton {
    ZENTRA_CLASS
public:
    explicit TGlowButton(TComponent* owner);
    TGlowButtonAppearance& Appearance() { return m_appearance; }
    const TGlowButtonAppearance& Appearance() const { return m_appearance; }
    void SetAppearance(const TGlowButtonAppearance& a)
    {
        m_appearance = a;
        Invalidate();
    }

    TPopupMenu* DropDownMenu() const { return m_dropDownMenu.get(); }
    void SetDropDownMenu(TPopupMenu* menu)
    {
        m_dropDownMenu = menu;
        Invalidate();
    }
    // A separate arrow part that alone opens the menu; without it the whole button does.
    bool DropDownSplit() const { return m_dropDownSplit; }
    void SetDropDownSplit(bool on)
    {
        m_dropDownSplit = on;
        Invalidate();
    }
    bool DropDownButton() const { return m_dropDownButton; }
    void SetDropDownButton(bool on)
    {
        m_dropDownButton = on;
        Invalidate();
    }
    TDropDownPosition DropDownPosition() const { return m_dropDownPosition; }
    void SetDropDownPosition(TDropDownPosition p)
    {
        m_dropDownPosition = p;
        Invalidate();
    }
    TDropDownDirection DropDownDirection() const { return m_dropDownDirection; }
    void SetDropDownDirection(TDropDownDirection d) { m_dropDownDirection = d; }
    bool Opaque() const { return m_opaque; }
    void SetOpaque(bool on)
    {
        m_opaque = on;
        Invalidate();
    }
    bool Checked() const { return m_checked; }
    void SetChecked(bool on)
    {
        m_checked = on;
        Invalidate();
    }
    // A picture drawn in the button's middle (before the caption when there is one); a
    // null icon draws nothing.
    const QIcon& Icon() const { return m_icon; }
    void SetIcon(const QIcon& icon)
    {
        m_icon = icon;
        Invalidate();
    }

    // Opens the drop-down menu under the button (it shows only with a user interface).
    void DoDropDown();
    // OnClick; without a split part, a button with a drop-down menu also opens it.
    void Click() override;
    void Paint(TCanvas& canvas) override;
    // A press on the split arrow part opens the menu; elsewhere the button shows pressed.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // The focus frame follows the focus.
    void DoEnter() override;
    void DoExit() override;

private:
    TGlowButtonAppearance m_appearance;
    QIcon m_icon;
    TRef<TPopupMenu> m_dropDownMenu;
    bool m_dropDownSplit = true, m_dropDownButton = false, m_opaque = true, m_checked = false;
    bool m_down = false;
    bool m_arrowPressed = false;  // the click that follows a press on the arrow is not one
    TDropDownPosition m_dropDownPosition = dpRight;
    TDropDownDirection m_dropDownDirection = ddDown;
};

}  // namespace zentra
