#pragma once
// The instance block: eight bytes of named shared memory that every start of one
// executable path under one runtime folder looks at, so that only a limited number of
// instances run per path in the user's session.
//
//   offset 0  uint32  window id of the instance that registered last
//   offset 4  int32   number of instances registered under the name
//
// Shared memory outlives a crashed process, so a lock file next to the block tells
// whether anybody registered is still alive: every registered instance holds a shared
// lock on it; a start that can take it exclusively knows the count is stale. A second
// lock file serialises two starts at the same moment.

#include <QString>

#include <cstdint>

namespace zentra {

class InstanceBlock {
public:
    InstanceBlock() = default;
    ~InstanceBlock();  // gives the registration back, as Release() does
    InstanceBlock(const InstanceBlock&) = delete;
    InstanceBlock& operator=(const InstanceBlock&) = delete;

    // The block name of an executable path: the path with every separator removed,
    // the rest unchanged ("/opt/demo/zentra" -> "optdemozentra").
    static QString BlockName(const QString& executablePath);
    // The name of the shared-memory object of a block under `lockFolder`: "/" + block name
    // + "." + the user's id (a hash of these when too long for a shared-memory name) + "."
    // + a short hash of the folder, so that each folder has a block of its own.
    static QString SharedMemoryName(const QString& blockName, const QString& lockFolder);
    // Folder of the lock files: the user's private runtime folder, which stands for his
    // login session: instances started under different folders do not see each other.
    static QString LockFolder();

    // Registers this start under the block name of `executablePath`. Returns true when the
    // start is refused (`limit` instances are registered already): the caller ends the
    // process and may hand over to the window of RunningWindow(). Raises EOSError when the
    // block cannot be created or the lock files cannot be opened.
    bool CheckPreviousInstance(const QString& executablePath, uint32_t window, int limit);

    // Gives back this process's registration (once; nothing after a refused start).
    void Release();

    const QString& Name() const { return m_name; }
    // The window id stored by the registered instance (read when the start was refused).
    uint32_t RunningWindow() const { return m_runningWindow; }
    bool IsRegistered() const { return m_registered; }

private:
    QString m_name;
    QString m_lockFolder;  // of the start that registered
    int m_aliveFd = -1;    // shared lock while registered
    uint32_t m_runningWindow = 0;
    bool m_registered = false;
};

}  // namespace zentra
