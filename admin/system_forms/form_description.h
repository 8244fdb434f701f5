#pragma once
// Forms written from a readable description: the JSON of the demo's forms.json and of the
// platform's own system forms, turned into form files by the form runtime's own writer.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zentra {

class FormRuntime;

// Writes the described forms that are missing from `resourceFolder` (all of them with
// `rewrite`) through `runtime`, whose element kinds the description may name; returns the
// file names written. Raises zentra::Exception naming `source` and the fault for a
// malformed description, or the form file that cannot be written.
QStringList WriteDescribedForms(const QByteArray& description, const QString& source, FormRuntime& runtime,
                                const QString& resourceFolder, bool rewrite);

// The "file" names a description lists, in its order.
QStringList DescribedFormNames(const QByteArray& description);

}  // namespace zentra
