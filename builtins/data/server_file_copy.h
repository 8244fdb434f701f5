#pragma once
// "CopyFileFromServer": a file of one of the server's folders fetched through the file
// transfer the remote layer registers, and written into a local folder of the
// application. Server kinds are what the server's "GetFile" serves: "Resource", "Agents",
// "Temp" by plain name, "Documents" by the document key and backup number given as the
// call's two extra values; local kinds are the resource folder and its AGENTS and
// TEMP folders (only the file-name part of the local name counts) or "Path" (a path
// confined to the application's folders). A file the server does not send, or sends
// empty, leaves nothing behind.

#include <QString>

namespace zentra {

class ScriptEngine;
class TZThread;

// Where the fetched file goes; raises a script error naming the kind or the path.
QString LocalCopyPath(const QString& localKind, const QString& localName, const TZThread& session);
// How many times a fetch is asked again while its bytes cannot be written locally.
inline constexpr int kCopyFromServerAttempts = 3;

// Fetches and writes; false when the server sent nothing, sent its refusal "error" (as the
// file's text up to a zero byte), or the file cannot be written in any attempt.
bool CopyFileFromServer(const QString& serverKind, const QString& localKind, const QString& serverName,
                        const QString& localName, const QString& value1, const QString& value2, TZThread& session);

void RegisterServerFileCopy(ScriptEngine& engine);

}  // namespace zentra
