/*
 * Turns the text values of an application's registry key into typed settings for the remote
 * service and for the web pages, and judges whether their listen addresses may be used without
 * TLS. Both readers go through one SettingsReader, whose number() overwrites a field only when the
 * text is a usable number, so the defaults built into the option structs survive a missing or
 * malformed value. ClearTextWarning and WebPagesMayOpen then work on the filled structs alone and
 * read nothing from the registry.
 */
#include "remote/appl_remote_settings.h"

#include "core/context/process_context.h"
#include "core/context/zserver.h"

namespace zentra {

QString SettingsReader::text(const char* name) const
{
    // Without a key the registry is not asked and every value reads as unset. Trimming lets " YES
    // " match the YES comparisons below and makes a blank value count as empty.
    return m_key.isEmpty() ? QString()
                           : m_appl.ReadRegistryConfig(m_key, QString::fromLatin1(name), false, nullptr).trimmed();
}

TRemoteServiceSettings ReadRemoteServiceSettings(ProcessContext& appl, const TZServer& application)
{
    const SettingsReader read(appl, application.RegistryKeyName);
    TRemoteServiceSettings settings;
    TROServerOptions& server = settings.server;
    // The port comes from the application itself, not from its key; text that is no number gives
    // 0.
    server.port = application.ServerPort.trimmed().toInt();
    server.listenAddress = read.text("REMOTE_LISTEN_ADDRESS");
    if (server.listenAddress.isEmpty())
        server.listenAddress = kAllInterfaces;
    server.certificateFile = read.text("REMOTE_TLS_CERTIFICATE");
    server.privateKeyFile = read.text("REMOTE_TLS_KEY");
    read.number("REMOTE_MAX_REQUEST_BYTES", server.maxRequestBytes);
    read.number("REMOTE_MAX_LOGIN_REQUEST_BYTES", server.maxLoginRequestBytes);
    read.number("REMOTE_REQUEST_SECONDS", server.requestTimeoutSeconds);
    read.number("REMOTE_MIN_BODY_BYTES_PER_SECOND", server.minBodyBytesPerSecond);
    read.number("REMOTE_KEEPALIVE_SECONDS", server.keepAliveIdleSeconds);
    read.number("REMOTE_MAX_CONNECTIONS", server.maxConnections);
    read.number("REMOTE_MAX_CONNECTIONS_PER_ADDRESS", server.maxConnectionsPerAddress);
    read.number("REMOTE_MAX_MESSAGE_BYTES", settings.messages.maxMessageBytes);
    read.number("REMOTE_MAX_LOGIN_MESSAGE_BYTES", settings.messages.maxLoginMessageBytes);
    settings.replyCompression = CompressScopeOf(read.text("REMOTE_COMPRESS_REPLIES"));
    read.number("LOGIN_FREE_FAILURES", settings.logins.freeFailures);
    read.number("LOGIN_MAX_WAIT_SECONDS", settings.logins.maxWaitSeconds);
    // The statements of received requests.
    read.number("REMOTE_STATEMENT_SECONDS", settings.statements.timeLimitMs, 1000, 24 * 3600);
    read.number("REMOTE_RESULT_MAX_ROWS", settings.statements.maxRows);
    read.number("REMOTE_RESULT_MAX_BYTES", settings.statements.maxBytes);
    // Only YES, in any case, switches this on; "1" or "true" counts as no. This and the CA file
    // concern the calls this instance makes, so they stay outside the server options.
    settings.clientTls = read.text("REMOTE_TLS").compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0;
    settings.caCertificateFile = read.text("REMOTE_TLS_CA");
    return settings;
}

QString ClearTextWarning(const TROServerOptions& options)
{
    // A certificate without its key, or a key without its certificate, counts as no TLS.
    const bool tls = !options.certificateFile.isEmpty() && !options.privateKeyFile.isEmpty();
    if (tls || IsLoopbackAddress(options.listenAddress))
        return {};
    return QStringLiteral("WARNING : the remote service listens on %1 without TLS: passwords and data cross the "
                          "network in clear text (set REMOTE_TLS_CERTIFICATE and REMOTE_TLS_KEY, or "
                          "REMOTE_LISTEN_ADDRESS 127.0.0.1)")
        .arg(options.listenAddress);
}

TWebPageSettings ReadWebPageSettings(ProcessContext& appl, const TZServer& application)
{
    const SettingsReader read(appl, application.RegistryKeyName);
    TWebPageSettings settings;
    THttpDaemonOptions& options = settings.daemon;
    // Assigned only when set, so the daemon's own default address stays otherwise.
    if (const QString address = read.text("WEB_LISTEN_ADDRESS"); !address.isEmpty())
        options.listenAddress = address;
    // The limit is exclusive: 65535 is the highest port accepted, and 65536 leaves the default.
    read.number("WEB_PORT", options.port, 1, 65536);
    read.number("WEB_MAX_CONNECTIONS", options.maxConnections, 1, 1000000);
    read.number("WEB_MAX_CONNECTIONS_PER_ADDRESS", options.maxConnectionsPerAddress, 1, 1000000);
    // Given in seconds, kept in milliseconds: 30 becomes 30000. The limit applies before scaling,
    // so the largest result is 999,999,000, which still fits a 32-bit int.
    read.number("WEB_IDLE_SECONDS", options.idleTimeoutMs, 1000, 1000000);
    read.number("WEB_BUSY_FIRST_BYTE_SECONDS", options.busyFirstByteTimeoutMs, 1000, 1000000);
    read.number("WEB_REQUEST_SECONDS", options.requestTimeoutMs, 1000, 1000000);
    options.certificateFile = read.text("REMOTE_TLS_CERTIFICATE");
    options.privateKeyFile = read.text("REMOTE_TLS_KEY");
    // "Pos1, ,shop:8092" gives "pos1" and "shop:8092". SkipEmptyParts drops only truly empty
    // parts, so a part of blanks has to be caught after trimming.
    for (const QString& host : read.text("WEB_ALLOWED_HOSTS").split(u',', Qt::SkipEmptyParts))
        if (const QString name = host.trimmed().toLower(); !name.isEmpty())
            settings.allowedHosts << name;
    const auto yes = [&read](const char* name) {
        return read.text(name).compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0;
    };
    settings.loginOnLoopback = yes("WEB_LOGIN_ON_LOOPBACK");
    settings.clearTextAllowed = yes("WEB_CLEAR_TEXT");
    return settings;
}

// Three outcomes: true with both texts empty (TLS or loopback), false with `why` filled, or true
// with `warning` filled. Both are cleared first so that text from an earlier call cannot be taken
// for this one's answer.
bool WebPagesMayOpen(const TWebPageSettings& settings, QString& why, QString& warning)
{
    why.clear();
    warning.clear();
    const THttpDaemonOptions& options = settings.daemon;
    if (options.Tls() || IsLoopbackAddress(options.listenAddress))
        return true;
    // Beyond loopback, clear text needs the explicit WEB_CLEAR_TEXT consent, whereas the remote
    // service only gets a warning from ClearTextWarning.
    if (!settings.clearTextAllowed) {
        why = QStringLiteral("The web pages are not opened on %1 in clear text: set REMOTE_TLS_CERTIFICATE and "
                             "REMOTE_TLS_KEY to serve them over HTTPS (or WEB_CLEAR_TEXT YES)")
                  .arg(options.listenAddress);
        return false;
    }
    warning = QStringLiteral("WARNING : the web pages are served on %1 without TLS: passwords and data cross the "
                             "network in clear text (set REMOTE_TLS_CERTIFICATE and REMOTE_TLS_KEY)")
                  .arg(options.listenAddress);
    return true;
}

}  // namespace zentra
