#pragma once
// Forms of a forms test shown as the running program shows them, offscreen: their controls
// get widgets, the application's message hook is in the input chain, and the mouse and
// keys reach them through the window (tests/support/form_keys.h). Made before the form
// opens, so its controls get their widgets as they are created.

#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/peer.h"
#include "shell/appl_hook.h"

namespace zentra::test {

class ShownForms {
public:
    explicit ShownForms(TDAppl& appl)
    {
        ui::SetInteractive(true);
        SetGuiMode(true);
        m_hook = BindAppMessageHook(appl);
    }
    ~ShownForms()
    {
        AppHook::Remove(m_hook);
        SetGuiMode(false);
        ui::SetInteractive(false);
    }
    ShownForms(const ShownForms&) = delete;
    ShownForms& operator=(const ShownForms&) = delete;

private:
    int m_hook = 0;
};

}  // namespace zentra::test
