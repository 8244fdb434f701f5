#pragma once
// What the ERP helpers need of the layers above them: the ERP selection the user made at
// login (its company). Filled once by the program body (app/) as a port of the process
// context, `context.State<ErpPorts>()`; without it no company is selected.

#include <QString>

#include <functional>

namespace zentra {

struct ErpPorts {
    // The key of the company chosen at login, as text ("0" or empty when none).
    std::function<QString()> ActiveCompanyKey;
};

}  // namespace zentra
