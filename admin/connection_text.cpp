/*
 * Turns connection strings into text for display. One function splits the string at ";" and stars
 * out password values in place, the other parses it and picks a database name by a fixed order of
 * keys. They share no state.
 */
#include "admin/connection_text.h"

#include "platform/db/connection_string.h"

#include <QFileInfo>
#include <QStringList>

namespace zentra {

QString MaskedConnectionString(const QString& connection)
{
    QStringList parts = connection.split(u';');
    for (QString& part : parts) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = part.left(equals).trimmed().toUpper();
        // The key is compared trimmed and in upper case, but the part keeps its own spelling:
        // "Pwd=abc" becomes "Pwd=****".
        if (key == u"PWD" || key.endsWith(u"PASSWORD"))
            part = part.left(equals + 1) + QStringLiteral("****");
    }
    return parts.join(u';');
}

QString DatabaseNameOf(const QString& connection)
{
    db::ConnectionString parsed;
    try {
        parsed = db::ConnectionString::parse(connection);
    } catch (const std::exception&) {
        return {};  // a name is shown, never the text that could not be read
    }
    // A key with a blank value counts as absent, and the search goes on to the next.
    for (const char* key : {"Initial Catalog", "Database"})
        if (const QString name = parsed.value(QLatin1String(key)).trimmed(); !name.isEmpty())
            return name;
    for (const char* key : {"Data Source", "DBQ"}) {
        const QString source = parsed.value(QLatin1String(key)).trimmed();
        if (source.isEmpty())
            continue;
        // A file (the embedded databases) is named by its base name; a server by itself.
        const QFileInfo file(QString(source).replace(u'\\', u'/'));
        // A path separator or a suffix marks the source as a file: "C:\data\shop.mdb" gives
        // "shop", while "SRV1" is returned unchanged.
        return source.contains(u'/') || source.contains(u'\\') || !file.suffix().isEmpty() ? file.completeBaseName()
                                                                                           : source;
    }
    return {};
}

}  // namespace zentra
