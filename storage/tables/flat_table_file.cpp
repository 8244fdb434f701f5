// The flat-table file (the ".DAT" table exports, agents' table files, saved scratch
// tables). Our own binary layout, little-endian throughout:
//
//   magic     8 bytes   89 5A 46 54 0D 0A 1A 0A  ("\x89ZFT\r\n\x1A\n": a file that went
//                       through a text-mode copy or a 7-bit channel no longer matches)
//   version   u16       1
//   flags     u16       0
//   fields    varint n; per field: text name, u8 type code, varint size
//   indexes   varint m; per index: text name, varint options, varint k, k × varint
//             field number (0-based)
//   rows      varint r; per row: a presence map of ceil(n / 8) bytes (bit i of byte
//             i / 8 set: field i has a value, else NULL), then each present value:
//               small integer, integer      zigzag varint
//               float, date, date-time      f64 (dates as day numbers from 1899-12-30)
//               string, wide string, memo   text
//               blob                        varint byte count, the bytes
//   checksum  u32       CRC-32 (zlib's) of every byte before it
//
// "varint" is an unsigned LEB128 of at most 10 bytes; "text" is a varint byte count and
// that many bytes of UTF-8. Texts are UTF-8 rather than code page 1253: the table holds
// Unicode text, and a Greek code page would turn every other character into "?".
//
// The reader trusts nothing: every count is checked against the bytes that remain
// before anything is reserved, every text must be valid UTF-8 within its field's size,
// every date a finite day number within the years 1 to 9999, no byte may follow the
// checksum. Rows are saved in the order they were appended; the row order a table
// shows is a property of the table object, not of the file.

#include "platform/base/exception.h"
#include "platform/db/db_error.h"
#include "storage/tables/flat_table.h"

#include <QFile>
#include <QSaveFile>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zentra {

using db::Cell;
using db::FieldType;

namespace {

constexpr char kMagic[8] = {'\x89', 'Z', 'F', 'T', '\r', '\n', '\x1A', '\n'};
constexpr quint16 kVersion = 1;

quint32 crc32Update(quint32 crc, const char* data, size_t size)
{
    // zlib takes at most 4 GiB a call.
    while (size > 0) {
        const uInt chunk = uInt(std::min<size_t>(size, 1u << 30));
        crc = quint32(::crc32(uLong(crc), reinterpret_cast<const Bytef*>(data), chunk));
        data += chunk;
        size -= chunk;
    }
    return crc;
}

// The UTF-16 length of a valid UTF-8 text (no overlong forms, no surrogates, nothing
// above U+10FFFF); -1 for anything else. Loading a table checks every text, so the common
// runs go a word at a time: ASCII, and the two-byte letters of Greek and other alphabets.
qint64 utf16LengthOfUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    qint64 units = 0;
    size_t i = 0;
    const auto continuation = [p](size_t at) { return (p[at] & 0xC0) == 0x80; };
    while (i < n) {
        if (n - i >= 8) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (!(word & 0x8080808080808080ull)) {
                i += 8;
                units += 8;
                continue;
            }
            // Four two-byte characters: each lead 110xxxxx and not C0 or C1 (its bits
            // 1 to 4 not all clear), each second byte 10xxxxxx.
            if ((word & 0xC0E0C0E0C0E0C0E0ull) == 0x80C080C080C080C0ull
                && (((word & 0x001E001E001E001Eull) + 0x7FFF7FFF7FFF7FFFull) & 0x8000800080008000ull)
                       == 0x8000800080008000ull) {
                i += 8;
                units += 4;
                continue;
            }
        }
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            ++units;
        } else if (b < 0xC2) {
            return -1;  // a continuation byte without a lead, or an overlong lead
        } else if (b < 0xE0) {
            if (n - i < 2 || !continuation(i + 1))
                return -1;
            i += 2;
            ++units;
        } else if (b < 0xF0) {
            if (n - i < 3 || !continuation(i + 1) || !continuation(i + 2))
                return -1;
            if ((b == 0xE0 && p[i + 1] < 0xA0) || (b == 0xED && p[i + 1] >= 0xA0))
                return -1;  // overlong, or a surrogate
            i += 3;
            ++units;
        } else {
            if (b > 0xF4 || n - i < 4 || !continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3))
                return -1;
            if ((b == 0xF0 && p[i + 1] < 0x90) || (b == 0xF4 && p[i + 1] >= 0x90))
                return -1;  // overlong, or above U+10FFFF
            i += 4;
            units += 2;
        }
    }
    return units;
}

}  // namespace

class FlatTableFileWriter {
public:
    FlatTableFileWriter(QIODevice& out, const QString& fileName) : m_out(out), m_fileName(fileName) {}

