#pragma once
// The pictures a client's main window loads from the resource folder, without which it does
// not open: the window icon "zentra.ico" and the wallpaper "ZENTRA.BMP". The demo's and a
// new project's are drawn here, not kept as files.

#include <QString>
#include <QStringList>

namespace zentra::demo {

// Writes the pictures that are missing (all of them with `rewrite`); returns the names
// written. Raises zentra::Exception when one cannot be written.
QStringList WriteDemoPictures(const QString& resourceFolder, bool rewrite);

}  // namespace zentra::demo
