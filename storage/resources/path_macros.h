#pragma once
// Paths kept in the database name the application's folders by macros, so that they
// survive a move of the installation: "[MYEDITS]" for the My Edits folder, "[RESOURCE]"
// for the resource folder, "[ORVODOCUMENTSDIR]" for the documents folder.

#include <QString>

namespace zentra {

class TZThread;

// A path that starts with the My Edits, the resource or the documents folder (tested in
// this order, exactly and case-sensitively; My Edits first because it lies inside the
// resource folder) has every occurrence of that folder replaced by its macro. Any other
// path is returned unchanged. A folder the application does not have (empty) never matches.
QString CollapsePathMacros(const QString& path, const TZThread& context);

// The reverse: a path that starts with "[MYEDITS]", "[RESOURCE]" or "[ORVODOCUMENTSDIR]"
// has every occurrence of that macro replaced by the folder; any other path is returned
// unchanged. What follows the macro must stay inside its folder: a ".." component, or a
// macro whose folder the application lacks, raises EInOutError.
QString ExpandPathMacros(const QString& path, const TZThread& context);

}  // namespace zentra
