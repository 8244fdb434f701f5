/*
 * Turns a data-link file into a connection string, its SQL dialect and a note for the log.
 * ReadDataLinkFile loads the bytes, and ParseDataLink decodes them, scans the lines and derives
 * dialect and note from the provider. Failures leave as exceptions, so a returned DataLink has a
 * connection string.
 */
#include "admin/data_link_file.h"

#include "platform/base/exception.h"
#include "platform/db/connection.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

namespace zentra {

namespace {

// The first two bytes tell the byte order and are cut off before decoding.
QString decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    // Saved by hand with another editor: read as UTF-8 (plain ASCII among it).
    return QString::fromUtf8(bytes);
}

// Only the first "=" of a part separates key from value, and the first Provider entry wins.
// Without one the result is empty.
QString providerOf(const QString& connection)
{
    for (const QString& part : connection.split(u';')) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals > 0 && part.left(equals).trimmed().compare(u"Provider", Qt::CaseInsensitive) == 0)
            return part.mid(equals + 1).trimmed();
    }
    return {};
}

}  // namespace

DataLink ParseDataLink(const QByteArray& bytes)
{
    if (bytes.size() > kMaxDataLinkBytes)
        throw EReadError(QStringLiteral("The data-link file is larger than %1 bytes").arg(kMaxDataLinkBytes));
    const QStringList lines = decode(bytes).split(QLatin1Char('\n'));
    bool inSection = false;
    DataLink link;
    for (const QString& raw : lines) {
        // Trimming also removes the "\r" that splitting at "\n" leaves behind.
        const QString line = raw.trimmed();
        if (line.compare(u"[oledb]", Qt::CaseInsensitive) == 0) {
            inSection = true;
            continue;
        }
        if (!inSection || line.isEmpty() || line.startsWith(u';'))
            continue;
        // Another section's header ends the search, so a line of that section isn't taken for the
        // connection string.
        if (line.startsWith(u'['))
            break;
        link.connection = line;
        break;
    }
    if (!inSection)
        throw EReadError(QStringLiteral("This is no data-link file: it has no [oledb] section"));
    if (link.connection.isEmpty())
        throw EReadError(QStringLiteral("The data-link file holds no connection string"));
    const QString provider = providerOf(link.connection);
    link.dialect = db::sqlFlavourOf(provider);
    if (provider.contains(u"Microsoft.Jet.OLEDB", Qt::CaseInsensitive)
        || provider.contains(u"Microsoft.ACE.OLEDB", Qt::CaseInsensitive))
        link.note = QStringLiteral("the desktop database file opens with the embedded SQLite provider");
    else if (link.dialect == u"MSSQLSERVER")
        link.note = QStringLiteral("SQL Server through its ODBC driver");
    else
        link.note = QStringLiteral("through ODBC");
    return link;
}

DataLink ReadDataLinkFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("The data-link file \"%1\" cannot be read").arg(path));
    // One byte beyond the limit is read on purpose: a longer file arrives as 65537 bytes and
    // ParseDataLink refuses it, without the whole file being loaded.
    return ParseDataLink(file.read(kMaxDataLinkBytes + 1));
}

}  // namespace zentra
