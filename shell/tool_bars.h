#pragma once
// Fits the main window to the logged-in user: the "new" drop-down with the fixed creation
// commands, the user's startable actions and the users the user supports; the other
// actions of the user's positions filed under the ACTIVITIES and CATALOGS entries of the
// main menu and the navigation tree; which search boxes show and which forms they open;
// and the user's machine positions.

#include <QString>
#include <QStringList>

namespace zentra {

class TDAppl;
class TZMainForm;
class TZThread;

// The fixed creation commands of the "new" drop-down, by action code, in order; the three
// purchase and sale items only for applications that use them.
QStringList FixedNewActionCodes(bool useVudovud);

// Runs with the main session context's connection and user; `context` gives the
// translations and the parameters. Failures of the action map, the tool bars and the
// machine positions are swallowed (the step ends); others end it with the error, the
// screen-update bracket closed in every case.
void PrepareToolbars(TDAppl& appl, TZMainForm& window, TZThread& context);

// Registers PrepareToolbars as the application object's tool-bar service.
void RegisterToolbars(TDAppl& appl);

}  // namespace zentra
