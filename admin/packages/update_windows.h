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
// An unattended (forced) update is the server's word: from a server not reached over
// verified TLS, whose login reply anybody on the way could have written, the user is asked
// first (ForcedUpdateMayStart with the remote wiring's TLS); refused, no window opens.
void ShowUpdateWindow(TZThread& session, const QString& version, bool unattended, const QString& webAddress,
                      const QString& shareFolder);

// Whether a forced update of `version` starts: at once from a server reached over verified
// TLS, else only when the user says so.
bool ForcedUpdateMayStart(bool serverOverVerifiedTls, const QString& version);

}  // namespace zentra
