#pragma once
// Where the remote service writes its trace lines and the exceptions it swallows at its
// boundary. Left empty, they go to the process's log (platform/base/log_sink.h), or,
// in a process without one, to the Qt warning log.

#include <QString>

#include <exception>
#include <functional>

namespace zentra {

struct TCommLog {
    std::function<void(const QString& line)> writeTrace;
    // `where` names the boundary that caught the exception ("Remote service Send", ...).
    std::function<void(const std::exception& error, const QString& where)> logException;

    void trace(const QString& line) const;
    void exception(const std::exception& error, const QString& where) const;
};

}  // namespace zentra
