#include "platform/base/instance_block.h"

#include "platform/base/exception.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentra {

namespace {

constexpr off_t kBlockSize = 8;
// Linux keeps shared-memory objects as files of /dev/shm, so a name is one file name.
constexpr qsizetype kMaxNameBytes = 200;

// The block name as used for the shared-memory object and the lock files: the name and
// the user's id, or their hash when too long for a file name. Shared memory is one
// namespace for all users here, where the system's named blocks are per session: without
// the user's id, a second user could not start the program another user runs.
QByteArray objectStem(const QString& blockName)
{
    const QByteArray bytes = blockName.toUtf8() + '.' + QByteArray::number(::getuid());
    if (bytes.size() <= kMaxNameBytes)
        return bytes;
    return "zentra-" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// Opens (creating) a lock file, owner-only, not inherited by child processes.
int openLockFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EOSError::fromErrno(errno);
    return fd;
}

void lockOrThrow(int fd, int operation)
{
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR)
            throw EOSError::fromErrno(errno);
    }
}

// Holds a file descriptor (and its lock) until the scope ends.
struct FdGuard {
    int fd = -1;
    ~FdGuard()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A mapped view of the eight bytes.
class BlockView {
public:
    explicit BlockView(int fd)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            throw EOSError::fromErrno(errno);
        if (st.st_size < kBlockSize && ::ftruncate(fd, kBlockSize) != 0)
            throw EOSError::fromErrno(errno);
        void* p = ::mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED)
            throw EOSError::fromErrno(errno);
        m_bytes = static_cast<unsigned char*>(p);
    }
    ~BlockView() { ::munmap(m_bytes, kBlockSize); }
    BlockView(const BlockView&) = delete;
    BlockView& operator=(const BlockView&) = delete;

    uint32_t window() const
    {
        uint32_t v;
        std::memcpy(&v, m_bytes, 4);
        return v;
    }
    int32_t count() const
    {
        int32_t v;
        std::memcpy(&v, m_bytes + 4, 4);
        return v;
    }
    void setWindow(uint32_t v) { std::memcpy(m_bytes, &v, 4); }
    void setCount(int32_t v) { std::memcpy(m_bytes + 4, &v, 4); }

private:
    unsigned char* m_bytes = nullptr;
};

// The names of one block's objects under one lock folder: the shared-memory block and its
// two lock files.
struct BlockObjects {
    QByteArray sharedMemory;
    QString alive;  // shared by every registered instance
    QString start;  // exclusive around one start's test or one release
};

BlockObjects blockObjects(const QString& blockName, const QString& lockFolder)
{
    const QString stem = lockFolder + "/zentra-instance-" + QFile::decodeName(objectStem(blockName));
    return {QFile::encodeName(InstanceBlock::SharedMemoryName(blockName, lockFolder)), stem + ".alive",
            stem + ".start"};
}

}  // namespace

QString InstanceBlock::BlockName(const QString& executablePath)
{
    QString name = executablePath;
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char('\\'));
    return name;
}

QString InstanceBlock::SharedMemoryName(const QString& blockName, const QString& lockFolder)
{
    // The lock files say whether a registered instance is alive, and they are per folder:
    // a block shared by two folders would be cleared as stale by a start under the other
    // one, and a start there could find it full for an instance it cannot see.
    const QByteArray folder =
        QCryptographicHash::hash(QFile::encodeName(lockFolder), QCryptographicHash::Sha1).toHex().left(16);
    return QLatin1Char('/') + QFile::decodeName(objectStem(blockName) + '.' + folder);
}

QString InstanceBlock::LockFolder()
{
    // $XDG_RUNTIME_DIR, else a private folder of the user's that Qt makes in the temporary
    // folder, so that no other user can take the names of our lock files.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

InstanceBlock::~InstanceBlock()
{
    Release();
}

bool InstanceBlock::CheckPreviousInstance(const QString& executablePath, uint32_t window, int limit)
{
    Release();
    m_name = BlockName(executablePath);
    // Kept for the release: the folder is the one of this start even if the environment
    // changes meanwhile.
    m_lockFolder = LockFolder();
    const BlockObjects objects = blockObjects(m_name, m_lockFolder);
    const QByteArray& shmName = objects.sharedMemory;

    FdGuard start{openLockFile(objects.start)};
    lockOrThrow(start.fd, LOCK_EX);

    FdGuard alive{openLockFile(objects.alive)};
    if (::flock(alive.fd, LOCK_EX | LOCK_NB) == 0) {
        // Nobody registered is alive: whatever count the block holds was left by a crash.
        ::shm_unlink(shmName.constData());
        lockOrThrow(alive.fd, LOCK_SH);
    } else if (errno == EWOULDBLOCK) {
        lockOrThrow(alive.fd, LOCK_SH);
    } else {
        throw EOSError::fromErrno(errno);
    }

    int fd = ::shm_open(shmName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool first = fd >= 0;
    if (!first) {
        if (errno != EEXIST)
            throw EOSError::fromErrno(errno);
        fd = ::shm_open(shmName.constData(), O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0)
            return true;  // there but not ours to open: refused, no window touched
    }
    FdGuard block{fd};
    BlockView view(block.fd);

    if (first || view.count() < limit) {
        view.setWindow(window);
        view.setCount(first ? 1 : view.count() + 1);
        m_aliveFd = alive.fd;
        alive.fd = -1;
        m_registered = true;
        return false;
    }
    m_runningWindow = view.window();
    return true;
}

void InstanceBlock::Release()
{
    if (!m_registered)
        return;
    m_registered = false;
    const BlockObjects objects = blockObjects(m_name, m_lockFolder);
    const QByteArray& shmName = objects.sharedMemory;
    try {
        FdGuard start{openLockFile(objects.start)};
        lockOrThrow(start.fd, LOCK_EX);
        const int fd = ::shm_open(shmName.constData(), O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            FdGuard block{fd};
            BlockView view(block.fd);
            const int32_t left = view.count() - 1;
            view.setCount(left);
            // The last instance takes the block with it, as the system's paging-file
            // blocks vanish with their last handle.
            if (left <= 0)
                ::shm_unlink(shmName.constData());
        }
    } catch (const Exception&) {
        // At program end nothing is left to tell; the lock file clears the count anyway.
    }
    ::close(m_aliveFd);
    m_aliveFd = -1;
}

}  // namespace zentra
