#pragma once

#include <QStringList>

namespace zentra {

class TDAppl;

// The start routine: creates the application object, registers the services of the
// layers above core with it, and lets it choose the role from the command-line arguments
// (without the program name). Returns the process's exit code once the role's message
// loop has ended, at once when there is nothing to do.
int StartApplication(const QStringList& arguments);

// The services this program provides to the application object (the message loop, the
// application file, the desktop's open action); the others are not built yet.
void RegisterApplicationServices(TDAppl& appl);

}  // namespace zentra
