#pragma once
// The rows a dataset holds on the client side: one 16-byte cell per value, texts and
// binary values in one growing byte arena, so reading a row costs no allocation.
// Rows are addressed by their physical number, which never changes while the store
// lives (bookmarks rely on it); the dataset keeps its own row order.

#include <QByteArray>
#include <QString>

#include <cstdint>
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

    Cell& at(int row, int column) { return const_cast<Cell&>(cell(row, column)); }
    uint64_t store(std::string_view bytes);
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
    size_t m_used = kUnitBytes;
    std::int64_t m_valueBytes = 0;
};

}  // namespace zentra::db
