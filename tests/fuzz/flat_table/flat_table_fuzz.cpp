// Fuzz target of the flat-table file reader. Each input is read twice: as it is, and
// with its last four bytes replaced by the right checksum, so mutated files also get
// past the checksum into loading, ordering, reading and saving. A refused file
// (EReadError) is the expected outcome of bad input; a crash, a hang, a huge allocation
// or any other exception is a fault. A file that loads is opened, read through, ordered
// by its first index and saved; the saved file must load again.

#include "platform/base/exception.h"
#include "storage/tables/flat_table.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace zentra;

namespace {

quint32 crc32(const char* data, size_t size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

void exercise(QByteArrayView bytes)
{
    TZFlatTable table;
    try {
        table.loadFromData(bytes, QStringLiteral("fuzz"));
    } catch (const EReadError&) {
        return;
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    exercise(bytes);
    if (bytes.size() > 4) {
        QByteArray sealed = bytes;
        const quint32 crc = crc32(sealed.constData(), size_t(sealed.size() - 4));
        for (int i = 0; i < 4; ++i)
            sealed[sealed.size() - 4 + i] = char(crc >> (8 * i));
        exercise(sealed);
    }
    return 0;
}
