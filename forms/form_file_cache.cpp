#include "forms/form_file_cache.h"

#include "storage/resources/res_stream.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <optional>

namespace zentra {

namespace {

struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0, modifiedNanoseconds = 0;
    qint64 changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{quint64(st.st_dev),        quint64(st.st_ino),         qint64(st.st_size),
                     qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec),
                     qint64(st.st_ctim.tv_nsec)};
}

// Whether a file last changed at that time may be kept: a change stamps a file with the
// kernel's coarse clock, so a file changed within the last tick or two could change again
// under the same stamp.
constexpr qint64 kSettledNanoseconds = 100'000'000;

bool settled(const FileStamp& stamp)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto nanoseconds = [](qint64 seconds, qint64 nano) { return seconds * 1'000'000'000 + nano; };
    const qint64 changed = std::max(nanoseconds(stamp.modifiedSeconds, stamp.modifiedNanoseconds),
                                    nanoseconds(stamp.changedSeconds, stamp.changedNanoseconds));
    return changed + kSettledNanoseconds < nanoseconds(now.tv_sec, now.tv_nsec);
}

struct Kept {
    FileStamp stamp;
    QByteArray bytes;
};

// Forms of a project run to a few hundred; beyond that all are dropped and read again.
constexpr qsizetype kMostKept = 512;

QMutex& keptLock()
{
    static QMutex lock;
    return lock;
}

QHash<QString, Kept>& keptFiles()
{
    static QHash<QString, Kept> files;
    return files;
}

QByteArray readWhole(const QString& path)
{
    TRes res;
    res.LoadFromFile(path);
    return res.Memory();
}

}  // namespace

QByteArray FormFileBytes(const QString& path)
{
    const std::optional<FileStamp> stamp = stampOf(path);
    if (!stamp || !settled(*stamp)) {
        QMutexLocker guard(&keptLock());
        keptFiles().remove(path);
        guard.unlock();
        return readWhole(path);
    }
    {
        QMutexLocker guard(&keptLock());
        if (const auto kept = keptFiles().constFind(path); kept != keptFiles().constEnd() && kept->stamp == *stamp)
            return kept->bytes;
    }
    QByteArray bytes = readWhole(path);
    // Kept only when the file is still the one whose stamp was taken.
    if (stampOf(path) == stamp) {
        QMutexLocker guard(&keptLock());
        if (keptFiles().size() >= kMostKept)
            keptFiles().clear();
        keptFiles().insert(path, Kept{*stamp, bytes});
    }
    return bytes;
}

}  // namespace zentra
