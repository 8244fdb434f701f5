/*
 * Replaces a variable's text by a fixed mask when its name or value marks it as secret.
 */
#include "workflow/activity/secret_values.h"

#include "remote/query_services_rules.h"

namespace zentra {

bool IsSecretVariable(const QString& name, const QString& value)
{
    if (IsHiddenColumn(name) || value.startsWith(QLatin1String("pbkdf2-")))
        return true;
    const QString upper = name.toUpper();
    // Matched anywhere in the upper-cased name, so "bypass" is masked too, because it contains
    // "PASS".
    for (const char* word : {"PASS", "PWD", "TOKEN", "SECRET", "SESSIONKEY", "SESSION_KEY", "CALLER"})
        if (upper.contains(QLatin1String(word)))
            return true;
    return false;
}

QString ShownVariableValue(const QString& name, const QString& value)
{
    return !value.isEmpty() && IsSecretVariable(name, value) ? kMaskedValue : value;
}

}  // namespace zentra
