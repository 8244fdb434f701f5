#include "tools/verbs/demo_install_pages.h"

#include "platform/base/exception.h"

#include <QDir>
#include <QFile>

namespace zentra::demo {

QStringList WriteDemoPages(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite)
{
    const QDir pages(QDir(descriptionFolder).filePath(QStringLiteral("html")));
    const QStringList names =
        pages.entryList({QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        return {};
    const QString target = QDir(resourceFolder).filePath(QStringLiteral("HTML"));
    if (!QDir().mkpath(target))
        throw Exception(QStringLiteral("demo-install: cannot create the folder \"%1\"").arg(target));
    QStringList copied;
    for (const QString& name : names) {
        const QString path = QDir(target).filePath(name);
        if (QFile::exists(path)) {
            if (!rewrite)
                continue;
            QFile::remove(path);
        }
        if (!QFile::copy(pages.filePath(name), path))
            throw Exception(QStringLiteral("demo-install: cannot write the page \"%1\"").arg(path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
        copied << name;
    }
    return copied;
}

}  // namespace zentra::demo
