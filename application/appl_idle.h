#pragma once
// The application's idle handler and the refresh of a browse form: what runs each time the
// message queue has become empty (the poll of a client's pending server messages, the
// Print Screen copy, the demo playback's pending message) and what a refresh timer does.

#include <QString>

namespace zentra {

class TComponent;
class TDAppl;
class TDForm;

// Whole seconds since the user's last key or mouse input: as the main window watches Qt's
// input events, else as the component model's hook saw input (a process without windows).
int GetIdleSeconds(const TDAppl& appl);

// TDAppl.ApplicationIdle, bound to the framework application's idle event.
void ApplicationIdle(TDAppl& appl);
// The same for a user idle for `idleSeconds` (tests give it; ApplicationIdle measures it).
void ApplicationIdleAfter(TDAppl& appl, int idleSeconds);

// TDAppl.Refresh: re-applies the filter of a browse form (or of a form with a data list)
// and reopens its query. `target` is the run-time form, or a refresh timer whose tag
// holds it; a form that no longer exists is left alone. Errors are logged.
void Refresh(TDAppl& appl, TComponent* target);

// TDAppl.FByTableName: the newest run-time form of the framework application whose first
// data group's source is `table` (compared exactly); none when no form matches.
TDForm* FByTableName(const QString& table);

// TDAppl.SupportUser: hands the station to the named user (ChangeTerminalUser, which
// raises for a name no user has), or, when another user holds it, back to the station's
// own user.
void SupportUser(TDAppl& appl, const QString& userName);

}  // namespace zentra
