#pragma once
// The values of an installed application's registry key, read into its session context,
// its TZServer and the application object in one fixed order.

#include <QString>

namespace zentra {

class TDAppl;
class TZThread;

// What the configuration read needs of an open key.
class RegistryValueSource {
public:
    virtual ~RegistryValueSource() = default;
    virtual bool ValueExists(const QString& name) const = 0;
    virtual QString ReadString(const QString& name) const = 0;  // missing: ""
    virtual bool ReadBool(const QString& name) const = 0;
};

// The most sender ids an application has ("SMS_SENDER_ID1" .. "SMS_SENDER_ID111").
constexpr int kMaxSmsSenderIds = 111;

// The full read: the client values, then with `withServerValues` the server's own.
// `context` must belong to an installed application.
void ReadApplicationConfig(const RegistryValueSource& key, bool withServerValues,
                           TZThread& context, TDAppl& appl);

}  // namespace zentra
