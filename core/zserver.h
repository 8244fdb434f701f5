#pragma once
// TZServer: one installed application (one subkey of the registry key
// "Software\zentravel"): its folders, server address, options and main session context.

#include "core/parameters.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace zentra {

class TZThread;
class TRdb;      // schema model, built by the storage layer
class TCommand;  // command message, built by the command layer
class TAgent;    // agents, built by the agent layer

class TZServer {
public:
    explicit TZServer(const QString& name);
    ~TZServer();
    TZServer(const TZServer&) = delete;
    TZServer& operator=(const TZServer&) = delete;

    QString Name;                  // upper case
    std::shared_ptr<TRdb> Schema;  // made by the registered schema factory, if any
    std::unique_ptr<TZThread> MainContext;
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
    TAgent* ServerAgent = nullptr;
    TAgent* TerminalAgent = nullptr;
    TAgent* SchedulerAgent = nullptr;
    QList<TAgent*> RunningAgents;
    bool UseLocalERP = false;
    bool UseErpCompanyWindow = false;
    int UseGenLog = 0;
    bool UseVudovud = false;
    int UseGeneralAccounting = 0;
};

// The storage layer registers how a schema model is made for a new installed
// application; without a factory an installed application has no schema.
using SchemaFactory = std::function<std::shared_ptr<TRdb>(TZServer&)>;
void RegisterSchemaFactory(SchemaFactory factory);

}  // namespace zentra
