/*
 * Sends trace lines and caught exceptions to the first outlet there is: the service's own hook,
 * the process's log, then Qt's warnings. TLogLineLimit thins out repeated lines by counting them
 * under a lock.
 */
#include "comm/comm_log.h"

#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"

#include <QtGlobal>

namespace zentra {

// Without hooks of its own, the service writes to the process's log.

void TCommLog::trace(const QString& line) const
{
    if (writeTrace)
        writeTrace(line);
    else if (HasLogSink())
        LogTrace(line);
    else
        qWarning("%s", qUtf8Printable(line));
}

void TCommLog::exception(const std::exception& error, const QString& where) const
{
    if (logException) {
        logException(error, where);
        return;
    }
    if (HasLogSink()) {
        // This outlet gets the exception without "where".
        LogError(error);
        return;
    }
    qWarning("%s: %s", qUtf8Printable(where), qUtf8Printable(ExceptionMessage(error)));
}

std::optional<QString> TLogLineLimit::Admit(const QString& line)
{
    const QDateTime now = Clock();
    std::lock_guard<std::mutex> guard(m_lock);
    int leftOut = 0;
    // A window starts with a line, not on the full minute.
    if (!m_windowStart.isValid() || m_windowStart.secsTo(now) >= 60) {
        leftOut = m_leftOut;
        m_windowStart = now;
        m_inWindow = 0;
        m_leftOut = 0;
    }
    // Of 13 lines in one window 10 pass; the next window's first line reports the other 3.
    if (++m_inWindow > kLinesPerMinute) {
        ++m_leftOut;
        return std::nullopt;
    }
    if (leftOut == 0)
        return line;
    return line + QStringLiteral(" (%1 more refused in the last minute)").arg(leftOut);
}

}  // namespace zentra
