/*
 * Copies ready-made files from the description into the resource folder. Both public functions
 * only choose a source subfolder, name patterns and a target; copyFiles does the work for them,
 * and its first failure ends the run with the earlier copies in place.
 */
#include "tools/verbs/demo_install_pages.h"

#include "platform/base/exception.h"

#include <QDir>
#include <QFile>

namespace zentra::demo {

namespace {

// Copies the files of `source` matching `patterns` into `target`: those missing, or all
// with `rewrite`. Returns the names copied.
QStringList copyFiles(const QDir& source, const QStringList& patterns, const QString& target, bool rewrite)
{
    // A source folder that does not exist lists no names, so the target folder is not created for
    // nothing.
    const QStringList names = source.entryList(patterns, QDir::Files, QDir::Name);
    if (names.isEmpty())
        return {};
    if (!QDir().mkpath(target))
        throw Exception(QStringLiteral("demo-install: cannot create the folder \"%1\"").arg(target));
    QStringList copied;
    for (const QString& name : names) {
        const QString path = QDir(target).filePath(name);
        if (QFile::exists(path)) {
            if (!rewrite)
                continue;
            // QFile::copy does not overwrite, so the old file has to go first.
            QFile::remove(path);
        }
        if (!QFile::copy(source.filePath(name), path))
            throw Exception(QStringLiteral("demo-install: cannot write \"%1\"").arg(path));
        // Set outright, since a copy takes over the source's permissions and a read-only source
        // would give a read-only copy.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
        copied << name;
    }
    return copied;
}

}  // namespace

QStringList WriteDemoPages(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite)
{
    return copyFiles(QDir(descriptionFolder).filePath(QStringLiteral("html")),
                     {QStringLiteral("*.htm"), QStringLiteral("*.html")},
                     QDir(resourceFolder).filePath(QStringLiteral("HTML")), rewrite);
}

QStringList WriteDemoScripts(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite)
{
    return copyFiles(QDir(descriptionFolder).filePath(QStringLiteral("scripts")), {QStringLiteral("*.CD")},
                     resourceFolder, rewrite);
}

}  // namespace zentra::demo
