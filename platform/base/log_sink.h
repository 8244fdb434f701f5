#pragma once
// The process's one log. Every layer writes its trace lines and exception entries here
// instead of reaching the application object: the application object's daily log
// registers itself as the sink when it is made. Without a sink (tools, tests of a lower
// layer) nothing is written.

#include <QString>

#include <exception>

namespace zentra {

class LogSink {
public:
    virtual ~LogSink() = default;
    // A trace line, written only while the debug log is on.
    virtual void Trace(const QString& line) = 0;
    // A line written whatever the debug-log level: what an administrator must be able to
    // find afterwards (refused logins, for one).
    virtual void Notice(const QString& line) = 0;
    // An exception entry with the exception's call stack.
    virtual void Error(const std::exception& error) = 0;
    // The debug-log level: 0 off; 5 also traces every value the resource readers read.
    virtual int Level() const = 0;
};

// Registers the sink; it must stay alive until it is cleared.
void SetLogSink(LogSink* sink);
// Clears the registration when `sink` is still the one registered.
void ClearLogSink(LogSink* sink);

// Whether a sink is registered (a process without one may write to stderr instead).
bool HasLogSink();
// One trace line (written while the debug log is on).
void LogTrace(const QString& line);
// One line that is always written, debug log on or off.
void LogNotice(const QString& line);
// One exception entry; a log that cannot be written raises.
void LogError(const std::exception& error);
// Inside a catch block: the exception being handled (one that is no std::exception is
// logged as "Unknown exception").
void LogCurrentError();
// The registered sink's debug-log level; 0 without a sink.
int LogLevel();

}  // namespace zentra
