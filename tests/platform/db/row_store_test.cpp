// The row store keeps every text whole whatever its length: short ones are copied in line
// by overlapping words, whose ends are where an off-by-one would show; longer ones go
// elsewhere. Each text differs in every byte from its neighbours, so a byte taken from the
// wrong place or a neighbour overwritten shows.

#include "platform/db/row_store.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace zentra::db;

TEST(RowStore, KeepsTextsOfEveryLengthWhole)
{
    RowStore store;
    store.reset(2);
    std::vector<std::string> texts;
    for (size_t n = 0; n <= 200; ++n) {
        std::string text(n, '\0');
        for (size_t i = 0; i < n; ++i)
            text[i] = char('!' + (i * 7 + n) % 90);
        texts.push_back(text);
        const int row = store.appendRowToFill();
        Cell* cells = store.rowCells(row);
        store.putBytes(cells[0], Cell::Text, text);
        RowStore::putInteger(cells[1], int64_t(n));
    }
    for (int row = 0; row < store.rowCount(); ++row) {
        EXPECT_EQ(store.bytes(store.cell(row, 0)), texts[size_t(row)]) << "length " << row;
        EXPECT_EQ(store.cell(row, 1).integer, row);
    }
}

// A store released at its thread's end after the thread's pool of free units is gone (a
// result kept by an object the thread's end destroys later) frees its units: it handed
// them to the destroyed pool, which the address checker reports and a plain run may not.
TEST(RowStore, AStoreReleasedAfterItsThreadsPoolEndsFreesItsUnits)
{
    const auto fill = [](RowStore& store) {
        store.reset(2);
        for (int row = 0; row < 20000; ++row) {
            Cell* cells = store.rowCells(store.appendRowToFill());
            store.putBytes(cells[0], Cell::Text, std::string(40, 'x'));
            RowStore::putInteger(cells[1], row);
        }
    };
    std::thread([&] {
        thread_local RowStore late;  // made before the pool, so destroyed after it
        fill(late);
        {
            RowStore early;  // its units go back to the pool, which then holds some
            fill(early);
        }
        EXPECT_EQ(late.rowCount(), 20000);
    }).join();
}
