#pragma once
// The demo's application file "ZENTRA.APL" in its resource folder.

#include <QString>

namespace zentra::demo {

// Writes the application file with every setting at its start value, through the
// application-file writer's safe write. Raises when it cannot be written.
void WriteDemoApplicationFile(const QString& resourceFolder);

}  // namespace zentra::demo
