#pragma once
// Connection strings as administrators see them in captions and logs: the secrets they
// carry ("Password", "PWD", and "User Password" or "Jet OLEDB:Database Password" in
// data-link files) are replaced by stars, everything else is shown as it is.

#include <QString>

namespace zentra {

QString MaskedConnectionString(const QString& connection);

}  // namespace zentra
