#pragma once
// Small calculations of the ERP applications on their tables: the exchange rate between
// two currencies (ISAXIA, the latest on or before today), the unit cost of an item in
// the base currency "EU" (recursively through its composition E_SYNT), and the unit cost
// in the item's own currency. Amounts are four-decimal fixed point (value x 10000).

#include <QString>

namespace zentra {

class ScriptEngine;
class TZThread;

// The rate from currency code to base code x 10000, rounded; 0 without a rate. The rate
// is always today's: the date takes no part.
qint64 GetIsotNearest(const QString& currency, const QString& base, TZThread& session);
// The item's unit cost in "EU", as a number text (at most four decimals).
QString CalcItemUnitCost(const QString& item, TZThread& session);
// The item's unit cost in its own currency; a rate of 0 is a division error.
QString CalcUnitCostInItemCurrency(const QString& item, TZThread& session);

// "GetIsotNearest" (function) and the library routines "calcUNCOST", "GetUnitLast",
// "GetActiveVadod" and "T_EVENTAuto".
void RegisterErpHelpers(ScriptEngine& engine);

}  // namespace zentra
