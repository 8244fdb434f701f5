#pragma once
// Goods counted in an assortment unit: a line in a unit marked as an assortment stands for
// the goods' assortment, and its goods-ledger row is spread over the assortment's numbers
// (one row each). Applications whose dictionary has no assortment columns post as usual.

#include "erp/fixed_point.h"
#include "erp/posting_run.h"
#include "erp/posting_tables.h"

#include <QStringList>

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// The numbers of the goods' assortment in their table's order, or none when the line's
// unit is no assortment unit. Raises when the goods' assortment is missing or has no
// numbers: such a line would otherwise post no stock at all.
QStringList AssortmentNumbersOf(PostingRun& run, TSTable& line, const Record& goods);

// Part `index` of `parts` equal parts of `total` in whole steps of `step` ten-thousandths,
// the remainder on the last part, so that the parts add up to the total exactly.
Amount AssortmentShare(Amount total, int parts, int index, qint64 step);

QString MissingAssortmentMessage(const QString& goodsText, const QString& assortment);
QString EmptyAssortmentMessage(const QString& goodsText, const QString& assortment);

}  // namespace zentra::erp
