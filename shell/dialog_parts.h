#pragma once
// Pieces every small dialog of the application is made of.

#include "platform/ui/control.h"
#include "platform/ui/forms.h"

#include <QString>

namespace zentra {

class TButton;
class TPanel;

// The frame every small dialog has: a fixed dialog border, kept above the other windows,
// centred on the screen, with a client area of this size.
void SetDialogFrame(TForm* form, const QString& name, int clientWidth, int clientHeight);
// The panel that fills the dialog and holds its controls.
TPanel* MakeFillPanel(TForm* form, const QString& name);

// A button of `form` on `parent` that closes the dialog with `result`.
TButton* MakeDialogButton(TForm* form, TWinControl* parent, const QString& name, const QString& caption,
                          const TRect& bounds, TModalResult result);

// Panels behind the dialog do not scroll on the wheel while it is the active window.
void StopWheelScrollingWhileActive(TForm* form);

}  // namespace zentra
