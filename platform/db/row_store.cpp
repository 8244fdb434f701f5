#include "platform/db/row_store.h"

#include <cstring>

namespace zentra::db {

void RowStore::reset(int columnCount)
{
    m_columns = columnCount;
    m_cells.clear();
    m_arena.clear();
}

int RowStore::appendRow()
{
    const int row = rowCount();
    m_cells.resize(m_cells.size() + size_t(m_columns));
    return row;
}

void RowStore::setInteger(int row, int column, int64_t v)
{
    Cell& c = at(row, column);
    c.kind = Cell::Integer;
    c.size = 0;
    c.integer = v;
}

void RowStore::setFloat(int row, int column, double v)
{
    Cell& c = at(row, column);
    c.kind = Cell::Float;
    c.size = 0;
    c.real = v;
}

uint64_t RowStore::store(std::string_view bytes)
{
    const uint64_t offset = m_arena.size();
    if (!bytes.empty()) {
        m_arena.resize(m_arena.size() + bytes.size());
        std::memcpy(m_arena.data() + offset, bytes.data(), bytes.size());
    }
    return offset;
}

void RowStore::setText(int row, int column, std::string_view utf8)
{
    const uint64_t offset = store(utf8);
    Cell& c = at(row, column);
    c.kind = Cell::Text;
    c.size = uint32_t(utf8.size());
    c.offset = offset;
}

void RowStore::setBlob(int row, int column, std::string_view bytes)
{
    const uint64_t offset = store(bytes);
    Cell& c = at(row, column);
    c.kind = Cell::Blob;
    c.size = uint32_t(bytes.size());
    c.offset = offset;
}

}  // namespace zentra::db
