#include "core/shared_dialogs_flat_combo.h"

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

}  // namespace zentra
