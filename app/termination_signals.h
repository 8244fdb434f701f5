#pragma once

namespace zentra {

// SIGTERM and SIGINT end the message loop, so the program ends normally and gives its
// instance registration back (the session's logout sends SIGTERM to desktop programs).
void QuitOnTerminationSignals();

}  // namespace zentra
