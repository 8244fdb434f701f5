/*
 * Makes, connects and drops the Word and Excel servers kept in OfficeServers. The public routines
 * pick the server and leave the work to connect() and disconnect(), which log failures and do not
 * throw them for standard exceptions.
 */
#include "builtins/office/office_connection.h"

#include "platform/base/log_sink.h"

#include <memory>

namespace zentra {

namespace {

bool connect(const OfficeServers& office, std::shared_ptr<TOfficeServer>& server, const QString& application,
             const char* routine)
{
    if (server && server->Connected())
        return true;
    if (!server) {
        if (office.Make)
            server = office.Make(application);
        if (!server) {
            LogTrace(QStringLiteral("%1: %2 is not connected").arg(QLatin1String(routine), application));
            return false;
        }
    }
    try {
        // A server whose connection fails stays in its field, so the next call tries it again
        // without making another.
        server->Connect();
        return server->Connected();
    } catch (const std::exception& e) {
        LogError(e);
        return false;
    }
}

void disconnect(std::shared_ptr<TOfficeServer>& server, bool quit)
{
    if (!server)
        return;
    // The field is emptied first, so it holds no server even when quitting or disconnecting fails.
    std::shared_ptr<TOfficeServer> dropped = std::move(server);
    if (quit && dropped->Connected()) {
        try {
            dropped->Quit();
        } catch (const std::exception& e) {
            LogError(e);
        }
    }
    try {
        dropped->Disconnect();
    } catch (...) {
        // The application may already be gone.
    }
}

}  // namespace

bool ConnectWord(OfficeServers& office)
{
    return connect(office, office.Word, QStringLiteral("Word.Application"), "ConnectWord");
}

bool ConnectExcel(OfficeServers& office)
{
    return connect(office, office.Excel, QStringLiteral("Excel.Application"), "ConnectExcel");
}

void DisconnectWord(OfficeServers& office)
{
    disconnect(office.Word, false);
}

void DisconnectExcel(OfficeServers& office)
{
    // Excel is told to quit, whereas DisconnectWord passes false and only disconnects.
    disconnect(office.Excel, true);
}

}  // namespace zentra
