#pragma once
// What the administrators' tools need of the program above them: filled once by the
// program body on the process context (`context.State<AdminPorts>()`, app/admin_wiring.cpp).
// The project manager and the installation wizard are handed it; the schema read reaches
// it as the process's port (a tool or a test without one goes without the server's file).

#include <QString>

#include <functional>

namespace zentra {

class TZServer;
class TZThread;

struct AdminPorts {
    // A new installed application of that name, prepared as every installed application is.
    std::function<TZServer*(const QString& name)> AddApplication;
    // This process serves the application it installs (the role "INSTALL_SERVER").
    std::function<void()> TakeServerRole;
    // Says on stderr, and in the daily log while it is on, why a start cannot go on.
    std::function<void(const QString& text)> ReportStartError;
    // Asks the program to end: its message loop is not entered, or ends.
    std::function<void()> Terminate;
    // A file of the server's resource folder written to `target` through the file transfer.
    std::function<void(TZThread& session, const QString& name, const QString& target)> CopyFileFromServer;
    // The program's own version number (the update builder's folder and description).
    std::function<int()> ProgramVersion;
    // The session was opened by the offline set-up login, which skips the server: a new
    // database whose System Upgrade makes its first administrator.
    std::function<bool()> OfflineSetUpLogin;
};

}  // namespace zentra
