#include "platform/base/folder_index.h"

#include "platform/base/folder_watch.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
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
    bool sameFolder(const FolderStamp& other) const { return inode == other.inode && device == other.device; }
};

std::optional<FolderStamp> stampOf(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    const auto nanoseconds = [](const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return FolderStamp{nanoseconds(st.st_mtim), nanoseconds(st.st_ctim), quint64(st.st_ino), quint64(st.st_dev)};
}

// A change stamps the folder with the kernel's coarse clock, so an entry made later in the
// same tick as the change before it leaves the stamp as it was. Without a watch, a listing
// holds under its stamp only when the coarse clock had passed the stamp's tick before the
// listing began: every change after that stamps the folder anew. (Waiting for the folder to
// stand still instead had a folder written every few milliseconds listed at every lookup.)
bool stampBeforeThisTick(const FolderStamp& stamp)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return std::max(stamp.modified, stamp.changed) < qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct FolderEntries {
    FolderStamp stamp;
    // The real names under each case-folded one, in order: the first wins a lookup, whatever
    // order the folder lists them in, and a removal leaves the others.
    QHash<QString, QStringList> byFoldedName;
    // The kernel's watch of the folder: its events keep the entries true whoever on this
    // computer changes the folder. A stamp that moved with no event heard since it was
    // seen is a change the watch does not see (another computer's, on a shared folder).
    int watch = -1;
    bool heardSinceStamp = false;
    // Without a watch the entries hold while the stamp does, when they were listed after
    // the stamp's tick; one taken in the tick of the folder's last change is taken again.
    bool listedAfterStamp = false;
    quint64 lastLookup = 0;  // the index's lookup count when it last answered

    void add(const QString& name)
    {
        QStringList& names = byFoldedName[name.toCaseFolded()];
        const auto at = std::lower_bound(names.begin(), names.end(), name);
        if (at == names.end() || *at != name)
            names.insert(at, name);
    }
    void remove(const QString& name)
    {
        const auto it = byFoldedName.find(name.toCaseFolded());
        if (it == byFoldedName.end())
            return;
        it->removeOne(name);
        if (it->isEmpty())
            byFoldedName.erase(it);
    }
    // Whether the entries are the folder's now that its stamp is `now`.
    bool holdsAt(const FolderStamp& now) const
    {
        if (watch >= 0)
            return stamp == now || (heardSinceStamp && stamp.sameFolder(now));
        return stamp == now && listedAfterStamp;
    }
    QString find(const QString& name) const
    {
        const auto it = byFoldedName.constFind(name.toCaseFolded());
        return it == byFoldedName.constEnd() ? QString() : it->constFirst();
    }
};

// A server resolves names in a handful of folders, and in each new document's folder once;
// beyond this many the folder looked in longest ago goes, so the busy ones (the documents'
// folder itself, written at every stored document) keep their entries and watches.
constexpr qsizetype kMaxFolders = 64;

// How many forks made this process, counted in each child as it starts: asked at every
// lookup, where the process id cost a system call each time.
std::atomic<int> s_forks{0};

int forksSoFar()
{
    static const bool counted = pthread_atfork(nullptr, nullptr, [] { s_forks.fetch_add(1); }) == 0;
    (void)counted;
    return s_forks.load(std::memory_order_relaxed);
}

class FolderIndex {
public:
    std::optional<QStringList> find(const QString& folder, const QStringList& names);
    void noteChange(const QString& path, bool created);

private:
    using Folders = QHash<QString, FolderEntries>;
    void applyEvents();
    Folders::iterator list(const QString& key, const QString& folder, const FolderStamp& stamp);
    Folders::iterator drop(Folders::iterator it);
    void dropAll();

    QMutex m_lock;
    std::unique_ptr<FolderWatch> m_watch = std::make_unique<FolderWatch>();
    Folders m_folders;  // by absolute clean path
    quint64 m_lookups = 0;
    // A child made by fork shares the parent's queue: each would read events the other needs.
    int m_forks = forksSoFar();
};

FolderIndex& index()
{
    static FolderIndex folders;
    return folders;
}

QString keyOf(const QString& folder)
{
    return QDir::cleanPath(QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absolutePath());
}

void FolderIndex::applyEvents()
{
    if (m_forks != forksSoFar()) {
        m_folders.clear();
        m_watch = std::make_unique<FolderWatch>();
        m_forks = forksSoFar();
    }
    for (const FolderEvent& event : m_watch->Take()) {
        if (event.kind == FolderEvent::Overflow) {
            dropAll();
            continue;
        }
        // Two paths may name one folder, and so share its watch.
        for (auto it = m_folders.begin(); it != m_folders.end();) {
            if (it->watch != event.watch) {
                ++it;
                continue;
            }
            switch (event.kind) {
            case FolderEvent::Added: it->add(event.name), it->heardSinceStamp = true; break;
            case FolderEvent::Removed: it->remove(event.name), it->heardSinceStamp = true; break;
            default: it = drop(it); continue;
            }
            ++it;
        }
    }
}

FolderIndex::Folders::iterator FolderIndex::drop(Folders::iterator it)
{
    const int watch = it->watch;
    it = m_folders.erase(it);
    const bool shared = std::any_of(m_folders.cbegin(), m_folders.cend(),
                                    [watch](const FolderEntries& entries) { return entries.watch == watch; });
    if (!shared)
        m_watch->Unwatch(watch);
    return it;
}

void FolderIndex::dropAll()
{
    for (const FolderEntries& entries : std::as_const(m_folders))
        m_watch->Unwatch(entries.watch);
    m_folders.clear();
}

FolderIndex::Folders::iterator FolderIndex::list(const QString& key, const QString& folder, const FolderStamp& stamp)
{
    FolderEntries entries;
    entries.stamp = stamp;
    entries.listedAfterStamp = stampBeforeThisTick(stamp);
    // Watched before the listing: what changes during it comes as events too, and applying
    // an event to a listing that already shows it leaves the listing as it was.
    entries.watch = m_watch->Watch(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext())
        entries.add(it.nextFileInfo().fileName());
    return m_folders.insert(key, std::move(entries));
}

std::optional<QStringList> FolderIndex::find(const QString& folder, const QStringList& names)
{
    const QString dir = folder.isEmpty() ? QStringLiteral(".") : folder;
    // Taken before the listing, so an entry made during it changes the stamp kept.
    const std::optional<FolderStamp> stamp = stampOf(dir);
    if (!stamp)
        return std::nullopt;
    const QString key = keyOf(dir);
    QMutexLocker guard(&m_lock);
    applyEvents();
    auto it = m_folders.find(key);
    if (it != m_folders.end()) {
        const bool holds = it->holdsAt(*stamp);
        if (holds) {
            it->stamp = *stamp;
            it->heardSinceStamp = false;
        } else {
            drop(it);
            it = m_folders.end();
        }
    }
    if (it == m_folders.end()) {
        if (m_folders.size() >= kMaxFolders)
            drop(std::min_element(m_folders.begin(), m_folders.end(),
                                  [](const auto& a, const auto& b) { return a.lastLookup < b.lastLookup; }));
        it = list(key, dir, *stamp);
    }
    it->lastLookup = ++m_lookups;
    QStringList found;
    found.reserve(names.size());
    for (const QString& name : names)
        found << it->find(name);
    return found;
}

// Brings the entries of an unwatched parent folder up to date with our own change and the
// stamp it left behind; a watched one hears of it from the kernel.
void FolderIndex::noteChange(const QString& path, bool created)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    QMutexLocker guard(&m_lock);
    const auto it = m_folders.find(keyOf(folder));
    if (it == m_folders.end() || it->watch >= 0)
        return;
    const std::optional<FolderStamp> stamp = stampOf(folder);
    if (!stamp) {
        drop(it);
        return;
    }
    if (created)
        it->add(info.fileName());
    else
        it->remove(info.fileName());
    it->stamp = *stamp;
}

}  // namespace

std::optional<QStringList> FindEntriesIgnoringCase(const QString& folder, const QStringList& names)
{
    return index().find(folder, names);
}

QString FindEntryIgnoringCase(const QString& folder, const QString& name)
{
    return FindEntriesIgnoringCase(folder, {name}).value_or(QStringList{QString()}).constFirst();
}

void NoteEntryCreated(const QString& path)
{
    index().noteChange(path, true);
}

void NoteEntryRemoved(const QString& path)
{
    index().noteChange(path, false);
}

}  // namespace zentra
