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

// `open`, asked only for a local file or folder the desktop names a program for
// ("xdg-mime query default" of its type): QDesktopServices reports success once xdg-open
// has started, before xdg-open finds no program and gives up. Without xdg-mime, `open`
// decides alone.
DesktopOpener WhenTheDesktopHasAProgram(DesktopOpener open);

}  // namespace zentra
