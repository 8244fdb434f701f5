#pragma once
// The values of an installed application's registry key, read into its session context,
// its TZServer and the application object in one fixed order.

#include <QString>

namespace zentra {

class ProcessContext;
class TZThread;

// What the configuration read needs of an open key.
class RegistryValueSource {
public:
    virtual ~RegistryValueSource() = default;
    virtual bool ValueExists(const QString& name) const = 0;
    virtual QString ReadString(const QString& name) const = 0;  // missing: ""
    virtual bool ReadBool(const QString& name) const = 0;
};

// A value that must never reach a log line: read, and masked in the log from now on.
QString ReadRegistrySecret(const RegistryValueSource& key, const QString& name);

// The full read: the client values, then with `withServerValues` the server's own.
// `context` must belong to an installed application.
void ReadApplicationConfig(const RegistryValueSource& key, bool withServerValues, TZThread& context,
                           ProcessContext& process);

}  // namespace zentra
