#pragma once
// Pieces every small dialog of the application is made of.

#include "platform/ui/control.h"
#include "platform/ui/forms.h"

#include <QString>

namespace zentra {

class TButton;

// A button of `form` on `parent` that closes the dialog with `result`.
TButton* MakeDialogButton(TForm* form, TWinControl* parent, const QString& name, const QString& caption,
                          const TRect& bounds, TModalResult result);

// Panels behind the dialog do not scroll on the wheel while it is the active window.
void StopWheelScrollingWhileActive(TForm* form);

}  // namespace zentra
