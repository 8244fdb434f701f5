#pragma once
// The libraries and style sheets the web pages name, served by the daemon itself so that a
// page asks no other host: jQuery and Bootstrap from the system's packages (libjs-jquery,
// libjs-bootstrap), whatever version the page names, and the pages' own style sheet. Only
// the paths of the table are served; nothing of the request names a file.

#include <QByteArray>
#include <QString>

#include <optional>

namespace zentra {

struct TWebAsset {
    QByteArray contentType;
    QByteArray bytes;
};

// The asset a request's path ("/bootstrap/3.3.5/css/bootstrap.min.css") names, read from
// `javascriptFolder` ("/usr/share/javascript"); none for any other path or a package that
// is not installed.
std::optional<TWebAsset> ReadWebAsset(const QString& path, const QString& javascriptFolder);

}  // namespace zentra
