#pragma once
// An installed application turned into installable programs: "ExportProjectPackage"
// exports its table sets and published procedures' code and writes INSTALLSERVER.ISS
// (INSTALLDEVELOPER for the vendor's own DAVADEVE); "GenerateSetupScript" writes the client
// script. The setup compiler is a program of the application's setting SetupCompiler,
// started with the script as its one argument; without one the tool says that no setup
// program was made.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zentra {

class ScriptEngine;
class TZThread;

// "name@data" for every value of the application's registry key; none when the key
// cannot be opened.
std::optional<QStringList> ReadApplicationRegistryValues(const QString& registryKeyName);

struct ProjectExport {
    bool vendorFlag = false;
    bool includeDocuments = false;
    bool includeDatabase = false;
    std::function<void(const QString& procedure, const QString& fileName)> exportAgentCode;
};

// The export and the server script; the text to show when it ends (what was written, and
// whether a setup compiler was started).
QString ExportProjectPackage(TZThread& session, const ProjectExport& options);

// The client script (with `demo` the demo client's); the text to show when it ends.
QString GenerateSetupScript(TZThread& session, bool demo);

// "ExportProjectPackage"(vendor flag) and "GenerateSetupScript"(demo flag), for developers
// and administrators.
void RegisterProjectExportCommands(ScriptEngine& engine);

}  // namespace zentra
