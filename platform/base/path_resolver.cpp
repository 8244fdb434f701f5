/*
 * Turns stored paths with backslashes, drive letters and uncertain letter case into paths of this
 * file system. Each path is first brought to slash form, then tried as written, and only then
 * searched for without regard to case, since that means looking through folders. The containment
 * test builds on the same resolving and joining, and compares cleaned paths.
 */
#include "platform/base/path_resolver.h"

#include "platform/base/folder_index.h"

#include <QDir>
#include <QFileInfo>

namespace zentra {

namespace {

QString normalise(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "C:\Apps\x" becomes "/Apps/x", while "C:x", which has no separator after the colon, becomes
    // the relative path "x".
    if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter())
        path.remove(0, 2);
    return path;
}

}  // namespace

QString ResolvePath(const QString& storedPath)
{
    const QString path = normalise(storedPath);
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    // Most often a file about to be made in a folder that exists as written: only its own
    // name is looked for, not every folder on the way.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A name without a slash, or directly under the root, has no folder part to test here and
    // takes the component walk below.
    if (slash > 0) {
        const QString folder = path.left(slash);
        const QStringView name = QStringView(path).mid(slash + 1);
        // A trailing slash, dot names and doubled slashes are also left to the walk, which handles
        // them component by component.
        if (!name.isEmpty() && name != u"." && name != u".." && !folder.contains(u"//") && QFileInfo(folder).isDir()) {
            const QString found = FindEntryIgnoringCase(folder, name.toString());
            return found.isEmpty() ? path : folder + QLatin1Char('/') + found;
        }
    }

    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString result = absolute ? QStringLiteral("/") : QString();
    bool searching = true;  // once a component is missing, the rest cannot exist either
    for (const QString& part : parts) {
        QString name = part;
        if (searching && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QString folder = result.isEmpty() ? QStringLiteral(".") : result;
            // The exact spelling is tried first, so it wins over an entry that differs only in
            // case, and the folder search is skipped.
            if (!QFileInfo::exists(QDir(folder).filePath(part))) {
                const QString found = FindEntryIgnoringCase(folder, part);
                if (found.isEmpty())
                    searching = false;
                else
                    name = found;
            }
        }
        if (!result.isEmpty() && !result.endsWith(QLatin1Char('/')))
            result += QLatin1Char('/');
        result += name;
    }
    // Splitting with SkipEmptyParts dropped a trailing slash, so it is put back.
    if (path.endsWith(QLatin1Char('/')) && !result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

QString JoinPath(const QString& folder, const QString& relative)
{
    QString a = normalise(folder);
    QString b = normalise(relative);
    while (a.endsWith(QLatin1Char('/')) && a.size() > 1)
        a.chop(1);
    // Leading separators go, so that the second part stays below the folder: "/data/" and "\x"
    // give "/data/x".
    while (b.startsWith(QLatin1Char('/')))
        b.remove(0, 1);
    if (a.isEmpty())
        return b;
    return a + QLatin1Char('/') + b;
}

QString PathInsideFolders(const QString& name, const QStringList& folders)
{
    if (name.trimmed().isEmpty() || folders.isEmpty())
        return {};
    const QString stored = QString(name).replace(u'\\', u'/');
    // Decided on the text before ResolvePath drops the drive letter; afterwards "C:x" would look
    // like a relative name.
    const bool absolute = stored.startsWith(u'/') || (stored.size() > 1 && stored[1] == u':');
    const QString path = QDir::cleanPath(ResolvePath(absolute ? name : JoinPath(folders.front(), name)));
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString root = QDir::cleanPath(ResolvePath(folder));
        // The added slash keeps "/data" from matching "/database/x". The folder itself does not
        // count as being inside.
        if (path.startsWith(root + u'/'))
            return path;
    }
    return {};
}

}  // namespace zentra
