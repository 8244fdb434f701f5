/*
 * Answers most of what forms ask from two sources: the process context, read at each call so that
 * changed settings show at once, and the optional ports, tested at each call because any of them
 * may be unset.
 */
#include "forms/form_host.h"

#include "core/context/process_context.h"
#include "core/form_dock.h"

namespace zentra {

FormHost::FormHost(ProcessContext& context, ScriptEngine& engine) : m_context(context), m_engine(engine) {}

FormHost::~FormHost() = default;

bool FormHost::NoUserInterface() const
{
    return m_context.HelpMode;
}

const ApplSettings& FormHost::Settings() const
{
    return m_context.Settings;
}

QDateTime FormHost::Now() const
{
    return m_context.Clock();
}

bool FormHost::WheelScrolling() const
{
    return m_context.WheelScrolling;
}

bool FormHost::HasMainWindow() const
{
    return Ports.HasMainWindow && Ports.HasMainWindow();
}

FormDock* FormHost::Dock() const
{
    return Ports.Dock ? Ports.Dock() : nullptr;
}

void FormHost::ScreenUpdate(bool begin) const
{
    if (Ports.ScreenUpdate)
        Ports.ScreenUpdate(begin);
}

// The reference can be assigned through. Once the port is set it leads to the port's variable, and
// m_openedLast is not copied there.
TDForm*& FormHost::OpenedLast()
{
    return Ports.OpenedLast ? Ports.OpenedLast() : m_openedLast;
}

void FormHost::QueueOpenOption(const QString& entry)
{
    OpenOptions() << entry;
}

QStringList& FormHost::OpenOptions()
{
    return Ports.OpenOptions ? Ports.OpenOptions() : m_openOptions;
}

}  // namespace zentra
