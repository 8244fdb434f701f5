#pragma once
// The HTML pages of the demo (folder demo/html/ of the description), laid out in the
// application's "HTML" resource folder, where browser pages and "Browse" show them.

#include <QString>
#include <QStringList>

namespace zentra::demo {

// Copies the pages that are missing (all of them with `rewrite`); returns the names
// copied. A description without pages copies nothing. Raises zentra::Exception when a
// page cannot be written.
QStringList WriteDemoPages(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite);

}  // namespace zentra::demo
