/*
 * Moves a file or folder into the trash folder of the user's home, in the freedesktop.org layout:
 * the item under files, a record of its origin under info. The record is created first because it
 * reserves the name; only then is the item renamed into place, or copied and removed when the
 * trash is on another file system. If the item cannot be brought in, the record is withdrawn
 * again.
 */
#include "core/recycle_bin.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zentra {

namespace {

QString homeTrash()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/Trash");
}

// Creates info/<name>.trashinfo exclusively, trying "name", "name.2", "name.3", ...
// Returns the name reserved, or "" when none could be.
QString reserveName(const QString& trash, const QString& baseName, const QByteArray& info)
{
    // For "a.txt" the names tried are "a.txt", "a.txt.2", "a.txt.3" and so on up to "a.txt.9999".
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? baseName : QStringLiteral("%1.%2").arg(baseName).arg(n);
        // An item without a record also blocks its name; otherwise the later rename could replace
        // it.
        if (QFileInfo::exists(trash + QStringLiteral("/files/") + name))
            continue;
        const QByteArray infoPath =
            QFile::encodeName(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        // O_EXCL makes creating the file the reservation itself: of two processes trying the same
        // name, one gets EEXIST and goes on to the next number. Any other error ends the search.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        ::close(fd);
        // A partly written record counts as a failure and is removed, which frees the name.
        if (!written) {
            ::unlink(infoPath.constData());
            return {};
        }
        return name;
    }
    return {};
}

bool copyRecursively(const QString& from, const QString& to)
{
    const QFileInfo source(from);
    // A link is recreated as a link and not followed, so the contents of a linked folder are not
    // copied.
    if (!source.isDir() || source.isSymLink())
        return source.isSymLink() ? QFile::link(source.symLinkTarget(), to) : QFile::copy(from, to);
    if (!QDir().mkdir(to))
        return false;
    // Hidden and System bring in dot files and broken links, which would otherwise be missing from
    // the copy and then lost with the original.
    const QStringList entries =
        QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (!copyRecursively(from + QLatin1Char('/') + e, to + QLatin1Char('/') + e))
            return false;
    return true;
}

bool removeRecursively(const QString& path)
{
    const QFileInfo info(path);
    // For a link to a folder only the link is removed; the folder it points to keeps its contents.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

}  // namespace

bool DeleteToRecycleBin(const QString& path)
{
    const QFileInfo source(path);
    // exists() follows links and is false for a broken one, so the second test lets such a link be
    // deleted too.
    if (path.isEmpty() || (!source.exists() && !source.isSymLink()))
        return false;
    const QString absolute = source.absoluteFilePath();
    const QString trash = homeTrash();
    if (!QFileInfo::exists(trash)) {
        if (!QDir().mkpath(trash))
            return false;
        // Only a trash folder made here is limited to its owner; an existing one keeps its
        // permissions.
        QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    if (!QDir().mkpath(trash + QStringLiteral("/files")) || !QDir().mkpath(trash + QStringLiteral("/info")))
        return false;

    // The slashes stay readable while other special characters are encoded: "/home/u/my file" is
    // stored as "/home/u/my%20file". The date is local time.
    const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/") + "\nDeletionDate="
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
                            + "\n";
    const QString name = reserveName(trash, source.fileName(), info);
    if (name.isEmpty())
        return false;
    const QString target = trash + QStringLiteral("/files/") + name;
    const QString infoPath = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");

    if (::rename(QFile::encodeName(absolute).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    // Another file system: copy into the trash, then remove the original. Once the copy
    // is complete it stays in the trash even when the removal fails, so nothing is lost.
    if (errno != EXDEV || !copyRecursively(absolute, target)) {
        // Reached when the rename failed for another reason or the copy broke off. The original
        // has not been touched, so dropping the partial copy and the record restores the former
        // state.
        removeRecursively(target);
        QFile::remove(infoPath);
        return false;
    }
    // False here means the trash holds a full copy while some or all of the original is still in
    // place.
    return removeRecursively(absolute);
}

}  // namespace zentra
