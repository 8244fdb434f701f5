#pragma once
// The platform's own forms (the "OV_" forms the tools open: schema and permission lists,
// the action map, the record's log and relations, document sharing, the organisation
// chart's lists, …), described in system_forms.json, carried inside the program and
// written into an application's resource folder where they are missing. A form the
// application keeps under the same name is its own and stays.

#include <QString>
#include <QStringList>

namespace zentra {

// Writes the system forms missing from `resourceFolder` (all of them with `rewrite`) and
// returns the names written. Raises zentra::Exception when a form cannot be written.
QStringList InstallSystemForms(const QString& resourceFolder, bool rewrite = false);

// Every system form's file name.
QStringList SystemFormNames();

}  // namespace zentra
