#pragma once
// The station: the client computer of the main session. Another user may take it over
// for a while (a colleague at the same desk) and hand it back; meanwhile the session
// remembers the station's own user.

#include <QString>

namespace zentra {

class TDAppl;
class TZThread;

// The script built-in ChangeTerminalUser on the main session context. The first hand-over
// saves the station's own user; `userKey` (the OV_USER key) becomes the session's user,
// and naming the saved user again gives the station back and forgets the saved one. The
// user is told which, the main window's caption becomes the station's title (below), the
// navigation tree collapses and the tool bars are rebuilt for the new user; with
// `closePages` "1" the forms docked in the main window are closed (the main pager's pages
// freed, the right pager's form let go) and the user's task menu action runs. A key that
// is not a number or names no user raises and changes nothing.
// The main window's title: the application's own name and the session's user, with the
// title of the station's hand-over when there is one. One format from the login on, so
// that the title reads the same however the user came to the station.
QString MainWindowTitle(const TZThread& context, const QString& stationTitle = QString());

void ChangeTerminalUser(TDAppl& appl, TZThread& context, const QString& userKey, const QString& title,
                        const QString& closePages);

}  // namespace zentra
