/*
 * Builds the common parts of small dialogs: the frame, a panel over the client area and buttons
 * that end the dialog with a modal result. The form is the owner of the panel and the buttons, so
 * callers use the returned pointers without deleting them. The wheel switch is tied to the form's
 * activation events.
 */
#include "shell/dialog_parts.h"

#include "core/config/wheel_scrolling.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"

namespace zentra {

void SetDialogFrame(TForm* form, const QString& name, int clientWidth, int clientHeight)
{
    form->SetName(name);
    form->SetBorderStyle(bsDialog);
    form->SetFormStyle(fsStayOnTop);
    form->SetPosition(poScreenCenter);
    form->SetClientWidth(clientWidth);
    form->SetClientHeight(clientHeight);
}

TPanel* MakeFillPanel(TForm* form, const QString& name)
{
    auto* panel = new TPanel(form);
    panel->SetName(name);
    panel->SetParent(form);
    panel->SetAlign(alClient);
    panel->SetCaption(QString());
    return panel;
}

TButton* MakeDialogButton(TForm* form, TWinControl* parent, const QString& name, const QString& caption,
                          const TRect& bounds, TModalResult result)
{
    // Owned by the form but placed on `parent`, whose coordinates `bounds` uses.
    auto* button = new TButton(form);
    button->SetName(name);
    button->SetParent(parent);
    button->SetCaption(caption);
    button->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    button->SetModalResult(result);
    return button;
}

void StopWheelScrollingWhileActive(TForm* form)
{
    // Takes both handler slots of the form: a handler assigned to either one later replaces this
    // and breaks the off/on pair.
    form->OnActivate = [](TObject*) { AllowWheelScrolling(false); };
    form->OnDeactivate = [](TObject*) { AllowWheelScrolling(true); };
}

}  // namespace zentra
