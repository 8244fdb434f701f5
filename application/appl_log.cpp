// The application object's diagnostics: the daily log, exception entries, the
// transaction file and the memory counters.

#include "application/appl.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/log_scrubber.h"
#include "platform/base/codepage.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "platform/base/stack_trace.h"
#include "platform/format/date_text.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <unistd.h>

namespace zentra {

namespace {

const QByteArray kLineEnd = "\r\n";

// The time in the user's long time format, as the application's format settings hold it.
QString longTime(const QDateTime& now)
{
    return TimeToStr(daynum::fromTime(now.time()), AppFormatSettings());
}

QByteArray encodeLine(const QString& text)
{
    return cp1253::encode(text) + kLineEnd;
}

// Opens a file for appending, raising EInOutError when it cannot be. A new file is
// readable by its owner only: logs carry user names, addresses and statements.
void appendTo(QFile& file)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFile::ReadOwner | QFile::WriteOwner))
        throw EInOutError(QStringLiteral("Cannot open \"%1\". %2").arg(file.fileName(), file.errorString()));
}

void writeAll(QFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw EInOutError(QStringLiteral("Cannot write \"%1\". %2").arg(file.fileName(), file.errorString()));
}

// "zentra::EReadError::EReadError() + $48": a frame inside an exception's constructor.
bool isExceptionConstructor(const QString& frame)
{
    static const QRegularExpression ctor(QStringLiteral(R"(^zentra::(?:\w+::)*(E\w+|Exception)::\1\()"));
    return ctor.match(frame).hasMatch();
}

