#pragma once
// The server events that give a client an exchange rate and a goods item's unit cost, so
// a form shows them without reading the rate tables itself: "GetIsotNearest" (currency
// code, base code, date) answers the latest rate of the pair on or before today, 0
// without one; "calcUNCOST" (item, date) answers the rate of the item's currency to "EU"
// and the item's unit cost. Numbers are answered in the application's number format,
// rounded to four decimals. The rate is today's whatever date is asked, as the forms
// that ask have always been answered.

namespace zentra::erp {

void RegisterCurrencyServerEvents();
void UnregisterCurrencyServerEvents();

}  // namespace zentra::erp
