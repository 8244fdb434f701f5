/*
 * Reads the settings of the remote service from the application's registry key into one structure,
 * and words a warning for a service that would listen without TLS. The port is the exception: it
 * comes from the application object. The warning needs only the server options, so it can be asked
 * for once they are filled.
 */
#include "agents/appl_remote_settings.h"

#include "core/appl.h"
#include "core/zserver.h"

namespace zentra {

QString SettingsReader::text(const char* name) const
{
    // An application without a registry key reads every text as empty, without touching the
    // registry.
    return m_key.isEmpty() ? QString()
                           : m_appl.ReadRegistryConfig(m_key, QString::fromLatin1(name), false, nullptr).trimmed();
}

TRemoteServiceSettings ReadRemoteServiceSettings(TDAppl& appl, const TZServer& application)
{
    const SettingsReader read(appl, application.RegistryKeyName);
    TRemoteServiceSettings settings;
    TROServerOptions& server = settings.server;
    // Text that is no number gives port 0.
    server.port = application.ServerPort.trimmed().toInt();
    server.listenAddress = read.text("REMOTE_LISTEN_ADDRESS");
    // Without a setting the service listens on all interfaces, so limiting it to this computer
    // takes an explicit loopback address.
    if (server.listenAddress.isEmpty())
        server.listenAddress = kAllInterfaces;
    server.certificateFile = read.text("REMOTE_TLS_CERTIFICATE");
    server.privateKeyFile = read.text("REMOTE_TLS_KEY");
    read.number("REMOTE_MAX_REQUEST_BYTES", server.maxRequestBytes);
    read.number("REMOTE_MAX_LOGIN_REQUEST_BYTES", server.maxLoginRequestBytes);
    read.number("REMOTE_REQUEST_SECONDS", server.requestTimeoutSeconds);
    read.number("REMOTE_KEEPALIVE_SECONDS", server.keepAliveIdleSeconds);
    read.number("REMOTE_MAX_CONNECTIONS", server.maxConnections);
    read.number("REMOTE_MAX_CONNECTIONS_PER_ADDRESS", server.maxConnectionsPerAddress);
    read.number("REMOTE_MAX_MESSAGE_BYTES", settings.messages.maxMessageBytes);
    read.number("REMOTE_MAX_LOGIN_MESSAGE_BYTES", settings.messages.maxLoginMessageBytes);
    read.number("LOGIN_FREE_FAILURES", settings.logins.freeFailures);
    read.number("LOGIN_MAX_WAIT_SECONDS", settings.logins.maxWaitSeconds);
    // The statements of received requests.
    read.number("REMOTE_STATEMENT_SECONDS", settings.statements.timeLimitMs, 1000, 24 * 3600);
    read.number("REMOTE_RESULT_MAX_ROWS", settings.statements.maxRows);
    read.number("REMOTE_RESULT_MAX_BYTES", settings.statements.maxBytes);
    // Only "YES", in upper or lower case, switches TLS on for the client side; a missing value,
    // "1" or "true" leaves it off.
    settings.clientTls = read.text("REMOTE_TLS").compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0;
    settings.caCertificateFile = read.text("REMOTE_TLS_CA");
    return settings;
}

QString ClearTextWarning(const TROServerOptions& options)
{
    // TLS counts only with both files named: a certificate without its key still brings the
    // warning. Whether the files exist or can be read is not looked at here.
    const bool tls = !options.certificateFile.isEmpty() && !options.privateKeyFile.isEmpty();
    if (tls || IsLoopbackAddress(options.listenAddress))
        return {};
    return QStringLiteral("WARNING : the remote service listens on %1 without TLS: passwords and data cross the "
                          "network in clear text (set REMOTE_TLS_CERTIFICATE and REMOTE_TLS_KEY, or "
                          "REMOTE_LISTEN_ADDRESS 127.0.0.1)")
        .arg(options.listenAddress);
}

}  // namespace zentra
