#pragma once
// Whether an upgrade sequence is rewriting the platform's own tables in this process:
// meanwhile the scheduler skips its runs and agents publish no activities, yet commands
// still run (the sequence's own requests to the server need them, which the maintenance
// flag would refuse). Set by UpgradeRunningScope for the sequence's whole length, and put
// back on every way out of it.

namespace zentra {

bool UpgradeRunning();

class UpgradeRunningScope {
public:
    UpgradeRunningScope();
    ~UpgradeRunningScope();
    UpgradeRunningScope(const UpgradeRunningScope&) = delete;
    UpgradeRunningScope& operator=(const UpgradeRunningScope&) = delete;

private:
    bool m_previous;
};

}  // namespace zentra