    void write(const TZFlatTable& table)
    {
        m_buffer.reserve(kFlushBytes + 4096);
        m_buffer.append(kMagic, sizeof kMagic);
        putU16(kVersion);
        putU16(0);
        const int n = table.fieldCount();
        putVarint(quint64(n));
        for (const auto& f : table.m_fields) {
            putText(f->fieldName().toUtf8());
            m_buffer.append(char(f->typeCode()));
            putVarint(quint64(f->size()));
        }
        putVarint(table.m_indexes.size());
        for (const FlatIndexDef& d : table.m_indexes) {
            putText(d.name.toUtf8());
            putVarint(quint64(d.options));
            const QStringList names = d.fields.split(u';');
            putVarint(quint64(names.size()));
            for (const QString& name : names)
                for (const auto& f : table.m_fields)
                    if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0) {
                        putVarint(quint64(f->index()));
                        break;
                    }
        }
        writeRows(table);
        flush();
        const quint32 crc = m_crc;
        char tail[4];
        for (int i = 0; i < 4; ++i)
            tail[i] = char(crc >> (8 * i));
        m_buffer.append(tail, 4);
        flush();
    }

private:
    static constexpr qsizetype kFlushBytes = 1 << 20;

    void writeRows(const TZFlatTable& table)
    {
        const db::RowStore& store = *table.m_store;
        std::vector<int> rows = table.m_nav.order;
        rows.insert(rows.end(), table.m_hidden.begin(), table.m_hidden.end());  // filtered out, still the table's
        std::sort(rows.begin(), rows.end());
        putVarint(rows.size());
        const int n = table.fieldCount();
        const qsizetype mapBytes = (n + 7) / 8;
        const bool editing = table.m_state == TZFlatTable::State::Edit;
        for (int row : rows) {
            auto cellAt = [&](int c) -> const Cell& {
                // A pending edit is not part of the saved table.
                if (editing && row == table.m_editRow && table.m_changed[size_t(c)])
                    return table.m_savedCells[size_t(c)];
                return store.cell(row, c);
            };
            const qsizetype mapAt = m_buffer.size();
            m_buffer.append(mapBytes, '\0');
            for (int c = 0; c < n; ++c) {
                const Cell& cell = cellAt(c);
                if (cell.kind == Cell::Null)
                    continue;
                m_buffer[mapAt + c / 8] = char(m_buffer[mapAt + c / 8] | (1 << (c % 8)));
                switch (cell.kind) {
                case Cell::Integer: putVarint((quint64(cell.integer) << 1) ^ quint64(cell.integer >> 63)); break;
                case Cell::Float: {
                    quint64 bits;
                    std::memcpy(&bits, &cell.real, sizeof bits);
                    for (int i = 0; i < 8; ++i)
                        m_buffer.append(char(bits >> (8 * i)));
                    break;
                }
                default: {
                    const std::string_view b = store.bytes(cell);
                    putVarint(b.size());
                    m_buffer.append(b.data(), qsizetype(b.size()));
                }
                }
            }
            if (m_buffer.size() >= kFlushBytes)
                flush();
        }
    }

    void putU16(quint16 v)
    {
        m_buffer.append(char(v & 0xFF));
        m_buffer.append(char(v >> 8));
    }
    void putVarint(quint64 v)
    {
        while (v >= 0x80) {
            m_buffer.append(char((v & 0x7F) | 0x80));
            v >>= 7;
        }
        m_buffer.append(char(v));
    }
    void putText(const QByteArray& utf8)
    {
        putVarint(quint64(utf8.size()));
        m_buffer.append(utf8);
    }
    void flush()
    {
        m_crc = crc32Update(m_crc, m_buffer.constData(), size_t(m_buffer.size()));
        if (m_out.write(m_buffer) != m_buffer.size())
            throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, m_out.errorString()));
        m_buffer.clear();
    }

    QIODevice& m_out;
    QString m_fileName;
    QByteArray m_buffer;
    quint32 m_crc = 0;
};

class FlatTableFileReader {
public:
    FlatTableFileReader(QByteArrayView data, const QString& sourceName) : m_data(data), m_source(sourceName) {}

