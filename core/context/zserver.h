#pragma once
// TZServer: one installed application (one subkey of the registry key
// "Software\zentravel"): its folders, server address, options and own session context (the one its start-up and its agents use).

#include "core/config/parameters.h"
#include "core/context/state_slots.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace zentra {

class TZThread;
class TRdb;      // schema model, built by the storage layer
class TCommand;  // command message, built by the command layer

class TZServer {
public:
    explicit TZServer(const QString& name);
    ~TZServer();
    TZServer(const TZServer&) = delete;
    TZServer& operator=(const TZServer&) = delete;

    QString Name;                  // upper case
    std::shared_ptr<TRdb> Schema;  // loaded by the storage layer at session start-up
    std::unique_ptr<TZThread> ServerContext;
    bool Local = false;
    bool Remote = false;                // always !Local once the role is decided
    QList<TCommand*> OutgoingCommands;  // queued for the server; owned by the command layer
    QString RegistryKeyName;            // the subkey name as found
    QString ServerProjectName;
    bool HostedHere = false;
    QString ServerAddress;    // "DovaRuzirServer"
    QString DocumentsFolder;  // "ORVODOCUMENTSDIR"
    QString ResourceFolder;   // installation folder + "\RESOURCES"
    QString MyEditsFolder;    // resource folder + "\My Edits"
    QString InstalledFolder;  // "INSTALLED"
    QString DbConnection;     // "DBCONNECTION" (a secret)
    QString DbPrepared;       // "DBPREPARED"
    QString ServerPort;       // "DovaRuzirServerPort"
    std::array<QString, 5> QueryWatch;
    TZParametersHolder Parameters;  // loaded at login; swapped whole on reload

    // The state a subsystem keeps for this application (core/context/state_slots.h); its hooks
    // run for every session of the application. The state is the subsystem's, not part
    // of the application's own fields: a reader holding the application as const still
    // reaches (and makes) it.
    template <class T>
    T& State() const
    {
        return m_state.State<T>();
    }
    StateSlots& Slots() const { return m_state; }

private:
    mutable StateSlots m_state;
};

}  // namespace zentra
