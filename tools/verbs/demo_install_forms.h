#pragma once
// The demo's forms: read from forms.json of the demo description and written into the
// resource folder as form files by the form runtime's own writer.

#include <QString>
#include <QStringList>

namespace zentra::demo {

// Writes the forms that are missing (all of them with `rewrite`); returns the file names
// written. Raises zentra::Exception naming forms.json and the fault for a malformed
// description, or the form file that cannot be written.
QStringList WriteDemoForms(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite);

}  // namespace zentra::demo
