/*
 * Covers the life of the application object and the list of installed applications. While it
 * exists, the object is reachable through Instance and receives the lower layers' log lines
 * through a sink. Applications come from registry subkeys: LoadApplications picks the names,
 * AddApplication configures each one, and AddServer creates and stores it.
 */
#include "application/appl.h"

#include "core/context/local_ip.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/log_sink.h"

namespace zentra {

namespace {
const QString kApplicationsKey = QStringLiteral("Software\\zentravel");
}

std::atomic<TDAppl*> TDAppl::s_instance{nullptr};

namespace {

// Lower layers log through this: the object's daily log, at its debug-log level.
class DailyLogSink final : public LogSink {
public:
    explicit DailyLogSink(TDAppl& appl) : m_appl(appl) {}
    void Trace(const QString& line) override { m_appl.WriteTrace(line); }
    void Notice(const QString& line) override { m_appl.WriteNotice(line); }
    void Error(const std::exception& error) override { m_appl.LogException(error); }
    // Relaxed order is enough because the level is read alone and no other data depends on it.
    int Level() const override { return m_appl.DebugLog.load(std::memory_order_relaxed); }

private:
    TDAppl& m_appl;
};

}  // namespace

TDAppl::TDAppl() : m_logSink(std::make_unique<DailyLogSink>(*this))
{
    s_instance.store(this);
    SetLogSink(m_logSink.get());
}

TDAppl::~TDAppl()
{
    ClearLogSink(m_logSink.get());
    // The exchange clears the pointer only if it still names this object, so another instance
    // stored since is left in place.
    TDAppl* self = this;
    s_instance.compare_exchange_strong(self, nullptr);
    // The closed main window, then the installed applications with their sessions, go
    // before the main window, the service slots and the log that they may still use.
    m_closedMainForm.reset();
    m_servers.clear();
}

TDAppl* TDAppl::Instance()
{
    return s_instance.load();
}

TZServer* TDAppl::AddServer(const QString& name)
{
    auto server = std::make_unique<TZServer>(name);
    TZServer* added = server.get();
    // Runs before the application joins the list and outside the lock. AddApplication fills in the
    // context, key name and Local/Remote only afterwards, so the service cannot rely on them.
    if (Services.PrepareApplication)
        Services.PrepareApplication(*added);
    std::lock_guard lock(PoolLock);
    m_servers.push_back(std::move(server));
    // The list owns the object; the pointer stays valid when the vector grows, because only the
    // owning pointers move.
    return added;
}

void TDAppl::LoadApplications(const QString& name)
{
    if (!Registry.KeyExists(kApplicationsKey))
        return;
    for (const QString& subkey : Registry.SubkeyNames(kApplicationsKey)) {
        if (!name.isEmpty() && subkey != name)
            continue;
        AddApplication(subkey);
    }
}

TZServer* TDAppl::AddApplication(const QString& name)
{
    TZServer* server = AddServer(name);
    server->ServerContext = std::make_unique<TZThread>(QStringLiteral("exe"));
    server->ServerContext->Application = server;
    server->RegistryKeyName = name;
    const QString address = ReadRegistryConfig(name, QStringLiteral("DovaRuzirServer"), false, nullptr);
    // An empty address means hosted here, as does one equal to this machine's own; any other text
    // makes the application remote.
    server->Local = address.isEmpty() || address == LocalIPText();
    server->Remote = !server->Local;
    return server;
}

void TDAppl::SessionEntryFailed(const QString& key, const QString& text)
{
    // The message comes before the end, and each step is skipped when its service is not set.
    if (Services.ShowUserMessage)
        Services.ShowUserMessage(key, text);
    if (Services.EndApplication)
        Services.EndApplication();
}

}  // namespace zentra
