#pragma once
// What every session of this process shares and core itself reads: the installed
// applications with the lock of the session pool, the registry that configures them, the
// switches the resource readers obey, who answers the user's questions, the clock, and the
// process's own folder and address. The application object (application/appl.h) is this
// context and more; core and the subsystems reach the context, never the application
// object. There is one per process, or none (tools and tests of a lower layer run without).

#include "core/config/appl_settings.h"
#include "core/context/state_slots.h"
#include "platform/base/registry.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

class UserInteraction;
class TZServer;
class TZThread;

class ProcessContext {
public:
    ProcessContext(const ProcessContext&) = delete;
    ProcessContext& operator=(const ProcessContext&) = delete;

    // The context of this process, or none.
    static ProcessContext* Instance();

    // --- Installed applications ---
    // Case-insensitive, under the pool lock; the first match wins.
    TZServer* FindServer(const QString& name);
    TZThread* FindServerContext(const QString& name);
    int ServerCount() const { return int(m_servers.size()); }
    TZServer* Server(int index) const { return m_servers.at(std::size_t(index)).get(); }
    // Guards the session pool, the lookup of installed applications and every write of
    // the daily log and the transaction file.
    std::recursive_mutex PoolLock;
    // Number of session contexts in the pool ("threads=" of trace lines).
    std::atomic<int> PoolCount{0};
    // A session could not be entered (its connection did not open): the application
    // object tells the user and ends the application; the context alone does nothing.
    virtual void SessionEntryFailed(const QString& key, const QString& text);

    // --- Registry configuration ---
    // With a value name: that one value of the application's key ("" when missing).
    // Without: the full read into `context`, its application and this object.
    QString ReadRegistryConfig(const QString& keyName, const QString& valueName, bool withServerValues,
                               TZThread* context);
    void WriteRegistryConfig(bool allValues, TZThread* context);
    RegistryStore Registry;
    // The installed application is the demo (registry value "ISDEMOAPPLICATION").
    bool DemoApplication = false;

    // The application settings every layer reads (the application file's content).
    ApplSettings Settings;
    // Set while the server's database upgrade runs: received commands are ignored.
    std::atomic<bool> Maintenance{false};

    // --- Resource files ---
    // Set at start-up, cleared at login for a user who is not an administrator: resource
    // streams are written back to their files only while it is set (or under AGENTS).
    std::atomic<bool> ResourceSavePermission{false};
    // Handle of the resource stream opened last; -1 when none is open.
    std::atomic<int> OpenResourceHandle{-1};
    // Forms are built without their user interface; resources come from the resources folder.
    std::atomic<bool> HelpMode{false};

    // --- The user, the clock, the station ---
    // Who answers the questions core and storage ask (core/users/user_interaction.h); none: a
    // process without anyone to ask.
    std::shared_ptr<UserInteraction> User;
    // The clock of the logs and of ApplicationNow (tests set it to cross midnight).
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    // Panels scroll on the mouse wheel only while it is set (modal dialogs clear it).
    bool WheelScrolling = true;
    QString TempFolder;  // the system's temporary folder (at most 100 characters)
    // This computer's IP address text, stored by the session start-up's configuration.
    QString LocalIP;

    // --- Ports ---
    // What a subsystem needs of the layers above it (a message to the user, the top form,
    // the shell's open ...), declared beside the subsystem as a struct of its own and filled
    // once by the program body at registration: `context.State<FormPorts>()`. The ports live
    // and die with this context, so a test's context starts without any.
    template <class T>
    T& State()
    {
        return m_ports.State<T>();
    }
    template <class T>
    T* Find()
    {
        return m_ports.Find<T>();
    }

protected:
    ProcessContext();
    virtual ~ProcessContext();

    std::vector<std::unique_ptr<TZServer>> m_servers;

private:
    static std::atomic<ProcessContext*> s_instance;
    StateSlots m_ports;
};

// The port of type T this process's context holds; none without a context or before the
// program body filled it (a caller then does without, as a tool or a lower layer's test).
template <class T>
T* ProcessPort()
{
    ProcessContext* context = ProcessContext::Instance();
    return context ? context->Find<T>() : nullptr;
}

}  // namespace zentra
