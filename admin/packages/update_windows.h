#pragma once
// The update windows: "Build Update" (the developers' tool, "OpenUpdateBuilder") packs the
// running program for the update site of the application's settings; "Install Newer
// Version" (the offer after a login when the server reports a newer version) installs it
// from the server's download address and runs the new program with the old arguments.

#include <QString>

namespace zentra {

class ScriptEngine;
class TZThread;

// "OpenUpdateBuilder": the "Build Update" window, for developers and administrators.
void RegisterUpdateCommands(ScriptEngine& engine);

// The modal "Install Newer Version" window for `version`; with `unattended` it starts at
// once. The web address wins over the file share, which is not taken for code (the log
// says so). Returns when the user closes it, or never when the new program runs.
void ShowUpdateWindow(TZThread& session, const QString& version, bool unattended, const QString& webAddress,
                      const QString& shareFolder);

}  // namespace zentra
