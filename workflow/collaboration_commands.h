#pragma once
// The script built-ins of the collaboration: the refresh of every user's job lists
// (`RefreshAllUsersWindows`), the calendar notices (`CalendarEntry`, `CalConfirmEntry`),
// the chat (`BeginChatting` opens the form of a new chat, `OpenChatting` its window), and
// the workflow's `FinishBPMStep` (no effect) and `bpm_checkformessage` (the one unread
// message of the running agent with a subject, marked read; "0" when there is none or
// more than one).

#include <QString>

#include <functional>

namespace zentra {

class ScriptEngine;
class TZThread;

// What the commands need of the windows above this layer.
struct CollaborationPorts {
    // Opens the chat window of a chat; unset, `OpenChatting` says it cannot.
    std::function<void(TZThread& session, const QString& chat)> OpenChatWindow;
    // The open window of a chat reads its lines again where it stands; nothing when none is.
    std::function<void(const QString& chat)> RefreshChatWindow;
};

// `ports` must outlive the engine's commands.
void RegisterCollaborationCommands(ScriptEngine& engine, CollaborationPorts& ports);

// The command text of `BeginChatting` with an empty kind: the form of a new chat.
QString NewChatFormCommand();

}  // namespace zentra
