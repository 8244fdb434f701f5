// The host's panel with the keyboard, apart from the rest of the host: a reference to a
// panel needs the panel's type, and the panel's own files include the host.

#include "forms/dpanel.h"
#include "forms/form_host.h"

namespace zentra {

TDPanel* FormHost::CurrentPanel() const
{
    return m_currentPanel.get();
}

void FormHost::SetCurrentPanel(TDPanel* panel)
{
    m_currentPanel = panel;
}

}  // namespace zentra
