#pragma once
// The rows a dataset holds on the client side: one 16-byte cell per value, texts and
// binary values in one growing byte arena, so reading a row costs no allocation.
// Rows are addressed by their physical number, which never changes while the store
// lives (bookmarks rely on it); the dataset keeps its own row order.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

namespace zentra::db {

struct Cell {
    enum Kind : uint8_t { Null, Integer, Float, Text, Blob };
    Kind kind = Null;
    uint32_t size = 0;  // bytes of a text (UTF-8) or blob
    union {
        int64_t integer;
        double real;
        uint64_t offset;
    };
    Cell() : integer(0) {}
};

class RowStore {
public:
    void reset(int columnCount);
    int columnCount() const { return m_columns; }
    int rowCount() const { return m_columns ? int(m_cells.size() / size_t(m_columns)) : 0; }

    int appendRow();  // every cell null; returns its physical number
    const Cell& cell(int row, int column) const { return m_cells[size_t(row) * size_t(m_columns) + size_t(column)]; }

    void setNull(int row, int column) { at(row, column) = Cell(); }
    void setInteger(int row, int column, int64_t v);
    void setFloat(int row, int column, double v);
    void setText(int row, int column, std::string_view utf8);
    void setBlob(int row, int column, std::string_view bytes);

    std::string_view bytes(const Cell& c) const
    {
        return c.size ? std::string_view(m_arena.data() + c.offset, c.size) : std::string_view();
    }
    QString text(const Cell& c) const
    {
        const std::string_view b = bytes(c);
        return QString::fromUtf8(b.data(), qsizetype(b.size()));
    }

private:
    Cell& at(int row, int column) { return m_cells[size_t(row) * size_t(m_columns) + size_t(column)]; }
    uint64_t store(std::string_view bytes);

    int m_columns = 0;
    std::vector<Cell> m_cells;
    std::vector<char> m_arena;
};

}  // namespace zentra::db
