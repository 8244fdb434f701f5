#pragma once
// Holds the process in maintenance while it lives: received commands are not
// executed (here or from other computers) and the scheduler skips its runs, so nothing
// touches tables that are being altered. This is the one flag for that purpose; the way
// out, an exception included, puts it back as it was, so a failed job never leaves the
// server refusing every request.

namespace zentra {

class ProcessContext;

class MaintenanceScope {
public:
    explicit MaintenanceScope(ProcessContext& process);
    ~MaintenanceScope();
    MaintenanceScope(const MaintenanceScope&) = delete;
    MaintenanceScope& operator=(const MaintenanceScope&) = delete;

private:
    ProcessContext& m_process;
    bool m_previous;
};

}  // namespace zentra
