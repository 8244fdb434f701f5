#pragma once
// Names of the objects the server makes on a user's connection: the checks of the rows'
// authors and the guards of locked rows (temporary triggers), and the views of a user's own
// rows. What they read is let through the authorizer because SQLite names them as the
// read's source; SQLite names a statement's own common table expression there too, so a
// name the server trusts carries a random part that no statement can know beforehand.

#include <QString>

namespace zentra {

// "zentra_<random part of this process>_<purpose>": the name of a trigger the server keeps
// on its connections; `purpose` is a plain name.
QString ServerCheckName(const QString& purpose);

// Whether `name` (as SQLite reports it) is one made by ServerCheckName.
bool IsServerCheckName(const QString& name);

// A fresh random part for names that live for one request only.
QString RandomNamePart();

}  // namespace zentra
