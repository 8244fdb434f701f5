// Every class of the component layer, registered for lookup by name (form files, scripts,
// the inspector) before the first lookup.

#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/grids.h"
#include "platform/ui/html_label.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"

namespace zentra {

// Calls StaticClassInfo on every listed class, and that call is what builds the class description:
// as std_controls.cpp shows, the description is a function-local static that DefineClass makes on
// the first call. Running this function a second time builds nothing new, since the stored
// pointers are simply handed back. It must run before names are looked up, because a class whose
// StaticClassInfo has not yet been called has no description to be found. A new component class
// needs its own entry here for the same reason.
void RegisterStandardClasses()
{
    // The array exists for the calls in its initializer, not for the pointers it collects. The
    // elements of a braced list are evaluated from left to right, so the classes are defined in
    // the order written, with TControl ahead of TWinControl, for example. The cast to void below
    // only keeps the compiler from reporting an unused variable.
    const TClassInfo* all[] = {
        TPersistent::StaticClassInfo(),
        TComponent::StaticClassInfo(),
        TFont::StaticClassInfo(),
        TPen::StaticClassInfo(),
        TBrush::StaticClassInfo(),
        TCanvas::StaticClassInfo(),
        TStrings::StaticClassInfo(),
        TStringList::StaticClassInfo(),
        TControl::StaticClassInfo(),
        TWinControl::StaticClassInfo(),
        TGraphicControl::StaticClassInfo(),
        TCustomControl::StaticClassInfo(),
        TScrollingWinControl::StaticClassInfo(),
        TControlScrollBar::StaticClassInfo(),
        TCustomForm::StaticClassInfo(),
        TForm::StaticClassInfo(),
        TScrollBox::StaticClassInfo(),
        TLabel::StaticClassInfo(),
        TCustomEdit::StaticClassInfo(),
        TEdit::StaticClassInfo(),
        TMemo::StaticClassInfo(),
        TButtonControl::StaticClassInfo(),
        TButton::StaticClassInfo(),
        TCheckBox::StaticClassInfo(),
        TRadioButton::StaticClassInfo(),
        TCustomListControl::StaticClassInfo(),
        TComboBox::StaticClassInfo(),
        TListBox::StaticClassInfo(),
        TScrollBar::StaticClassInfo(),
        TPanel::StaticClassInfo(),
        TPaintBox::StaticClassInfo(),
        TPicture::StaticClassInfo(),
        TImage::StaticClassInfo(),
        TSplitter::StaticClassInfo(),
        TTimer::StaticClassInfo(),
        TStringGrid::StaticClassInfo(),
        TTabSheet::StaticClassInfo(),
        TPageControl::StaticClassInfo(),
        TTreeNodes::StaticClassInfo(),
        TTreeView::StaticClassInfo(),
        TProgressBar::StaticClassInfo(),
        TToolButton::StaticClassInfo(),
        TToolBar::StaticClassInfo(),
        TStatusBar::StaticClassInfo(),
        TMenuItem::StaticClassInfo(),
        TMenu::StaticClassInfo(),
        TMainMenu::StaticClassInfo(),
        TPopupMenu::StaticClassInfo(),
        TCommonDialog::StaticClassInfo(),
        TOpenDialog::StaticClassInfo(),
        TSaveDialog::StaticClassInfo(),
        TFontDialog::StaticClassInfo(),
        TColorDialog::StaticClassInfo(),
        TApplication::StaticClassInfo(),
        TScreen::StaticClassInfo(),
        TGlowButton::StaticClassInfo(),
        THtmlLabel::StaticClassInfo(),
    };
    (void)all;
}

}  // namespace zentra
