#pragma once
// Which ERP an installed application runs with: read from its registry key with the
// session's configuration and raised by the application parameters at login. Kept on the
// installed application: `application.State<ErpSwitches>()`.

namespace zentra {

struct ErpSwitches {
    bool UseLocalERP = false;
    // The company and year are chosen in a form rather than taken from the last choice.
    bool UseErpCompanyWindow = false;
    int UseGenLog = 0;
    bool UseVudovud = false;
    int UseGeneralAccounting = 0;
};

}  // namespace zentra
