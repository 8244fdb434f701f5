#pragma once
// Small calculations of the ERP applications on their tables: the exchange rate between
// two currencies (ISAXIA, the latest on or before today), the unit cost of an item in
// the base currency "EU" (recursively through its composition E_SYNT), and the unit cost
// in the item's own currency. Amounts are four-decimal fixed point (value x 10000).

#include <QString>

namespace zentra {

class ScriptEngine;
class TSessionTable;
class TZThread;

// The rate from currency code to base code x 10000, rounded; 0 without a rate. The rate
// is always today's: the date takes no part.
qint64 GetIsotNearest(const QString& currency, const QString& base, TZThread& session);
// The item's unit cost in "EU", as a number text (at most four decimals).
QString CalcItemUnitCost(const QString& item, TZThread& session);
// The item's unit cost in its own currency; a rate of 0 is a division error.
QString CalcUnitCostInItemCurrency(const QString& item, TZThread& session);

// A column of the active company's record: VADOD (else VADOD1) for the local ERP, then
// OV_COMPANY (else OV_COMPANY1) with the VUDOVUD option, the latter winning; empty while
// the user interface is suppressed, or when no table has the column.
QString GetActiveVadod(const QString& column, TZThread& session);

// "GetIsotNearest" (function), "SaveTelephons" and "RemoveTelephons" (statements) and the
// library routines "calcUNCOST", "GetUnitLast", "GetActiveVadod" and "T_EVENTAuto".
void RegisterErpHelpers(ScriptEngine& engine);

}  // namespace zentra

namespace zentra {

// The telephone numbers of a record: each of the numbers (separated by ",", at most ten,
// up to the first empty one) becomes a TELEF row when it has none, and is linked to the
// owner record (its table name and key) by one TELEF_OWNER row. The owner is a working
// copy of a schema table, positioned on the record.
void SaveTelephons(TSessionTable& owner, const QString& numbers, const QString& name, TZThread& session);
// Removes the owner record's links (the TELEF rows stay).
void RemoveTelephons(TSessionTable& owner, TZThread& session);

}  // namespace zentra
