#pragma once
// The Word and Excel servers the Word and Excel built-ins of the application's script host
// share: one of each, made on first use over the office layer (office_servers.h).

#include <QString>

#include <functional>
#include <memory>

namespace zentra {

class TOfficeServer;

// "Word.Application" or "Excel.Application" made of the office layer's documents; none for
// another name.
std::shared_ptr<TOfficeServer> CreateOfficeServer(const QString& application);

struct OfficeServers {
    std::shared_ptr<TOfficeServer> Word, Excel;
    // The Excel object of the sheet and pivot built-ins, apart from the Excel server.
    std::shared_ptr<TOfficeServer> ScriptExcel;
    // How a server is made when first connected.
    std::function<std::shared_ptr<TOfficeServer>(const QString& application)> Make = CreateOfficeServer;
};

// An Office application object the process drives.
class TOfficeServer {
public:
    virtual ~TOfficeServer() = default;
    // Connects as a new instance of the application; raises on failure.
    virtual void Connect() = 0;
    virtual bool Connected() const = 0;
    virtual void Disconnect() = 0;
    // Tells the application to end (Excel).
    virtual void Quit() = 0;
};

// True once the server is connected; a server that failed to connect is tried again on
// the next call.
bool ConnectWord(OfficeServers& office);
bool ConnectExcel(OfficeServers& office);
// Disconnect (errors ignored) and drop the server; Excel is told to quit first.
void DisconnectWord(OfficeServers& office);
void DisconnectExcel(OfficeServers& office);

}  // namespace zentra
