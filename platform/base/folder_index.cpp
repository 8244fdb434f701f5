#include "platform/base/folder_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <sys/stat.h>

#include <optional>

namespace zentra {

namespace {

// What changes whenever an entry of the folder is created, renamed or removed.
struct FolderStamp {
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const FolderStamp&) const = default;
};

std::optional<FolderStamp> stampOf(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderStamp{qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), quint64(st.st_ino), quint64(st.st_dev)};
}

struct FolderEntries {
    FolderStamp stamp;
    QHash<QString, QString> byFoldedName;
};

// A server resolves names in a handful of folders; more than this means paths of every
// kind pass through, and starting afresh keeps the memory bounded.
constexpr qsizetype kMaxFolders = 64;

QMutex& indexLock()
{
    static QMutex lock;
    return lock;
}

QHash<QString, FolderEntries>& indexes()
{
    static QHash<QString, FolderEntries> folders;
    return folders;
}

QString keyOf(const QString& folder)
{
    return QDir::cleanPath(QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absolutePath());
}

FolderEntries listed(const QString& folder, const FolderStamp& stamp)
{
    FolderEntries entries{stamp, {}};
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    entries.byFoldedName.reserve(names.size());
    for (const QString& name : names) {
        const QString folded = name.toCaseFolded();
        if (!entries.byFoldedName.contains(folded))  // the first of the listing wins
            entries.byFoldedName.insert(folded, name);
    }
    return entries;
}

// The parent folder's entries, when they are held, brought up to date with our own change
// and the stamp it left behind.
void noteChange(const QString& path, bool created)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    QMutexLocker guard(&indexLock());
    const auto it = indexes().find(keyOf(folder));
    if (it == indexes().end())
        return;
    const std::optional<FolderStamp> stamp = stampOf(folder);
    if (!stamp) {
        indexes().erase(it);
        return;
    }
    const QString folded = info.fileName().toCaseFolded();
    if (created) {
        if (!it->byFoldedName.contains(folded))
            it->byFoldedName.insert(folded, info.fileName());
    } else if (it->byFoldedName.value(folded) == info.fileName()) {
        // Another entry may differ from the removed one only in case: only a listing knows.
        indexes().erase(it);
        return;
    }
    it->stamp = *stamp;
}

}  // namespace

QString FindEntryIgnoringCase(const QString& folder, const QString& name)
{
    const QString dir = folder.isEmpty() ? QStringLiteral(".") : folder;
    const std::optional<FolderStamp> stamp = stampOf(dir);
    if (!stamp)
        return {};
    const QString key = keyOf(dir);
    QMutexLocker guard(&indexLock());
    auto it = indexes().find(key);
    if (it == indexes().end() || !(it->stamp == *stamp)) {
        if (it == indexes().end() && indexes().size() >= kMaxFolders)
            indexes().clear();
        it = indexes().insert(key, listed(dir, *stamp));
    }
    return it->byFoldedName.value(name.toCaseFolded());
}

void NoteEntryCreated(const QString& path)
{
    noteChange(path, true);
}

void NoteEntryRemoved(const QString& path)
{
    noteChange(path, false);
}

}  // namespace zentra
