#pragma once
// The Word and Excel servers the Word and Excel built-ins of the process share: one of
// each, made on first use by the Office built-ins over the office layer
// (CreateOfficeServer, registered by app/).

#include <QString>

#include <memory>

namespace zentra {

class TDAppl;
class TOfficeServer;

struct OfficeServers {
    std::shared_ptr<TOfficeServer> Word, Excel;
    // The Excel object of the sheet and pivot built-ins, apart from the Excel server.
    std::shared_ptr<TOfficeServer> ScriptExcel;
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
bool ConnectWord(TDAppl& appl);
bool ConnectExcel(TDAppl& appl);
// Disconnect (errors ignored) and drop the server; Excel is told to quit first.
void DisconnectWord(TDAppl& appl);
void DisconnectExcel(TDAppl& appl);

}  // namespace zentra
