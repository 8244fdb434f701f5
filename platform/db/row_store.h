#pragma once
// The rows a dataset holds on the client side: one 16-byte cell per value, texts and
// binary values in one growing byte arena, so reading a row costs no allocation.
// Rows are addressed by their physical number, which never changes while the store
// lives (bookmarks rely on it); the dataset keeps its own row order.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace zentra::db {

// Trivial, so a new row is one memset: all-zero bytes are a null cell.
struct Cell {
    enum Kind : uint8_t { Null = 0, Integer, Float, Text, Blob };
    Kind kind;
    uint32_t size;  // bytes of a text (UTF-8) or blob
    union {
        int64_t integer;
        double real;
        uint64_t offset;  // block << 32 | position in the block
    };
};

class RowStore {
public:
    RowStore() = default;
    ~RowStore() { release(); }
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    void reset(int columnCount);
    int columnCount() const { return m_columns; }
    int rowCount() const { return m_rows; }
    // What the rows hold: their cells and the bytes of their texts and binary values.
    std::int64_t heldBytes() const
    {
        return std::int64_t(m_rows) * m_columns * std::int64_t(sizeof(Cell)) + m_valueBytes;
    }

    int appendRow();  // every cell null; returns its physical number
    // A row whose every cell the caller writes next (a fetch): not cleared first, which
    // saved a pass over every row a result reads.
    int appendRowToFill();
    const Cell& cell(int row, int column) const
    {
        const Cell* chunk = reinterpret_cast<const Cell*>(m_chunks[size_t(row) >> m_chunkShift].get());
        return chunk[(size_t(row) & m_chunkMask) * size_t(m_columns) + size_t(column)];
    }

    void setNull(int row, int column)
    {
        Cell& c = at(row, column);
        c.kind = Cell::Null;
        c.size = 0;
        c.integer = 0;
    }
    void setInteger(int row, int column, int64_t v);
    void setFloat(int row, int column, double v);
    void setText(int row, int column, std::string_view utf8);
    void setBlob(int row, int column, std::string_view bytes);

    // The cells of a row a fetch fills (appendRowToFill), written in turn through the
    // put* below: one look-up of the row per row rather than one per value, and the
    // short texts of a result copied without a call each.
    Cell* rowCells(int row) { return &at(row, 0); }
    static void putInteger(Cell& c, int64_t v)
    {
        c.kind = Cell::Integer;
        c.size = 0;
        c.integer = v;
    }
    static void putFloat(Cell& c, double v)
    {
        c.kind = Cell::Float;
        c.size = 0;
        c.real = v;
    }
    static void putNull(Cell& c)
    {
        c.kind = Cell::Null;
        c.size = 0;
        c.integer = 0;
    }
    void putBytes(Cell& c, Cell::Kind kind, std::string_view bytes)
    {
        c.kind = kind;
        c.size = uint32_t(bytes.size());
        c.offset = store(bytes);
    }

    std::string_view bytes(const Cell& c) const
    {
        return c.size ? std::string_view(m_blocks[c.offset >> 32].get() + (c.offset & 0xFFFFFFFFu), c.size)
                      : std::string_view();
    }
    QString text(const Cell& c) const
    {
        const std::string_view b = bytes(c);
        return QString::fromUtf8(b.data(), qsizetype(b.size()));
    }

private:
    // Rows and bytes live in fixed 64 KiB units that never move, so growing costs no
    // copy; units of a closed store are kept per thread for the next one, which saves
    // the page faults of fresh memory on every query.
    static constexpr size_t kUnitBytes = 64 * 1024;

    // Values up to this size are copied in line; a text of a list's row is rarely longer.
    static constexpr size_t kShortValue = 64;

    Cell& at(int row, int column) { return const_cast<Cell&>(cell(row, column)); }
    uint64_t store(std::string_view bytes)
    {
        const size_t n = bytes.size();
        if (n - 1 < kShortValue && m_used + n <= kUnitBytes) {
            copyShort(m_currentBytes + m_used, bytes.data(), n);
            const uint64_t offset = (uint64_t(m_current) << 32) | m_used;
            m_used += n;
            m_valueBytes += std::int64_t(n);
            return offset;
        }
        return storeElsewhere(bytes);
    }
    // 1 to kShortValue bytes, as two overlapping words at most.
    static void copyShort(char* to, const char* from, size_t n)
    {
        if (n >= 32) {
            char head[32], tail[32];
            std::memcpy(head, from, 32);
            std::memcpy(tail, from + n - 32, 32);
            std::memcpy(to, head, 32);
            std::memcpy(to + n - 32, tail, 32);
        } else if (n >= 16) {
            char head[16], tail[16];
            std::memcpy(head, from, 16);
            std::memcpy(tail, from + n - 16, 16);
            std::memcpy(to, head, 16);
            std::memcpy(to + n - 16, tail, 16);
        } else if (n >= 8) {
            uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else if (n >= 4) {
            uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    }
    uint64_t storeElsewhere(std::string_view bytes);
    void release();

    int m_columns = 0;
    int m_rows = 0;
    size_t m_chunkShift = 0;  // rows per chunk = 1 << m_chunkShift
    size_t m_chunkMask = 0;
    size_t m_chunkBytes = kUnitBytes;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<bool> m_blockPooled;
    size_t m_current = 0;  // block that takes small values
    char* m_currentBytes = nullptr;
    size_t m_used = kUnitBytes;
    std::int64_t m_valueBytes = 0;
};

}  // namespace zentra::db
