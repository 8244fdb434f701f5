#pragma once
// Where the remote service writes its trace lines and the exceptions it swallows at its
// boundary. Left empty, they go to the process's log (platform/base/log_sink.h), or,
// in a process without one, to the Qt warning log. And the limit of the lines that
// refusals of requests from outside write, so that a flood of them cannot flood the log.

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>

namespace zentra {

struct TCommLog {
    std::function<void(const QString& line)> writeTrace;
    // `where` names the boundary that caught the exception ("Remote service Send", ...).
    std::function<void(const std::exception& error, const QString& where)> logException;

    void trace(const QString& line) const;
    void exception(const std::exception& error, const QString& where) const;
};

// At most so many lines a minute; the lines left out are counted and the count is added
// to the first line written in a later minute.
class TLogLineLimit {
public:
    static constexpr int kLinesPerMinute = 10;

    // The line to write now (with the count of those left out before it), or none.
    std::optional<QString> Admit(const QString& line);

    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTimeUtc(); };

private:
    std::mutex m_lock;
    QDateTime m_windowStart;
    int m_inWindow = 0;
    int m_leftOut = 0;
};

}  // namespace zentra
