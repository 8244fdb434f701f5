#pragma once
// The demo's cube reports: read from cubes.json of the demo description as designs (title,
// query, dimensions, measures) and written into the resource folder as cube report files
// whose script is the one the designer generates from such a design.

#include <QString>
#include <QStringList>

namespace zentra::demo {

// Writes the cube reports that are missing (all of them with `rewrite`); returns the file
// names written. A description without cubes.json writes none. Raises zentra::Exception
// naming cubes.json and the fault for a malformed description, or the file that cannot be
// written.
QStringList WriteDemoCubes(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite);

}  // namespace zentra::demo
