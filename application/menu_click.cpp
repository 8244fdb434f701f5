#include "application/menu_click.h"

#include "application/appl.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "forms/hook_ports.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/forms.h"

namespace zentra {

namespace {

bool codeFieldFocused(TDAppl& appl)
{
    if (!appl.Services.HookTopForm)
        return false;
    HookFormPort* top = appl.Services.HookTopForm();
    HookFieldPort* field = top ? top->CurrentField() : nullptr;
    return field && field->HasCodeEditor();
}

// The run-time form that owns the item: the owner itself when it is one, else the top form
// when the item is on that form's menu (a run-time form shows the hook through a view of
// its own, not as the component that owns its menu).
HookFormPort* commandFormOf(TDAppl& appl, const TMenuItem1& item)
{
    if (auto* owner = dynamic_cast<HookFormPort*>(item.Owner()))
        return owner;
    HookFormPort* top = appl.Services.HookTopForm ? appl.Services.HookTopForm() : nullptr;
    return top && item.Owner() && static_cast<TComponent*>(top->FormWindow()) == item.Owner() ? top : nullptr;
}

// The item a tool-bar button stands for: its tag holds the item's address, which counts
// only when its owner really owns an item there.
TMenuItem1* itemOfButton(const TControl& button)
{
    TComponent* owner = button.Owner();
    if (!owner || button.Tag() == 0)
        return nullptr;
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (quintptr(owner->Components(i)) == quintptr(button.Tag()))
            return dynamic_cast<TMenuItem1*>(owner->Components(i));
    return nullptr;
}

// Tags 110 and 111: the values the item's window leaves for the command that follows.
void notePendingValues(MenuClickState& state, const TMenuItem1& item)
{
    auto* owner = dynamic_cast<MenuItemOwnerPort*>(item.Owner());
    if (item.Tag() == kAgentStepItemTag) {
        try {
            state.PendingStepText = owner ? owner->AgentStepValue() : QString();
            state.PendingStep = owner != nullptr;
        } catch (...) {
            state.PendingStep = false;
            state.PendingStepText.clear();
        }
    } else if (item.Tag() == kMailItemTag) {
        try {
            state.PendingMailText = owner ? owner->CurrentMailKey() : QString();
            state.PendingMail = owner != nullptr;
        } catch (...) {
            state.PendingMail = false;
            state.PendingMailText.clear();
        }
    }
}

}  // namespace

MenuClickState& MenuClicksOf(TDAppl& appl)
{
    if (!appl.MenuClicks)
        appl.MenuClicks = std::make_shared<MenuClickState>();
    return *appl.MenuClicks;
}

void DispatchMenuClick(TDAppl& appl, TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem1*>(sender);
    if (!item)
        if (auto* button = dynamic_cast<TToolButton*>(sender))
            item = itemOfButton(*button);
    if (!item || codeFieldFocused(appl))
        return;
    MenuClickState& state = MenuClicksOf(appl);
    state.LastClicked = item;
    notePendingValues(state, *item);
    if (item->Command.isEmpty() || !appl.MainContext)
        return;
    if (!appl.Services.RunScript) {
        appl.WriteTrace(QStringLiteral("DispatchMenuClick: the script engine is not available"));
        return;
    }
    // The player replays the click that follows this line.
    appl.Macro.RecordMenuClick();
    // A run-time form that owns the item is the calling form of its command, so the command
    // reaches the procedures of that form's script.
    HookFormPort* owner = commandFormOf(appl, *item);
    appl.Services.RunScript(item->Command, *appl.MainContext, owner ? owner->RunForm() : nullptr);
}

TNotifyEvent MenuClickEvent(TDAppl& appl)
{
    return [&appl](TObject* sender) { DispatchMenuClick(appl, sender); };
}

}  // namespace zentra
