#pragma once
// `GetWebService(host, base URL, path)`: the text of a plain HTTP GET of the base URL
// followed by the path (its blanks as "%20"), through the proxy "<host>:80" when a host is
// given. A failed request is traced and answers an empty text.

#include <QString>

namespace zentra {

class ScriptEngine;

QString GetWebService(const QString& host, const QString& baseUrl, const QString& path);

void RegisterWebServiceCall(ScriptEngine& engine);

}  // namespace zentra
