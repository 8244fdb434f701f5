#pragma once
// TDAppl: the application object, one per process. It owns the installed applications,
// the session contexts, the logs and the settings every layer reads.

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

namespace zentra {

class TDAppl {
public:
    TDAppl();
    ~TDAppl();
    TDAppl(const TDAppl&) = delete;
    TDAppl& operator=(const TDAppl&) = delete;

    // The application object of this process, or none (tools and tests may run without).
    static TDAppl* Instance();

    // --- Diagnostics (logs, traces) ---
    // 0 = off; any other value = on; 5 also traces every value the resource readers read.
    std::atomic<int> DebugLog{0};
    void WriteTrace(const QString& text);

    // --- Resource files ---
    // Set at start-up, cleared at login for a user who is not an administrator: resource
    // streams are written back to their files only while it is set (or under AGENTS).
    std::atomic<bool> ResourceSavePermission{false};
    // Handle of the resource stream opened last; -1 when none is open.
    std::atomic<int> OpenResourceHandle{-1};
    // Forms are built without their user interface; resources come from the resources folder.
    std::atomic<bool> HelpMode{false};

    // Guards the session pool, the lookup of installed applications and every write of
    // the daily log and the transaction file.
    std::recursive_mutex PoolLock;

private:
    static std::atomic<TDAppl*> s_instance;
};

}  // namespace zentra
