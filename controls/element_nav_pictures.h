#pragma once
// The pictures of the navigator's standard buttons (first, prior, next and last record,
// insert, edit, delete, OK, cancel, filter, print, spreadsheet, forward and the "star"
// placeholder), drawn here. A bar takes a picture file of the application's resources
// first; these stand in when the application ships none, so a navigator never shows
// empty buttons for the commands it made itself.

#include <QIcon>
#include <QString>

namespace zentra {

// The drawn picture for a standard button's file name ("dbn_first.bmp", letter case
// ignored); a null icon for any other name, or where no pictures can be drawn (no
// graphical application).
QIcon StandardNavPicture(const QString& fileName);

}  // namespace zentra
