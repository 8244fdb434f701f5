#pragma once
// The ports of the server agent's client-side actions, the messages, the user actions and
// the documents, filled from the application object: what those layers reach of the
// desktop and of the program (the end of the session, the user's messages, the main
// window's counters, the forms, the desktop's open action), and the slots of the service
// board the application object calls that they implement.

namespace zentra {

class FormRuntime;
class ScriptEngine;
class TDAppl;
struct TerminalAgentPorts;

// The terminal agent's ports, kept on the application object; filled on every call.
TerminalAgentPorts& TerminalAgentPortsOf(TDAppl& appl);
// The application object's unread-items check: the server's counts on the main window.
void RegisterUnreadItemsCheck(TDAppl& appl);
// The server agent's user actions, the client's password change sent through them and the
// application object's user synchronisation.
void RegisterUserActionServices(TDAppl& appl);
// The document built-ins with the desktop's services, and the application object's
// document browser over `forms`.
void RegisterDocumentServices(TDAppl& appl, ScriptEngine& engine, FormRuntime& forms);

}  // namespace zentra
