#pragma once
// The demo's application file "ZENTRA.APL" in its resource folder.

#include <QString>

namespace zentra::demo {

inline const QString kApplicationFileName = QStringLiteral("ZENTRA.APL");

// Writes the application file with the settings' start values. Returns false (nothing
// written) while this build has no application-file writer.
bool WriteDemoApplicationFile(const QString& resourceFolder);

}  // namespace zentra::demo
