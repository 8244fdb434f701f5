#include "shell/dialog_parts.h"

#include "core/appl.h"
#include "platform/ui/std_controls.h"

namespace zentra {

TButton* MakeDialogButton(TForm* form, TWinControl* parent, const QString& name, const QString& caption,
                          const TRect& bounds, TModalResult result)
{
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
    form->OnActivate = [](TObject*) {
        if (TDAppl* appl = TDAppl::Instance())
            appl->WheelScrolling = false;
    };
    form->OnDeactivate = [](TObject*) {
        if (TDAppl* appl = TDAppl::Instance())
            appl->WheelScrolling = true;
    };
}

}  // namespace zentra
