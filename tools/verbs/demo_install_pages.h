#pragma once
// The HTML pages of the demo (folder demo/html/ of the description), laid out in the
// application's "HTML" resource folder, where browser pages and "Browse" show them; and
// its table event scripts.

#include <QString>
#include <QStringList>

namespace zentra::demo {

// Copies the pages that are missing (all of them with `rewrite`); returns the names
// copied. A description without pages copies nothing. Raises zentra::Exception when a
// page cannot be written.
QStringList WriteDemoPages(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite);

// The same for the table event scripts of demo/scripts/ (*.CD), laid out in the resource
// folder itself, where the tables' writes find them.
QStringList WriteDemoScripts(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite);

}  // namespace zentra::demo
