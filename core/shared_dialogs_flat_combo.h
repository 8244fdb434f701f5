#pragma once
// The flat combo box the forms' own combo box derives from: choosing an item in the list
// shows its text, then fires the click, the change and OnChooseItem, in this order.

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
    TNotifyEvent OnChooseItem;

    // The user picked an item in the drop-down list.
    void ItemIndexFromPeer(int index) override;
    // Closing the list fires the combo box's own OnCloseUp.

protected:
    virtual void DoChooseItem();

private:
    bool m_flatButton = false;
};

class TVexaFlatComboBox : public TVexaCustomFlatComboBox {
public:
    using TVexaCustomFlatComboBox::TVexaCustomFlatComboBox;
};

}  // namespace zentra
