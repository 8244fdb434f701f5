#pragma once
// The tables of the order form the form-data tests save: ORDERS (ORD_ID counted key,
// CODE, AMOUNT, ODATE) and LINES (LINE_ID counted key, ORD_ID the link to ORDERS, ITEM,
// QTY). The hosting side and a client of it describe them the same way.

#include "tests/storage/schema_fixture.h"

namespace zentra::test {

inline QList<TableSpec> OrderFormTables()
{
    return {
        {"ORDERS",
         "ORD_ID",
         {{"ORD_ID", 14}, {"CODE", 1, 20}, {"AMOUNT", 6}, {"ODATE", 9}},
         {{"ORDERS_KEY", "ORD_ID"}}},
        {"LINES",
         "LINE_ID",
         {{"LINE_ID", 14}, {"ORD_ID", 3, 0, "ORDERS"}, {"ITEM", 1, 40}, {"QTY", 6}},
         {{"LINES_KEY", "LINE_ID"}}},
    };
}

}  // namespace zentra::test
