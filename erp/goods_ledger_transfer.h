#pragma once
// Goods lines post their values to the general ledger through accounting categories: the
// goods item's category names, for each accounting category kind, a goods account and a
// VAT account. Each stored goods line adds its side's converted amounts to the posting
// context's per-account totals; after the last goods line of the set one account ledger
// row (type 500) is written per company entry and account, so many lines posting to the
// same account give one row.
//
// Schema G's goods categories keep their accounts table filled: a new category gets one
// empty account row per accounting category kind.

#include "erp/fixed_point.h"
#include "erp/posting_run.h"
#include "erp/posting_tables.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// One company side of an event as a goods line posts to it: leg 1 the from side, leg 2
// the to side.
struct GoodsLineSide {
    int leg = 1;
    QString company, entry, reason, pattern, warehouse;
    int currency = 0;
};
GoodsLineSide GoodsSideOf(const PostingContext& context, int leg);

// The accounts a goods leg posts to and its value leg's amounts in the side's currency.
// In: the line's own accounts and 0; the transfer replaces them when it runs.
struct GoodsLegAccounts {
    QString goodsAccount, vatAccount;
    Amount debit, credit;
};

// Runs only for an event type that moves values and a line whose posted value is not 0.
// Raises for a missing goods item and for a category without accounts of the side's kind.
void TransferGoodsLineToLedger(PostingRun& run, TSTable& line, TSTable& event, const Record& eventType,
                               const GoodsLineSide& side, GoodsLegAccounts& accounts);

// 3011 on goods lines: writes the totals and empties them, so a second goods table of the
// same set writes only what its own lines added.
void WriteGoodsLedgerRows(PostingRun& run);

// 2004 and 2005 on a schema G goods category.
void GoodsCategoryBeforePost(PostingRun& run, TSTable& category);
void GoodsCategoryAfterPost(PostingRun& run, TSTable& category);

}  // namespace zentra::erp