    void read(TZFlatTable& table)
    {
        if (m_data.size() < qsizetype(sizeof kMagic) + 8 || std::memcmp(m_data.data(), kMagic, sizeof kMagic) != 0)
            throw EReadError(QStringLiteral("\"%1\" is not a flat table file").arg(m_source));
        m_pos = sizeof kMagic;
        m_end = m_data.size() - 4;  // the checksum
        const quint16 version = u16();
        if (version != kVersion)
            throw EReadError(QStringLiteral("Flat table file \"%1\" has version %2, which this program cannot read")
                                 .arg(m_source)
                                 .arg(version));
        if (u16() != 0)
            damaged(QStringLiteral("unknown flags"));

        // Fields: at least a name count, one name byte, a type and a size each.
        const quint64 n = count(4, "field");
        std::vector<db::ColumnInfo> columns;
        columns.reserve(size_t(n));
        for (quint64 i = 0; i < n; ++i) {
            db::ColumnInfo info;
            info.name = name("field");
            if (!isValidFlatFieldName(info.name))
                damaged(QStringLiteral("the field name '%1' cannot be used").arg(info.name));
            for (const auto& other : columns)
                if (other.name.compare(info.name, Qt::CaseInsensitive) == 0)
                    damaged(QStringLiteral("field '%1' is defined twice").arg(info.name));
            const int code = byte();
            if (!IsFlatFieldType(FieldType(code)))
                damaged(QStringLiteral("field '%1' has the unknown type %2").arg(info.name).arg(code));
            info.type = FieldType(code);
            const quint64 size = varint();
            const bool sized = info.type == FieldType::String || info.type == FieldType::WideString;
            if (size > quint64(std::numeric_limits<int>::max()) || (size != 0 && !sized))
                damaged(QStringLiteral("field '%1' has the size %2").arg(info.name).arg(size));
            info.size = int(size);
            columns.push_back(std::move(info));
        }

        const quint64 m = count(4, "index");
        std::vector<FlatIndexDef> indexes;
        indexes.reserve(size_t(m));
        for (quint64 i = 0; i < m; ++i) {
            FlatIndexDef d;
            d.name = name("index");
            for (const auto& other : indexes)
                if (other.name.compare(d.name, Qt::CaseInsensitive) == 0)
                    damaged(QStringLiteral("index '%1' is defined twice").arg(d.name));
            const quint64 options = varint();
            if (options & ~quint64(TZFlatTable::IndexDescending))
                damaged(QStringLiteral("index '%1' has unknown options").arg(d.name));
            d.options = int(options);
            const quint64 k = varint();
            if (k == 0 || k > n)
                damaged(QStringLiteral("index '%1' has %2 fields").arg(d.name).arg(k));
            QStringList names;
            for (quint64 j = 0; j < k; ++j) {
                const quint64 f = varint();
                if (f >= n)
                    damaged(QStringLiteral("index '%1' names field %2 of %3").arg(d.name).arg(f).arg(n));
                names << columns[size_t(f)].name;
            }
            d.fields = names.join(u';');
            indexes.push_back(std::move(d));
        }

        auto store = std::make_unique<db::RowStore>();
        store->reset(int(n));
        const qsizetype mapBytes = qsizetype((n + 7) / 8);
        const quint64 rows = n == 0 ? varint() : count(quint64(mapBytes), "row");
        if (n == 0 && rows != 0)
            damaged(QStringLiteral("rows without fields"));
        if (rows > quint64(std::numeric_limits<int>::max()))
            damaged(QStringLiteral("too many rows"));
        for (quint64 r = 0; r < rows; ++r)
            readRow(*store, columns, mapBytes, r);

        if (m_pos != m_end)
            damaged(QStringLiteral("%1 bytes follow the rows").arg(m_end - m_pos));
        quint32 stored = 0;
        for (int i = 0; i < 4; ++i)
            stored |= quint32(static_cast<unsigned char>(m_data[m_end + i])) << (8 * i);
        if (stored != crc32Update(0, m_data.data(), size_t(m_end)))
            damaged(QStringLiteral("checksum mismatch"));

        // All read: only now does the table change.
        table.m_fields.clear();
        for (auto& info : columns)
            table.m_fields.push_back(std::make_unique<db::Field>(&table, table.fieldCount(), std::move(info)));
        table.m_indexes = std::move(indexes);
        table.m_store = std::move(store);
        table.m_nav.order.resize(size_t(rows));
        for (size_t i = 0; i < table.m_nav.order.size(); ++i)
            table.m_nav.order[i] = int(i);
        table.m_hidden.clear();
        table.m_filtered = false;
        table.m_deadRows = 0;
    }

private:
    [[noreturn]] void damaged(const QString& what) const
    {
        throw EReadError(
            QStringLiteral("Flat table file \"%1\" is damaged at byte %2: %3").arg(m_source).arg(m_pos).arg(what));
    }

