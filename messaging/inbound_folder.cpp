/*
 * Works on a folder through an open descriptor instead of its path, so the operations keep to the
 * same folder even if it is renamed meanwhile. Entries are addressed by a single name relative to
 * that descriptor, and names that are paths are refused before any system call. Each object owns
 * its descriptor and closes it. Writing goes through a temporary file and a rename, and moving
 * never replaces an existing entry.
 */
#include "messaging/inbound_folder.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentra {

namespace {

QByteArray nameOf(const QString& name)
{
    return QFile::encodeName(name);
}

// A name of one entry: never a path or a step out of the folder.
bool isEntryName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != u"." && name != u"..";
}

}  // namespace

TInboundFolder TInboundFolder::Open(const QString& path)
{
    // A failed open leaves a negative descriptor, which the destructor does not close. A link is
    // followed here, whereas Sub refuses one.
    return TInboundFolder(::open(nameOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

TInboundFolder::~TInboundFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TInboundFolder::TInboundFolder(TInboundFolder&& other) noexcept : m_fd(other.m_fd)
{
    // The source gives up the descriptor; otherwise both objects would close it.
    other.m_fd = -1;
}

TInboundFolder& TInboundFolder::operator=(TInboundFolder&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

TInboundFolder TInboundFolder::Sub(const QString& name, bool create) const
{
    if (!IsOpen() || !isEntryName(name))
        return {};
    const QByteArray entry = nameOf(name);
    // Made as any folder we make, the umask deciding who may write; one that is there
    // already is opened below.
    if (create)
        ::mkdirat(m_fd, entry.constData(), 0777);
    return TInboundFolder(::openat(m_fd, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool TInboundFolder::Holds(const QString& name) const
{
    // The entry itself is examined, not a link's target, so even a link leading nowhere counts as
    // held.
    struct stat status {};
    return IsOpen() && isEntryName(name)
           && ::fstatat(m_fd, nameOf(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool TInboundFolder::HoldsFile(const QString& name) const
{
    struct stat status {};
    return IsOpen() && isEntryName(name) && ::fstatat(m_fd, nameOf(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
           && S_ISREG(status.st_mode);
}

std::optional<QByteArray> TInboundFolder::Read(const QString& name, qint64 maxBytes) const
{
    if (!IsOpen() || !isEntryName(name))
        return std::nullopt;
    // Not blocking: a pipe put in a file's place does not hold the server.
    const int fd = ::openat(m_fd, nameOf(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<QByteArray> bytes;
    // The check is made on the opened descriptor, so it concerns the very file that is read,
    // whatever happens to the name afterwards.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        bytes.emplace();
        char chunk[16 * 1024];
        // Reading goes past the limit on purpose: a result of maxBytes + 1 tells the caller the
        // file is too long. With a limit of 10, a file of 25 bytes comes back cut to 11.
        while (bytes->size() <= maxBytes) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            // A read error discards what was gathered, so a partial file is never returned.
            if (n < 0) {
                bytes.reset();
                break;
            }
            if (n == 0)
                break;
            bytes->append(chunk, qsizetype(n));
        }
        if (bytes && bytes->size() > maxBytes + 1)
            bytes->truncate(maxBytes + 1);
    }
    ::close(fd);
    return bytes;
}

bool TInboundFolder::Write(const QString& name, const QByteArray& bytes) const
{
    if (!IsOpen() || !isEntryName(name))
        return false;
    // For a.xml this gives a name like .a.xml.3f2a.part; if that name is taken, the exclusive open
    // fails instead of overwriting it.
    const QByteArray temporary =
        nameOf(QStringLiteral(".%1.%2.part").arg(name, QString::number(QRandomGenerator::system()->generate(), 16)));
    const int fd = ::openat(m_fd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // The bytes are flushed to disk before the rename, so the final name never stands for
    // half-written content.
    const bool whole = written == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    // The rename replaces an older file of that name in one step.
    if (whole && ::renameat(m_fd, temporary.constData(), m_fd, nameOf(name).constData()) == 0)
        return true;
    ::unlinkat(m_fd, temporary.constData(), 0);
    return false;
}

bool TInboundFolder::MoveTo(const QString& name, const TInboundFolder& to, const QString& newName) const
{
    if (!IsOpen() || !to.IsOpen() || !isEntryName(name) || !isEntryName(newName)) {
        // MoveToFreeName reads errno after a failure, so an EEXIST left from an earlier call must
        // not remain.
        errno = EINVAL;
        return false;
    }
    // An existing target makes this fail with EEXIST, with no gap between checking and moving.
    return ::renameat2(m_fd, nameOf(name).constData(), to.m_fd, nameOf(newName).constData(), RENAME_NOREPLACE) == 0;
}

bool TInboundFolder::MoveToFreeName(const QString& name, const TInboundFolder& to, const QString& base,
                                    const QString& suffix) const
{
    constexpr int kTries = 1000;
    for (int n = 0; n < kTries; ++n) {
        // With base a and suffix .xml the names tried are a.xml, a-1.xml and so on to a-999.xml.
        const QString newName = n == 0 ? base + suffix : QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix);
        if (MoveTo(name, to, newName))
            return true;
        // Only a taken name is worth another try; a different error ends the search with errno
        // still set.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool TInboundFolder::Remove(const QString& name) const
{
    // Without flags unlinkat refuses directories, and a link is removed itself, not its target.
    return IsOpen() && isEntryName(name) && ::unlinkat(m_fd, nameOf(name).constData(), 0) == 0;
}

}  // namespace zentra
