#pragma once
// What the session start-up's login leaves for the rest of the process: whether the user
// got in, the offline mode, and the ERP company, fiscal year and period chosen after it.

#include <QString>

namespace zentra {

struct LoginState {
    // The reply's "login1_flag": 1 logged in, 0 refused; another value is not a refusal.
    int Result = 0;
    // How many login requests the last LoginUser sent.
    int RequestCount = 0;
    bool SelectionDone = false;
    bool OfflineMode = false;
    // The name (and password) that starts the offline mode; empty: no offline mode. From
    // the registry values "OFFLINE_MODE" ("YES" switches it on) and "OFFLINE_MODE_NAME".
    QString OfflineModeName;
    // The ERP selection: keys as texts ("0" or empty when none).
    QString CompanyKey, FiscalYearKey, PeriodKey;
};

}  // namespace zentra
