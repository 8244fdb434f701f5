#pragma once
// The server agent's login and logout actions and the client's side of the login.
//
// "UserLoggedIn" checks the login name and password against OV_USER (the stored form is
// a salted hash; a clear-text password left by an older database is accepted once and
// replaced by its hash), marks the user logged in on the calling computer, records it in
// OV_DATAUPDATE_LOG and answers the user's identity, rights and settings as agent
// variables, with a new session token. A refused login answers only the flag and the
// message. A login without a password is refused unless it is the hosting instance's
// own, in process, and the installation allows it (registry value "PASSWORDLESS_LOGIN"
// "YES" of the hosting application): one that arrives through the network is always
// checked against the stored hash, an unknown name costing the same time as a known one.
// Failed logins from the network are traced (name and address, so many lines a minute)
// and back off per address and per name from each address (login_services_throttle.h).
//
// "UserLoggedOut" closes the user's running time record, marks the user logged out and
// ends the request's session token; on the hosting instance's own logout (its shutdown)
// every user still logged in is logged off and told so.

#include "agents/agent_execute.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

class TSessionTokens;
class TZServer;
class TZThread;

// Registers both handlers with the server agent; tokens are issued from and revoked in
// `tokens` (none: no token is issued). Registering with null unregisters.
void RegisterLoginServices(TSessionTokens* tokens);

CommandReply UserLoggedIn_Ov(TActionCall& call, TSessionTokens* tokens);
CommandReply UserLoggedOut_Ov(TActionCall& call, TSessionTokens* tokens);

// Whether the application's installation allows a login without a password.
bool PasswordlessLoginAllowed(const TZServer& application);

// The client's login: sends "UserLoggedIn" through the server agent and answers the
// reply's variables by name. A successful reply's session token is kept by the remote
// wiring for every later request to that application. A call that brings no answer raises
// with the reason it has (the server's error, or none reached), so a retry can say why.
QHash<QString, QString> SendLoginRequest(TZThread& context, const QStringList& arguments);
// The client forgets its session token for the context's application.
void ForgetLoginToken(TZThread& context);

// The variable that carries the session token in the login reply.
inline const QString kSessionTokenVariable = QStringLiteral("session_token");

}  // namespace zentra
