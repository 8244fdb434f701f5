#pragma once

#include <QString>

namespace zentra {

// Moves a file or folder to the desktop's trash (the freedesktop.org home trash,
// $XDG_DATA_HOME/Trash, with its files/ and info/ folders), so the user can restore it.
// Asks nothing and shows nothing; true on success.
bool DeleteToRecycleBin(const QString& path);

}  // namespace zentra