QString hexAddress(const void* address)
{
    return QStringLiteral("%1").arg(quintptr(address), 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString TDAppl::DailyLogFileName(const QDate& day)
{
    return QStringLiteral("zentra%1.%2.%3.log")
        .arg(day.day())
        .arg(day.month())
        .arg(day.year(), 4, 10, QLatin1Char('0'));
}

QString TDAppl::BackupFolder() const
{
    QString resources;
    if (MainContext && MainContext->Application)
        resources = MainContext->Application->ResourceFolder;
    return ResolvePath(JoinPath(resources, QStringLiteral("BACKUP")));
}

void TDAppl::SetTraceMemo(std::function<void(const QString&)> memo)
{
    std::lock_guard lock(m_stateMutex);
    m_traceMemo = std::move(memo);
}

int TDAppl::LastErrorFlag() const
{
    std::lock_guard lock(m_stateMutex);
    return m_lastErrorFlag;
}

QString TDAppl::LastErrorText() const
{
    std::lock_guard lock(m_stateMutex);
    return m_lastErrorText;
}

void TDAppl::SetLastError(int flag, const QString& text)
{
    std::lock_guard lock(m_stateMutex);
    m_lastErrorFlag = flag;
    m_lastErrorText = text;
}

void TDAppl::SetRunCommandText(const QString& text)
{
    std::lock_guard lock(m_stateMutex);
    m_runCommandText = text;
}

QString TDAppl::RunCommandText() const
{
    std::lock_guard lock(m_stateMutex);
    return m_runCommandText;
}

// Called under the pool lock. The file is opened, written and closed for every entry,
// so nothing is lost when the process dies and other threads' lines never interleave.
void TDAppl::appendToDailyLog(const QDate& day, const QByteArray& bytes, bool createFolder)
{
    // Until the main application's resource folder is known there is no log folder: the
    // line is dropped rather than written into whatever the current folder is.
    if (!MainContext || !MainContext->Application || MainContext->Application->ResourceFolder.isEmpty())
        return;
    const QString folder = BackupFolder();
    if (createFolder && !QDir(folder).exists()) {
        if (!QDir().mkpath(folder))
            throw EInOutError(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile file(folder + QLatin1Char('/') + DailyLogFileName(day));
    const bool isNew = !file.exists();
    appendTo(file);
    if (isNew)
        writeAll(file, encodeLine(QStringLiteral("Version %1").arg(ApplVersion)));
    writeAll(file, bytes);
}

void TDAppl::WriteTrace(const QString& text)
{
    if (DebugLog.load() != 0)
        WriteNotice(text);
}

void TDAppl::WriteNotice(const QString& text)
{
    const QDateTime now = Clock();
    const QString clean = ScrubLogText(text);
    std::lock_guard lock(PoolLock);
    std::function<void(const QString&)> memo;
    {
        std::lock_guard state(m_stateMutex);
        memo = m_traceMemo;
    }
    if (memo)
        memo(clean);
    const QString line = QStringLiteral("%1, threads=%2, msg=%3").arg(longTime(now)).arg(PoolCount.load()).arg(clean);
    appendToDailyLog(now.date(), encodeLine(line), true);
}

void TDAppl::LogException(const std::exception& exception)
{
    if (DebugLog.load() == 0)
        return;
    const QDateTime now = Clock();
    QString message;
    const void* address = nullptr;
    QStringList stack;
    if (const auto* own = dynamic_cast<const Exception*>(&exception)) {
        message = own->message();
        // The stack was captured inside the exception's constructors; the entry starts
        // where the exception was raised.
        stack = FormatStackTrace(*own);
        int raised = 0;
        while (raised < stack.size() && raised < 4 && !isExceptionConstructor(stack[raised]))
            ++raised;  // frames of the stack walk itself (a sanitizer's interceptor)
        if (raised == stack.size() || raised == 4)
            raised = 0;
        while (raised < stack.size() && isExceptionConstructor(stack[raised]))
            ++raised;
        stack = stack.mid(raised);
        if (raised < own->stackDepth())
            address = own->stackFrames()[raised];
    } else {
        message = QString::fromUtf8(exception.what());
        stack = CaptureStackTrace(1);  // where it was caught: the raise site is unknown
    }

    std::lock_guard lock(PoolLock);
    std::function<void(const QString&)> memo;
    {
        std::lock_guard state(m_stateMutex);
        memo = m_traceMemo;
        m_lastErrorFlag = 1;
        m_lastErrorText = message;
    }
    const QString cleanMessage = ScrubLogText(message);
    if (memo)
        memo(cleanMessage);

    QString user;
    if (MainContext)
        user = MainContext->UserName;
    QByteArray entry = cp1253::encode(
        QStringLiteral("%1 : User :%2, msg=%3 in (%4), comm=%5")
            .arg(longTime(now), user, cleanMessage, hexAddress(address), ScrubLogText(RunCommandText())));
    entry += kLineEnd;
    for (const QString& frame : stack)
        entry += encodeLine(frame);
    entry += kLineEnd;  // the entry ends with an empty line
    // The exception log creates a missing BACKUP folder too, so that an exception that
    // comes before any trace line is not lost to an I/O error.
    appendToDailyLog(now.date(), entry, true);
}

void TDAppl::LogCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        LogException(e);
    } catch (...) {
        LogException(Exception(QStringLiteral("Unknown exception")));
    }
}

void TDAppl::WriteTransaction(const QString& statement)
{
    if (DebugLog.load() == 0 || HelpMode.load())
        return;
    std::lock_guard lock(PoolLock);
    if (!MainContext || !MainContext->Application || MainContext->Application->ResourceFolder.isEmpty())
        return;  // no log folder yet
    QFile file(BackupFolder() + QStringLiteral("/zentra.sql"));
    appendTo(file);
    writeAll(file, encodeLine(QStringLiteral("<query")) + encodeLine(statement) + encodeLine(QStringLiteral("/>")));
}

QString TDAppl::MemoryCounter()
{
    // The resident set size stands in for the working set: the second field of statm,
    // in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        throw EOSError::fromErrno(errno);
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 pages = fields.size() > 1 ? fields[1].toLongLong(&ok) : 0;
    if (!ok)
        throw EOSError(QStringLiteral("Cannot read the process's memory counters."));
    const qint64 bytes = pages * qint64(::sysconf(_SC_PAGESIZE));
    {
        std::lock_guard lock(m_stateMutex);
        m_lastMemoryValue = bytes;
    }
    return QString::number(bytes);
}

QString TDAppl::MemoryCounterText()
{
    qint64 previous;
    {
        std::lock_guard lock(m_stateMutex);
        previous = m_lastMemoryValue;
    }
    const QString current = MemoryCounter();
    return current + QStringLiteral(" / ") + QString::number(current.toLongLong() - previous);
}

}  // namespace zentra
