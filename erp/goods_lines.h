#pragma once
// Goods lines of an event. Before a line is stored its posted value and VAT take the
// event currency's decimals and its accounting category kinds default to the event
// type's. After it is stored it writes one goods-ledger row per stock leg the event uses
// (leg 1 out of the from-warehouse, leg 2 into the to-warehouse), with the leg rules of
// the event type converted to the leg side's currency and the goods' main unit, and hands
// its values to the goods-to-ledger transfer (goods_ledger_transfer.h); a line in an
// assortment unit spreads its row over the assortment's numbers (goods_assortments.h). In
// schema A the valued lines set the marks that payment coverage starts from.

#include "erp/posting_run.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// 2004 on the goods line.
void PrepareGoodsLineAmounts(PostingRun& run, TSTable& line);
// 2005 on the goods line: (1022) / (1023) for a missing event or type, (1201) to (1203)
// for a missing goods item, a line without a unit or a unit that is none of the goods'.
void PostGoodsLine(PostingRun& run, TSTable& line);

}  // namespace zentra::erp
