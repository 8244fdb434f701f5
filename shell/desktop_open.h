#pragma once
// Files and links handed to the desktop's own programs (a workbook, an HTML print, a web
// link). Where the desktop has no program for them the user is not left with nothing: a
// file's folder is named and offered to be opened, a link's address is shown.

#include <QString>
#include <QUrl>

#include <functional>

namespace zentra {

// How the desktop opens a URL: true when a program took it (QDesktopServices::openUrl).
using DesktopOpener = std::function<bool(const QUrl& url)>;

// Opens `target` (a file path or a link) with its program; when there is none, says so as
// above. True when a program took the target itself.
bool OpenOnDesktop(const QString& target, const DesktopOpener& open);

}  // namespace zentra
