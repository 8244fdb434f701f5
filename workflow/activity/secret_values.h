#pragma once
// What the agent windows never show of a variable: an agent's variables may hold a
// password a script read, a login's token or a caller's session key ("login;host"), and a
// monitor on a developer's screen is no place for them. A variable is secret by its name
// (it speaks of a password, a token, a secret, a session key or the caller) or by its
// value (a stored password hash); a secret that is not empty is shown as a mask.

#include <QString>

namespace zentra {

bool IsSecretVariable(const QString& name, const QString& value);
// The value as the windows show it.
QString ShownVariableValue(const QString& name, const QString& value);

inline const QString kMaskedValue = QStringLiteral("••••••");

}  // namespace zentra
