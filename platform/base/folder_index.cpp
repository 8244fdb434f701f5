#include "platform/base/folder_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <optional>

namespace zentra {

namespace {

// What changes whenever an entry of the folder is created, renamed or removed. The status
// change time goes with the modification time, and no one can set it back.
struct FolderStamp {
    qint64 modified = 0;  // nanoseconds since the epoch
    qint64 changed = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const FolderStamp&) const = default;
};

std::optional<FolderStamp> stampOf(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    const auto nanoseconds = [](const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return FolderStamp{nanoseconds(st.st_mtim), nanoseconds(st.st_ctim), quint64(st.st_ino), quint64(st.st_dev)};
}

// A change stamps the folder with the kernel's coarse clock (4 ms a tick here), so an entry
// made later in the same tick as the change before it leaves the stamp as it was. A listing
// holds under its stamp only when the coarse clock had passed the stamp's tick before the
// listing began: every change after that stamps the folder anew. (Where the kernel stamps a
// change after a look at the folder with its fine clock, the stamp then lies ahead of the
// coarse clock, and the listing is taken again until the tick has passed.) Waiting for the
// folder to stand still instead made a folder this process writes every few milliseconds,
// as the mail fetch's documents, be listed whole at each new name.
bool stampBeforeThisTick(const FolderStamp& stamp)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return std::max(stamp.modified, stamp.changed) < qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct FolderEntries {
    FolderStamp stamp;
    QHash<QString, QString> byFoldedName;
    // Listed after the stamp's tick: the listing holds while the stamp does. One taken in
    // the tick of the folder's last change is listed again at the next lookup; this
    // process's own noted changes keep what the listing was.
    bool listedAfterStamp = false;
    quint64 lastLookup = 0;  // the lookup count when it last answered
};

// A server resolves names in a handful of folders, and in each new document's folder once;
// beyond this many the folder looked in longest ago goes, so the busy ones (the documents'
// folder itself, written at every stored document) keep their listings.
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
    FolderEntries entries{stamp, {}, stampBeforeThisTick(stamp)};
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

std::optional<QStringList> FindEntriesIgnoringCase(const QString& folder, const QStringList& names)
{
    const QString dir = folder.isEmpty() ? QStringLiteral(".") : folder;
    // Taken before the listing, so an entry made during it changes the stamp kept.
    const std::optional<FolderStamp> stamp = stampOf(dir);
    if (!stamp)
        return std::nullopt;
    const QString key = keyOf(dir);
    QMutexLocker guard(&indexLock());
    auto it = indexes().find(key);
    if (it == indexes().end() || !(it->stamp == *stamp) || !it->listedAfterStamp) {
        if (it == indexes().end() && indexes().size() >= kMaxFolders)
            indexes().erase(std::min_element(
                indexes().begin(), indexes().end(),
                [](const FolderEntries& a, const FolderEntries& b) { return a.lastLookup < b.lastLookup; }));
        it = indexes().insert(key, listed(dir, *stamp));
    }
    static quint64 lookups = 0;
    it->lastLookup = ++lookups;
    QStringList found;
    found.reserve(names.size());
    for (const QString& name : names)
        found << it->byFoldedName.value(name.toCaseFolded());
    return found;
}

QString FindEntryIgnoringCase(const QString& folder, const QString& name)
{
    return FindEntriesIgnoringCase(folder, {name}).value_or(QStringList{QString()}).constFirst();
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
