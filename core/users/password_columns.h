#pragma once
// The columns of OV_USER that hold passwords (the login's hash and the second password):
// no query from the network shows them and no form writes them; a password is set only
// through the password change on the server.

#include <QString>

namespace zentra {

inline bool IsPasswordColumn(const QString& name)
{
    return name.compare(QStringLiteral("UPASSWORD"), Qt::CaseInsensitive) == 0
           || name.compare(QStringLiteral("USERPASSWORD"), Qt::CaseInsensitive) == 0;
}

}  // namespace zentra
