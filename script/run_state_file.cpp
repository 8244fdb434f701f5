#include "script/run_state_file.h"

#include "platform/base/folder_index.h"
#include "platform/base/path_resolver.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zentra {

namespace {

// A name no other save in this process or another uses at the same moment.
QString temporaryNameFor(const QString& path)
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("%1.%2.%3.tmp").arg(path).arg(::getpid()).arg(counter.fetch_add(1));
}

// Writes `bytes` to a file at `path` that did not exist; false when one did (errno EEXIST)
// or the write failed, in which case the file made is removed again.
bool writeNewFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool closed = ::close(fd) == 0;
    if (written == bytes.size() && closed)
        return true;
    ::unlink(name.constData());
    return false;
}

}  // namespace

QString WriteStepRunStateFile(const QString& path, const QByteArray& bytes)
{
    if (!writeNewFile(path, bytes))
        return ReplaceRunStateFile(path, bytes);
    NoteEntryCreated(path);
    return {};
}

QString ReplaceRunStateFile(const QString& path, const QByteArray& bytes)
{
    const QString temporary = temporaryNameFor(path);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("The run state \"%1\" cannot be written. %2").arg(path, file.errorString());
    const bool written = file.write(bytes) == bytes.size();
    const QString writeError = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::remove(temporary);
        return QStringLiteral("The run state \"%1\" cannot be written. %2").arg(path, writeError);
    }
    // rename(2) replaces an existing file in one step, which QFile::rename does not.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        return QStringLiteral("The run state \"%1\" cannot be written: the rename failed").arg(path);
    }
    NoteEntryCreated(path);
    return {};
}

QString RunStateFileName(const QString& agent, const QString& instance, qint64 step)
{
    return QStringLiteral("%1.%2.%3.pr").arg(agent, instance).arg(step);
}

void RemoveRunStates(const QString& folder, const QString& agent, const QString& instance, qint64 kept)
{
    const auto remove = [&](qint64 step) {
        const QString path = JoinPath(folder, RunStateFileName(agent, instance, step));
        if (!QFile::remove(path))
            return false;
        NoteEntryRemoved(path);
        return true;
    };
    // By number rather than by listing the folder, which may hold many thousand files.
    for (qint64 step = 0; step < kept; ++step)
        remove(step);
    for (qint64 step = kept + 1; remove(step); ++step) {
    }
}

}  // namespace zentra
