#pragma once
// Two small local file routines of the document screens. A file's icon is the icon of its
// type as the desktop's icon theme draws it, found from the name's extension through the
// shared MIME database (the file need not exist); without a themed icon for the type, the
// generic file icon of QFileIconProvider. A browser page is saved as the HTML of the
// document it shows.
//
// Script built-ins: GetFileIcon(file name, small) gives the handle of a new icon, which the
// script frees with DestroyIcon(handle); SaveBrowserDocument(browser, file name) writes the
// page of a browser control (its address, or the browser element holding it) to the file.

#include <QIcon>
#include <QString>

namespace zentra {

class ScriptEngine;
class TBrowserView;

// Small icons are 16 pixels, large ones 32.
inline constexpr int kSmallFileIcon = 16;
inline constexpr int kLargeFileIcon = 32;

// The icon of the file's type, and the name the theme knows it by (empty for the generic
// icon).
QIcon FileTypeIcon(const QString& fileName, QString* themeName = nullptr);

// Writes the page the view shows to the file (replaced when it exists); raises when the file
// cannot be written.
void SaveBrowserDocument(TBrowserView& view, const QString& fileName);

void RegisterFileUtilityBuiltins(ScriptEngine& engine);

}  // namespace zentra
