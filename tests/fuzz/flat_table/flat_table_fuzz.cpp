// Fuzz target of the flat-table file reader. The reader checks its checksum only after
// the whole structure, so mutated files reach every structural check. A refused file
// (EReadError) is the expected outcome of bad input; a crash, a hang, a huge allocation
// or any other exception is a fault. A file that loads is also opened, read through,
// ordered by its first index and saved back to bytes the reader accepts again.

#include "platform/base/exception.h"
#include "storage/flat_table.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace zentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TZFlatTable table;
    try {
        table.loadFromData(QByteArrayView(data, qsizetype(size)), QStringLiteral("fuzz"));
    } catch (const EReadError&) {
        return 0;
    }
    table.open();
    if (!table.indexDefs().empty())
        table.setIndexName(table.indexDefs().front().name);
    for (table.first(); !table.eof(); table.next())
        for (int i = 0; i < table.fieldCount(); ++i) {
            (void)table.field(i).asString();
            (void)table.field(i).value();
        }
    table.close();
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("again.dat"));
    table.saveToFile(file);
    TZFlatTable again;
    again.loadFromFile(file);  // must not raise: what we write we read
    return 0;
}