    qint64 remaining() const { return m_end - m_pos; }
    void need(qint64 bytes) const
    {
        if (bytes > remaining())
            damaged(QStringLiteral("the file ends too early"));
    }
    int byte()
    {
        need(1);
        return static_cast<unsigned char>(m_data[m_pos++]);
    }
    quint16 u16()
    {
        const int lo = byte();
        return quint16(lo | (byte() << 8));
    }
    quint64 varint()
    {
        quint64 v = 0;
        for (int shift = 0; shift < 70; shift += 7) {
            const int b = byte();
            if (shift == 63 && b > 1)
                break;
            v |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        damaged(QStringLiteral("a number is too long"));
    }
    // A count of items that take at least minBytes each: never more than the file holds.
    quint64 count(quint64 minBytes, const char* what)
    {
        const quint64 c = varint();
        if (c > quint64(remaining()) / minBytes)
            damaged(QStringLiteral("%1 %2s cannot fit in the file").arg(c).arg(QLatin1String(what)));
        return c;
    }
    std::string_view bytes()
    {
        const quint64 size = varint();
        if (size > quint64(remaining()))
            damaged(QStringLiteral("a value of %1 bytes is longer than the file").arg(size));
        const std::string_view b(m_data.data() + m_pos, size_t(size));
        m_pos += qint64(size);
        return b;
    }
    QString name(const char* what)
    {
        const std::string_view b = bytes();
        if (b.empty() || utf16LengthOfUtf8(b) < 0)
            damaged(QStringLiteral("a %1 name is empty or not UTF-8").arg(QLatin1String(what)));
        return QString::fromUtf8(b.data(), qsizetype(b.size()));
    }

    void readRow(db::RowStore& store, const std::vector<db::ColumnInfo>& columns, qsizetype mapBytes, quint64 r)
    {
        need(mapBytes);
        const char* map = m_data.data() + m_pos;
        m_pos += mapBytes;
        const int n = int(columns.size());
        if (n % 8 && (static_cast<unsigned char>(map[mapBytes - 1]) >> (n % 8)))
            damaged(QStringLiteral("row %1 marks fields it does not have").arg(r + 1));
        const int row = store.appendRow();
        for (int c = 0; c < n; ++c) {
            if (!(static_cast<unsigned char>(map[c / 8]) & (1 << (c % 8))))
                continue;
            const db::ColumnInfo& info = columns[size_t(c)];
            switch (info.type) {
            case FieldType::SmallInt:
            case FieldType::Integer: {
                const quint64 z = varint();
                store.setInteger(row, c, qint64(z >> 1) ^ -qint64(z & 1));
                break;
            }
            case FieldType::Float:
            case FieldType::Date:
            case FieldType::DateTime: {
                need(8);
                quint64 bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits |= quint64(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
                m_pos += 8;
                double v;
                std::memcpy(&v, &bits, sizeof v);
                if (db::isDateType(info.type)
                    && (!std::isfinite(v) || v <= TZFlatTable::kDayBeforeFirst || v >= TZFlatTable::kEndDay
                        || (info.type == FieldType::Date && v != std::floor(v))))
                    damaged(QStringLiteral("row %1 holds no date in field '%2'").arg(r + 1).arg(info.name));
                store.setFloat(row, c, v);
                break;
            }
            case FieldType::Blob: store.setBlob(row, c, bytes()); break;
            default: {
                const std::string_view b = bytes();
                const qint64 length = utf16LengthOfUtf8(b);
                if (length < 0)
                    damaged(QStringLiteral("row %1 holds no UTF-8 text in field '%2'").arg(r + 1).arg(info.name));
                if (info.size > 0 && length > info.size)
                    damaged(QStringLiteral("row %1 holds a text longer than field '%2'").arg(r + 1).arg(info.name));
                store.setText(row, c, b);
            }
            }
        }
    }

    QByteArrayView m_data;
    QString m_source;
    qint64 m_pos = 0;
    qint64 m_end = 0;
};

void TZFlatTable::saveToFile(const QString& fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(fileName, file.errorString());
    FlatTableFileWriter(file, fileName).write(*this);
    if (!file.commit())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

void TZFlatTable::loadFromFile(const QString& fileName)
{
    checkInactive();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const qint64 size = file.size();
    if (size > 0)
        if (const uchar* mapped = file.map(0, size)) {
            loadFromData(QByteArrayView(mapped, size), fileName);
            return;
        }
    // Not mappable: read what the file says it holds (a device reads as empty).
    const QByteArray data = file.read(size);
    loadFromData(data, fileName);
}

void TZFlatTable::loadFromData(QByteArrayView data, const QString& sourceName)
{
    checkInactive();
    FlatTableFileReader(data, sourceName).read(*this);
}

}  // namespace zentra
