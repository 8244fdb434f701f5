#pragma once
// The goods side of the two ledger schemas: goods lines, goods items, their categories and
// the goods ledger, named by role as posting_schema.h names the rest. Kept apart because
// only the goods postings read them.

#include "erp/posting_schema.h"

#include <array>

namespace zentra::erp {

// One stock-leg rule of an event type and the goods-ledger column its result fills.
struct GoodsRuleColumn {
    // A value is converted to the side's currency, a quantity to the goods' main unit; a
    // second quantity is kept as given (its rule is the quantity's with the second
    // quantity column named instead).
    enum class Kind { Value, Quantity, SecondQuantity };
    // Which switch of the event type lets the rule be evaluated.
    enum class Gate { Values, Goods, Always };
    QString rule;  // after "KE1_" / "KE2_"
    // The event type's columns holding the rule for leg 1 and leg 2 ("KE1_X", "KE2_X"),
    // named once rather than per goods line.
    std::array<QString, 2> typeColumns;
    QString ledgerColumn;
    Kind kind;
    Gate gate;
    int fallback;  // index of the rule whose result stands for one that is no number; -1: 0
};

struct GoodsNames {
    // Tables.
    QString line;              // goods line of an event
    QString goods;             // goods item
    QString ledger;            // goods ledger row
    QString category;          // goods category, and its column on goods items
    QString kind;              // accounting category kind
    QString categoryAccounts;  // accounts of a category per kind
    QString unit;              // unit of measure
    QString goodsCodes;        // present: every unit of a line counts as the main one

    // Goods line columns.
    QString warehouse, unitColumn, coefficient, quantity, quantity2;
    QString value, vat, postedValue, postedVat, kind1, kind2;
    // Goods item columns.
    QString goodsCode, goodsText, goodsTitle, mainUnit;
    // Category account columns.
    QString accountsCategory, accountsKind;
    // Event and event type columns.
    QString deliveryDate, valueSwitch, quantitySwitch;
    // Goods ledger columns besides the rule results.
    QString accountDebit, accountCredit;

    // The fourteen rule results of a leg in evaluation order.
    std::array<GoodsRuleColumn, 14> rules;
    // The event type's account rules of a goods line per leg (index leg - 1): the value's
    // debit and credit ("KEL1_X", "KEL1_P"), then the VAT's ("KEF1_X", "KEF1_P").
    std::array<std::array<QString, 4>, 2> accountRuleColumns;
};

const GoodsNames& GoodsNamesOf(Schema schema);

}  // namespace zentra::erp
