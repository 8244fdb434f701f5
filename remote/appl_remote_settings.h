#pragma once
// The settings of the remote service, read from the registry key of the application it
// serves. Every bound has a default that suits an installation; a value set in the key
// replaces it.
//
//   REMOTE_LISTEN_ADDRESS     the address the server listens on; every interface when
//                             unset, as before (the demo sets 127.0.0.1)
//   REMOTE_TLS_CERTIFICATE    PEM certificate (chain) of the server; with the key: HTTPS
//   REMOTE_TLS_KEY            PEM private key of that certificate
//   REMOTE_TLS                "YES": this instance calls its server over HTTPS
//   REMOTE_TLS_CA             PEM file the server's certificate is checked against: the
//                             issuing CA, or the server's own certificate to pin it
//   REMOTE_COMPRESS_REPLIES   "BEYOND_NETWORK": replies to clients on this machine's own
//                             networks travel uncompressed (a fast local network); by
//                             default only clients on this machine get them so
//   REMOTE_MAX_REQUEST_BYTES, REMOTE_MAX_LOGIN_REQUEST_BYTES, REMOTE_MAX_MESSAGE_BYTES,
//   REMOTE_MAX_LOGIN_MESSAGE_BYTES,
//   REMOTE_REQUEST_SECONDS, REMOTE_MIN_BODY_BYTES_PER_SECOND, REMOTE_KEEPALIVE_SECONDS,
//   REMOTE_MAX_CONNECTIONS,
//   REMOTE_MAX_CONNECTIONS_PER_ADDRESS, LOGIN_FREE_FAILURES, LOGIN_MAX_WAIT_SECONDS
//                             the bounds of TROServerOptions, TMessageLimits and
//                             TLoginThrottleOptions
//
// What each statement a received request runs may cost (db::StatementBounds):
//   REMOTE_STATEMENT_SECONDS  its time, from its start to its last row (5)
//   REMOTE_RESULT_MAX_ROWS    the rows of its result (1,000,000)
//   REMOTE_RESULT_MAX_BYTES   the bytes its result holds (256 MiB)
//
// The web pages (web/web_page_service.h) read the same key:
//   WEB_PORT                  the port (default 8092)
//   WEB_LISTEN_ADDRESS        the address (default 127.0.0.1); any other address makes
//                             every page need a logged-in user
//   WEB_MAX_CONNECTIONS, WEB_MAX_CONNECTIONS_PER_ADDRESS, WEB_IDLE_SECONDS,
//   WEB_BUSY_FIRST_BYTE_SECONDS, WEB_REQUEST_SECONDS
//                             the bounds of THttpDaemonOptions
//   WEB_ALLOWED_HOSTS         the names a request's Host header may give besides the
//                             listen address (comma-separated, "name" or "name:port"),
//                             for a proxy or a DNS name of the host
//   WEB_LOGIN_ON_LOOPBACK     "YES": the pages need a login on loopback too
//   WEB_CLEAR_TEXT            "YES": pages beyond loopback are served without TLS (with a
//                             warning); otherwise they open there only with
//                             REMOTE_TLS_CERTIFICATE and REMOTE_TLS_KEY, which they
//                             serve HTTPS with

#include "comm/http_daemon.h"
#include "comm/remote_server.h"
#include "comm/remote_service.h"
#include "platform/db/statement_bounds.h"
#include "remote/login_services_throttle.h"

#include <QStringList>

#include <limits>

namespace zentra {

class ProcessContext;
class TZServer;

// Statements of received requests: a few seconds each, results a server holds with ease.
inline constexpr db::StatementBounds kDefaultRequestStatementBounds{5000, 1'000'000, 256 * 1024 * 1024};

struct TRemoteServiceSettings {
    TROServerOptions server;
    TMessageLimits messages;
    TCompressScope replyCompression = TCompressScope::BeyondMachine;
    TLoginThrottleOptions logins;
    db::StatementBounds statements = kDefaultRequestStatementBounds;
    bool clientTls = false;
    QString caCertificateFile;
};

// Reads the values of an application's registry key (none when it names no key).
class SettingsReader {
public:
    SettingsReader(ProcessContext& appl, const QString& key) : m_appl(appl), m_key(key) {}

    QString text(const char* name) const;

    // A positive whole number below `limit`, times `scale`; the default stays when the
    // value is unset or not such a number.
    template <typename T>
    void number(const char* name, T& value, qint64 scale = 1, qint64 limit = std::numeric_limits<qint64>::max()) const
    {
        bool ok = false;
        const qint64 read = text(name).toLongLong(&ok);
        if (ok && read > 0 && read < limit)
            value = T(read * scale);
    }

private:
    ProcessContext& m_appl;
    QString m_key;
};

// The address an installation listens on when it names none.
inline const QString kAllInterfaces = QStringLiteral("0.0.0.0");

TRemoteServiceSettings ReadRemoteServiceSettings(ProcessContext& appl, const TZServer& application);

// The warning a host that listens beyond this machine without TLS writes at its start;
// empty when there is nothing to warn of.
QString ClearTextWarning(const TROServerOptions& options);

struct TWebPageSettings {
    THttpDaemonOptions daemon;
    QStringList allowedHosts;  // lower case
    bool loginOnLoopback = false;
    bool clearTextAllowed = false;
};

TWebPageSettings ReadWebPageSettings(ProcessContext& appl, const TZServer& application);

// Whether the web pages may open with these settings; the reason they may not in `why`,
// and the warning to write at their start in `warning`.
bool WebPagesMayOpen(const TWebPageSettings& settings, QString& why, QString& warning);

}  // namespace zentra
