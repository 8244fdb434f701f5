#include "platform/db/row_store.h"

#include <cstring>

namespace zentra::db {

namespace {

// Free units of this thread, up to 16 MiB: enough for a large result, little to keep
// for each of a server's request threads.
constexpr size_t kPoolUnits = 256;

// Set once this thread's pool is gone: a store released later in the thread's end (a kept
// result freed by a static destructor at exit) frees its units instead of handing them to it.
thread_local bool poolGone = false;

struct Pool {
    std::vector<std::unique_ptr<char[]>> units;
    ~Pool() { poolGone = true; }
};

std::vector<std::unique_ptr<char[]>>* pool()
{
    if (poolGone)
        return nullptr;
    thread_local Pool kept;
    return &kept.units;
}

std::unique_ptr<char[]> takeUnit(size_t unitBytes)
{
    auto* units = pool();
    if (!units || units->empty())
        return std::make_unique_for_overwrite<char[]>(unitBytes);
    auto unit = std::move(units->back());
    units->pop_back();
    return unit;
}

void giveUnit(std::unique_ptr<char[]> unit)
{
    auto* units = pool();
    if (units && units->size() < kPoolUnits)
        units->push_back(std::move(unit));
}

}  // namespace

void RowStore::release()
{
    if (m_chunkBytes == kUnitBytes)
        for (auto& c : m_chunks)
            giveUnit(std::move(c));
    for (size_t i = 0; i < m_blocks.size(); ++i)
        if (m_blockPooled[i])
            giveUnit(std::move(m_blocks[i]));
    m_chunks.clear();
    m_blocks.clear();
    m_blockPooled.clear();
}

void RowStore::reset(int columnCount)
{
    release();
    m_columns = columnCount;
    m_rows = 0;
    const size_t rowBytes = sizeof(Cell) * size_t(columnCount > 0 ? columnCount : 1);
    m_chunkShift = 0;
    while ((rowBytes << (m_chunkShift + 1)) <= kUnitBytes)
        ++m_chunkShift;
    m_chunkMask = (size_t(1) << m_chunkShift) - 1;
    m_chunkBytes = std::max(kUnitBytes, rowBytes);
    m_current = 0;
    m_currentBytes = nullptr;
    m_used = kUnitBytes;
    m_valueBytes = 0;
}

int RowStore::appendRowToFill()
{
    if ((size_t(m_rows) & m_chunkMask) == 0)
        m_chunks.push_back(m_chunkBytes == kUnitBytes ? takeUnit(kUnitBytes)
                                                      : std::make_unique_for_overwrite<char[]>(m_chunkBytes));
    return m_rows++;
}

int RowStore::appendRow()
{
    const int row = appendRowToFill();
    Cell* chunk = reinterpret_cast<Cell*>(m_chunks.back().get());
    const size_t inChunk = size_t(row) & m_chunkMask;
    std::memset(static_cast<void*>(chunk + inChunk * size_t(m_columns)), 0, sizeof(Cell) * size_t(m_columns));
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

uint64_t RowStore::storeElsewhere(std::string_view bytes)
{
    const size_t n = bytes.size();
    if (n == 0)
        return 0;
    m_valueBytes += std::int64_t(n);
    if (n > kUnitBytes / 4) {
        // A large value gets a block of its own; small values keep filling the current one.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(n));
        m_blockPooled.push_back(false);
        std::memcpy(m_blocks.back().get(), bytes.data(), n);
        return uint64_t(m_blocks.size() - 1) << 32;
    }
    if (m_used + n > kUnitBytes) {
        m_blocks.push_back(takeUnit(kUnitBytes));
        m_blockPooled.push_back(true);
        m_current = m_blocks.size() - 1;
        m_currentBytes = m_blocks.back().get();
        m_used = 0;
    }
    std::memcpy(m_blocks[m_current].get() + m_used, bytes.data(), n);
    const uint64_t offset = (uint64_t(m_current) << 32) | m_used;
    m_used += n;
    return offset;
}

void RowStore::setText(int row, int column, std::string_view utf8)
{
    putBytes(at(row, column), Cell::Text, utf8);
}

void RowStore::setBlob(int row, int column, std::string_view bytes)
{
    putBytes(at(row, column), Cell::Blob, bytes);
}

}  // namespace zentra::db
