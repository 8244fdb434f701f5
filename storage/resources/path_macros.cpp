/*
 * Translates between real folder paths and the macros stored in their place, both ways from one
 * table. Each call acts on the first table row that matches the start of the path, so the order of
 * the rows decides between nested folders. Collapsing skips a folder that is empty, while
 * expanding raises for it.
 */
#include "storage/resources/path_macros.h"

#include "platform/base/exception.h"
#include "storage/resources/project_folders.h"

namespace zentra {

namespace {

// The folder is a function, not a text, because it depends on the session's application and is
// looked up at each call.
struct Macro {
    QLatin1String text;
    QString (*folder)(const TZThread&);
};

// My Edits before the resource folder, which holds it.
const Macro kMacros[] = {
    {QLatin1String("[MYEDITS]"), MyEditsFolderOf},
    {QLatin1String("[RESOURCE]"), ResourceFolderOf},
    {QLatin1String("[ORVODOCUMENTSDIR]"), DocumentsFolderOf},
};

}  // namespace

QString CollapsePathMacros(const QString& path, const TZThread& context)
{
    for (const Macro& macro : kMacros) {
        const QString folder = macro.folder(context);
        if (!folder.isEmpty() && path.startsWith(folder, Qt::CaseSensitive))
            return QString(path).replace(folder, macro.text, Qt::CaseSensitive);
    }
    return path;
}

QString ExpandPathMacros(const QString& path, const TZThread& context)
{
    for (const Macro& macro : kMacros) {
        if (!path.startsWith(macro.text, Qt::CaseSensitive))
            continue;
        // Only the part after the macro is tested: "[RESOURCE]\a\..\b" gives "\a\..\b" and is
        // refused, although it would end inside the folder.
        if (!IsConfinedRelativePath(path.mid(macro.text.size())))
            throw EInOutError(QStringLiteral("The path \"%1\" leaves its folder").arg(path));
        // Without the folder the rest would name a path from the file system's root.
        const QString folder = macro.folder(context);
        if (folder.isEmpty())
            throw EInOutError(QStringLiteral("The path \"%1\" names a folder the application does not have").arg(path));
        return QString(path).replace(macro.text, folder, Qt::CaseSensitive);
    }
    return path;
}

}  // namespace zentra
