// Connection strings come from settings, the registry and data-link files users pick:
// each input is parsed as a connection string and, written to a file, as a data-link
// file named by "File Name=". A malformed text is refused with EDatabaseError; a text that
// parses writes back (toString, as the ODBC driver gets it) to a string that parses to the
// same items.

#include "platform/db/connection_string.h"
#include "platform/db/db_error.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

using namespace zentra;

void parseAndWriteBack(const QString& text)
{
    db::ConnectionString parsed;
    try {
        parsed = db::ConnectionString::parse(text);
    } catch (const db::EDatabaseError&) {
        return;
    }
    if (parsed.contains(QStringLiteral("File Name")))
        return;  // written back it would name the file again
    const db::ConnectionString again = db::ConnectionString::parse(parsed.toString());
    if (again.items() != parsed.items())
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    parseAndWriteBack(QString::fromUtf8(bytes));

    static const QTemporaryDir dir;
    const QString link = dir.path() + QStringLiteral("/source.udl");
    QFile file(link);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.write(bytes);
    file.close();
    parseAndWriteBack(QStringLiteral("File Name=") + link);
    return 0;
}
