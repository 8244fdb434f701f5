#pragma once
// The one click handler of the application's menu items, wherever they are shown (the
// main menu, the navigation bar's nodes, the "new" drop-down, the menus of forms, the
// tool-bar buttons that stand for items): it finds the command text of what was clicked
// and runs it with the main session context, the item's owning form as the calling form.

#include "platform/ui/component.h"
#include "platform/ui/control.h"

namespace zentra {

class TDAppl;
class TMenuItem;

// What the dispatcher leaves behind for the command it runs and for later ones; kept by
// the application object (TDAppl::MenuClicks).
struct MenuClickState {
    // The item clicked last (ShowSelectedForm reads it); clears itself when the item goes.
    TRef<TMenuItem> LastClicked;
    // An item of an agent window's action menu (tag 110) leaves the window's step (its
    // agent's OV_STEP) for the next form opened to add a record.
    bool PendingStep = false;
    QString PendingStepText;
    // An item of the mail form's action menu (tag 111) leaves the form's current message.
    bool PendingMail = false;
    QString PendingMailText;
};
MenuClickState& MenuClicksOf(TDAppl& appl);

// What the owner of an item copied into an agent window's or the mail form's action menu
// tells the dispatcher; an owner without it leaves the pending value empty.
class MenuItemOwnerPort {
public:
    virtual ~MenuItemOwnerPort() = default;
    // The value of the variable "OV_STEP" of the window's agent.
    virtual QString AgentStepValue() = 0;
    // The key of the message the mail form shows.
    virtual QString CurrentMailKey() = 0;
};

// Runs the command of the item the sender is or stands for: a TMenuItem1, or a tool-bar
// button whose tag names an item its owner owns (the navigation bar finds the item of the
// node under a press itself and clicks it). Nothing runs for another sender, an empty command, or while the focused
// field of the form on top is a code field (its keys are the code editor's).
void DispatchMenuClick(TDAppl& appl, TObject* sender);
TNotifyEvent MenuClickEvent(TDAppl& appl);

}  // namespace zentra
