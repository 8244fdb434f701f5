#pragma once
// Files fetched for installing code (packages, program updates): over HTTPS only, the
// server's certificate verified against the certificate authorities of the setting (the
// system's when it names none), no redirects followed, each file bounded in size. Plain
// http and unverified certificates are refused whatever the address says.

#include "platform/base/exception.h"

#include <QByteArray>
#include <QString>

namespace zentra {

class EDownloadError : public Exception {
public:
    using Exception::Exception;
};

struct DownloadSettings {
    // A PEM file of the certificates to trust (a server's own certificate is trusted as
    // it is); empty: the system's authorities.
    QString certificateAuthorities;
    qint64 maxBytes = 512LL * 1024 * 1024;
    int timeoutSeconds = 60;
};

// The body of a 200 reply to GET `url` ("https://host[:port]/path"; backslashes in the
// path, as the description files write them, are taken as slashes). Raises EDownloadError
// with the reason otherwise.
QByteArray DownloadFile(const QString& url, const DownloadSettings& settings);

// The folder address of a file address: everything before its last "/" or "\".
QString AddressFolder(const QString& url);

}  // namespace zentra
