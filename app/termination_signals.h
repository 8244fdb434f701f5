#pragma once

namespace zentra {

// SIGTERM and SIGINT terminate the application object (its loop, any open dialog and the
// dialogs after it), so the program ends normally and gives its instance registration
// back (the session's logout sends SIGTERM to desktop programs).
void QuitOnTerminationSignals();

}  // namespace zentra
