#pragma once
// A sound played through the media module while the caller goes on: a file (.wav, .oga) or a
// system sound by its alias ("MailBeep", "SystemAsterisk", …), found in the freedesktop
// sound theme. The player goes when the sound ends.

#include <QString>

namespace zentra {

// Raises Exception naming the sound when the computer has no audio output or no such file.
void PlaySystemSound(const QString& aliasOrFile);

}  // namespace zentra
