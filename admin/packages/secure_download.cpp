/*
 * Fetches one file over HTTPS into memory and turns each way it can fail into an EDownloadError
 * with a readable reason. DownloadFile checks the address first, then sets up trust, redirects and
 * timeouts on the client, and then collects the body piece by piece under a size limit. Transport
 * errors and replies other than 200 are told apart at the end.
 */
#include "admin/packages/secure_download.h"

#include <httplib.h>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <QUrl>

namespace zentra {

namespace {

// Canceled is what httplib reports when the receiver returns false, and the receiver in
// DownloadFile does so for one reason, the size limit. A second reason to stop would need its own
// text.
QString reasonOf(httplib::Error error)
{
    switch (error) {
    case httplib::Error::SSLServerVerification: return QStringLiteral("the server's certificate is not trusted");
    case httplib::Error::SSLConnection: return QStringLiteral("no secure connection could be made");
    case httplib::Error::Connection: return QStringLiteral("the server cannot be reached");
    case httplib::Error::Canceled: return QStringLiteral("the file is larger than allowed");
    default: return QString::fromStdString(httplib::to_string(error));
    }
}

}  // namespace

QString AddressFolder(const QString& url)
{
    const qsizetype slash = std::max(url.lastIndexOf(u'/'), url.lastIndexOf(u'\\'));
    return slash < 0 ? QString() : url.left(slash);
}

QByteArray DownloadFile(const QString& url, const DownloadSettings& settings)
{
    // Backslashes must be turned before parsing, as strict mode rejects them.
    const QUrl address(QString(url).replace(u'\\', u'/'), QUrl::StrictMode);
    if (!address.isValid() || address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || address.host().isEmpty())
        throw EDownloadError(
            QStringLiteral("%1 is no https address: code is downloaded over verified HTTPS only").arg(url));

    httplib::SSLClient client(address.host().toStdString(), address.port(443));
    if (!settings.certificateAuthorities.isEmpty()) {
        client.set_ca_cert_path(settings.certificateAuthorities.toStdString());
        // The file may hold the server's own certificate rather than its issuer's.
        if (SSL_CTX* context = client.ssl_context())
            X509_STORE_set_flags(SSL_CTX_get_cert_store(context), X509_V_FLAG_PARTIAL_CHAIN);
    }
    client.enable_server_certificate_verification(true);
    // A redirect therefore comes back as its 3xx status and fails the test for 200 below.
    client.set_follow_location(false);
    client.set_connection_timeout(settings.timeoutSeconds, 0);
    client.set_read_timeout(settings.timeoutSeconds, 0);

    QByteArray body;
    const std::string path = address.path(QUrl::FullyEncoded).toStdString();
    httplib::Result result = client.Get(path.empty() ? std::string("/") : path, [&](const char* data, size_t length) {
        // Tested before appending, so the body can't outgrow the limit: with maxBytes 100 and 90
        // held, a piece of 10 is taken and one of 11 ends the transfer.
        if (body.size() + static_cast<qint64>(length) > settings.maxBytes)
            return false;
        body.append(data, static_cast<qsizetype>(length));
        return true;
    });
    if (!result)
        throw EDownloadError(QStringLiteral("%1 cannot be downloaded: %2").arg(url, reasonOf(result.error())));
    if (result->status != 200)
        throw EDownloadError(
            QStringLiteral("%1 cannot be downloaded: the server answered %2").arg(url).arg(result->status));
    return body;
}

}  // namespace zentra
