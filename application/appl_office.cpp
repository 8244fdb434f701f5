/*
 * Connects the shared Word and Excel servers on demand and drops them again. Both applications run
 * through the same two helpers and differ only in their slot in appl.Office, the application name
 * and the quit flag. A connected server is reused; dropping one empties its slot, so the next
 * connect makes a new object.
 */
#include "application/appl_office.h"

#include "application/appl.h"

#include <memory>

namespace zentra {

namespace {

bool connect(TDAppl& appl, std::shared_ptr<TOfficeServer>& server, const QString& application, const char* routine)
{
    if (server && server->Connected())
        return true;
    if (!server) {
        if (appl.HasService(appl.Services.CreateOfficeServer, routine, "the Office servers"))
            server = appl.Services.CreateOfficeServer(application);
        if (!server) {
            appl.WriteTrace(QStringLiteral("%1: %2 is not connected").arg(QLatin1String(routine), application));
            return false;
        }
    }
    try {
        // A server whose Connect raised stays in its slot, so the next call skips the creation and
        // comes straight here.
        server->Connect();
        return server->Connected();
    } catch (const std::exception& e) {
        appl.LogException(e);
        return false;
    }
}

void disconnect(TDAppl& appl, std::shared_ptr<TOfficeServer>& server, bool quit)
{
    if (!server)
        return;
    // The slot is null before Quit or Disconnect can raise; the local pointer keeps the object
    // alive for both calls.
    std::shared_ptr<TOfficeServer> dropped = std::move(server);
    if (quit && dropped->Connected()) {
        try {
            dropped->Quit();
        } catch (const std::exception& e) {
            appl.LogException(e);
        }
    }
    try {
        dropped->Disconnect();
    } catch (...) {
        // The application may already be gone.
    }
}

}  // namespace

bool ConnectWord(TDAppl& appl)
{
    return connect(appl, appl.Office.Word, QStringLiteral("Word.Application"), "ConnectWord");
}

bool ConnectExcel(TDAppl& appl)
{
    return connect(appl, appl.Office.Excel, QStringLiteral("Excel.Application"), "ConnectExcel");
}

void DisconnectWord(TDAppl& appl)
{
    disconnect(appl, appl.Office.Word, false);
}

void DisconnectExcel(TDAppl& appl)
{
    disconnect(appl, appl.Office.Excel, true);
}

}  // namespace zentra
