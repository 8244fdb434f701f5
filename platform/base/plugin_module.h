#pragma once
// Modules: the parts of the program that bring large libraries with them (Qt Multimedia
// with its sound server's, Qt Charts) are shared objects of ours opened on first use, so
// that a start which plays no sound and draws no chart never loads those libraries. A
// module exports one C function, `zentra_module(int version)`, that returns its interface
// object, or null when the module was built for another version of that interface.
//
// A module is looked for beside the executable, in ../lib/zentra from it (where it is
// installed, and where the build tree keeps it for its programs), then in the build
// tree's module folder.

#include <QString>
#include <QStringList>

namespace zentra {

// The folders looked in, in order.
QStringList ModuleFolders();

// The interface object of module `name` (file libzentra_<name>.so), opened once per
// process. Raises Exception naming the module and `purpose` (what it is needed for),
// with the folders looked in, when it cannot be found, opened or has another version.
void* LoadModule(const QString& name, const QString& purpose, int version);

}  // namespace zentra
