#pragma once

#include <QStringList>

namespace zentra {

// The start routine: creates the application object and chooses the role from the
// command-line arguments (without the program name). Returns the process's exit code
// once the role's message loop has ended, at once when there is nothing to do.
int StartApplication(const QStringList& arguments);

}  // namespace zentra
