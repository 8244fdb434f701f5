#pragma once
// The built-in "Recording": records what the user does in the main window (the action
// recorder of the application object), saves it as a recording file stored with the
// application's documents (OV_DOC), and plays recordings back as a demonstration through
// the application's demo player.
//   Recording("START")           a new recording headed by the main window's size
//   Recording("STOP")            saves it as "sample.krec" in the edits folder and stores it
//   Recording("SAVE")            stores a recording file the user picks
//   Recording("PLAYBACK", keys)  plays the first of the documents (OV_DOC keys, ","-separated);
//                                without keys, a file the user picks
//   Recording("STOPPLAYBACK")    ends a playback
// The command word ignores case; any other word does nothing.

#include <QString>
#include <QStringList>

namespace zentra {

class ScriptEngine;
class TZThread;

// Reads a recording file's lines; raises when it cannot be read.
QStringList ReadRecordingFile(const QString& path);

void RegisterDemoRecording(ScriptEngine& engine);

}  // namespace zentra
