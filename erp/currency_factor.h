#pragma once
// The factor that turns a document's amounts into the currency of a company's books, in
// ten-thousandths (10000 is 1): 10000 when they agree; for a company in the base
// currency (1), from the euro rate of the document's currency when it has one; otherwise
// the document's own rate.

#include "erp/posting_schema.h"

#include <QtGlobal>

namespace zentra {
class TSTable;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

// The base currency's units per euro, 340.75 unless the application parameter
// OV_ERP_EURO_BASE_RATE says otherwise.
double EuroBaseRate(TZThread& session);

// Raises when the document's currency is not in the currency table. A company currency
// of 0 counts as the base currency.
qint64 DocCurrencyFactor(Schema schema, TSTable& document, int companyCurrency, TZThread& session);

}  // namespace zentra::erp
