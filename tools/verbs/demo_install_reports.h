#pragma once
// The demo's reports: read from reports.json of the demo description and written into the
// resource folder as report forms (a form whose page holds the report's bands, cells and
// shapes) with the saved query each reads its rows from.

#include <QString>
#include <QStringList>

namespace zentra::demo {

// Writes the reports that are missing (all of them with `rewrite`); returns the file names
// written. Raises zentra::Exception naming reports.json and the fault for a malformed
// description, or the file that cannot be written.
QStringList WriteDemoReports(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite);

}  // namespace zentra::demo
