#pragma once
// The monthly balances scripts ask of the ledgers: an account's debit less credit in one
// month, and a partner's debit and second debit less credit and second credit. They read
// the ledgers of the schema the application posts in (G's K_LOG and K_SYNAL, or A's
// OV_K_ACCOUNT and OV_K_BUSINESS; G when the application posts in neither) and give an
// empty text when the month has no row. The account is the rows' linked key (ELINK).

#include <QString>

namespace zentra {
class ScriptEngine;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

struct MonthOf {
    int month = 0, year = 0;
};

// The balance as an amount text ("70.5"); empty without rows, or for a month that is
// none.
QString AccountMonthBalance(TZThread& session, MonthOf month, const QString& account);
QString PartnerMonthBalance(TZThread& session, MonthOf month, const QString& partner);

// "RunningSum_K_LOG" and "RunningSum_K_SYNAL" (month, year, account or partner).
void RegisterRunningSums(ScriptEngine& engine);

}  // namespace zentra::erp
