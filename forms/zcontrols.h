#pragma once
// The platform's own base classes between the component model's window and control
// classes and the form runtime's: one per framework class the runtime derives from, so
// that the runtime's classes share names and can gain common behaviour in one place. They
// add nothing of their own.

#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"

namespace zentra {

class TZForm : public TForm {
    ZENTRA_CLASS
public:
    explicit TZForm(TComponent* owner) : TForm(owner) {}
};

class TZPanel : public TPanel {
    ZENTRA_CLASS
public:
    explicit TZPanel(TComponent* owner) : TPanel(owner) {}
};

class TZScrollBar : public TScrollBar {
    ZENTRA_CLASS
public:
    explicit TZScrollBar(TComponent* owner) : TScrollBar(owner) {}
};

}  // namespace zentra
