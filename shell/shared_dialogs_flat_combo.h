#pragma once
// The flat combo box the forms' own combo box derives from: choosing an item in the list
// shows its text, then fires the click, the change and OnChooseItem, in this order. With
// the 3-D look switched off it draws itself flat: a one-pixel frame and a flat button.

#include "platform/ui/std_controls.h"

namespace zentra {

class TVexaCustomFlatComboBox : public TComboBox {
public:
    explicit TVexaCustomFlatComboBox(TComponent* owner) : TComboBox(owner) {}

    bool FlatButton() const { return m_flatButton; }
    void SetFlatButton(bool on)
    {
        m_flatButton = on;
        Invalidate();
    }
    // The 3-D look: on, the combo box is drawn as any other.
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool on)
    {
        m_ctl3D = on;
        Invalidate();
    }
    TNotifyEvent OnChooseItem;

    // The user picked an item in the drop-down list.
    void ItemIndexFromPeer(int index) override;
    // Closing the list fires the combo box's own OnCloseUp.
    void Paint(TCanvas& canvas) override;
    // The button's rectangle at the right end: the scroll bar's width plus 2 pixels.
    TRect ButtonRect() const;
    static constexpr int ScrollBarWidth = 17;

protected:
    virtual void DoChooseItem();
    virtual void DrawButton(TCanvas& canvas);

private:
    bool m_flatButton = false;
    bool m_ctl3D = true;
};

class TVexaFlatComboBox : public TVexaCustomFlatComboBox {
public:
    using TVexaCustomFlatComboBox::TVexaCustomFlatComboBox;
};

}  // namespace zentra
