#pragma once
// The demo's menu files: read from menus.json of the demo description (menu text) and
// written into the resource folder as .MN files by the platform's own menu-file writer.

#include <QString>
#include <QStringList>

namespace zentra::demo {

// Writes the menu files that are missing (all of them with `rewrite`); returns the file
// names written. Raises zentra::Exception naming menus.json and the fault for a malformed
// description or a menu file that cannot be written.
QStringList WriteDemoMenus(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite);

}  // namespace zentra::demo
