#pragma once
// The script commands of packages: "OpenPackageBuilder"(node text, import flag, delete
// flag) opens the Package Builder window over the session, for developers and
// administrators only (anyone else is told and refused).

namespace zentra {

class ScriptEngine;
class TZThread;
struct PackageServices;

// What the package jobs need of the running program, on this session.
PackageServices SessionPackageServices(TZThread& session, ScriptEngine& engine);

void RegisterPackageCommands(ScriptEngine& engine);

}  // namespace zentra
