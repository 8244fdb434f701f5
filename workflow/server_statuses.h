#pragma once
// Server status records: other installations leave one "*.srv" file each in the folder of
// a shared FTP server (the server's FTP account, SERVER_FTP_*), and "get_servers_statuses"
// reads them into SRV_REC, one row per reporting server and day. A status file's name from
// its fifth character, less ".srv", names the server (RMAIL); its one line holds nine
// comma-separated fields: the report's day (yyyy-mm-dd), the server's and the project's
// names and six counts. The password crosses only inside TLS by default. FTP faults end the action with a line in the trace (the password
// never in it); a database fault is raised.

#include "core/users/server_accounts.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

class TZThread;

constexpr int kMaxStatusFiles = 100;

// What the action reads the files with; the real one is FTP through libcurl.
struct StatusFileSource {
    // The names of the folder's files; raises when the server cannot be reached.
    std::function<QStringList()> list;
    // One file's text; raises when it cannot be read.
    std::function<QByteArray(const QString& name)> read;
};

// How the FTP account is spoken to, from the application's registry key: FTPS (AUTH TLS on the
// control connection, which carries the login;
// the server's certificate verified; SERVER_FTP_CA_FILE trusted besides the system's),
// plain FTP only when SERVER_FTP_CLEAR_TEXT is "1" (traced at each use).
struct FtpTransport {
    QString caFile;
    bool clearText = false;
};
FtpTransport ReadFtpTransport(const TZThread& session);

StatusFileSource FtpStatusFiles(const FtpAccount& account, const FtpTransport& transport);

// The reporting server a status file names, or empty for a name that is no status file.
QString StatusFileServer(const QString& fileName);

// One status line stored for `server` at `now`: the day's row of that server updated or
// a new one added. False (with a trace) for a line that is not nine fields of the kinds
// above; an empty line stores nothing.
bool StoreServerStatus(TZThread& session, const QString& server, const QString& line, const QDateTime& now);

// Reads the first kMaxStatusFiles status files of `files` into SRV_REC; the number stored.
int ReadServerStatuses(TZThread& session, const StatusFileSource& files);

void RegisterServerStatuses();
void UnregisterServerStatuses();

}  // namespace zentra
