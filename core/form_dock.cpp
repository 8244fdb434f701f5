/*
 * Undocks a window first, while it still has its parent, then detaches, hides and releases it.
 */
#include "core/form_dock.h"

#include "platform/ui/forms.h"

namespace zentra {

void ReleaseDockedWindow(FormDock* dock, TCustomForm& window)
{
    if (dock)
        dock->UndockForm(&window);
    window.SetParent(nullptr);
    window.Hide();
    window.Release();
}

}  // namespace zentra
