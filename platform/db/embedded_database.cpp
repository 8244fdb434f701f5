#include "platform/db/embedded_database.h"

#include "platform/base/path_resolver.h"
#include "platform/db/connection_string.h"

#include <exception>

namespace zentra::db {

QString EmbeddedDatabaseFile(const QString& connectionText)
{
    try {
        const ConnectionString cs = ConnectionString::parse(connectionText);
        const QString provider = cs.value(QStringLiteral("Provider"));
        const QString source = cs.value(QStringLiteral("Data Source"));
        // The providers the connection opens with the embedded SQLite driver.
        const bool embedded = provider.startsWith(u"Microsoft.Jet.OLEDB", Qt::CaseInsensitive)
                              || provider.startsWith(u"Microsoft.ACE.OLEDB", Qt::CaseInsensitive);
        return embedded && !source.isEmpty() ? ResolvePath(source) : QString();
    } catch (const std::exception&) {
        return {};  // no connection string: no file either
    }
}

}  // namespace zentra::db
