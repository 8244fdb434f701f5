/*
 * Passes log calls to the one registered sink through an atomic pointer and drops them while there
 * is none. Each call loads the pointer once, so the null test and the use see the same sink. The
 * pointer does not keep the sink alive.
 */
#include "platform/base/log_sink.h"

#include "platform/base/exception.h"

#include <atomic>

namespace zentra {

namespace {
std::atomic<LogSink*> g_sink{nullptr};
}

void SetLogSink(LogSink* sink)
{
    g_sink.store(sink);
}

void ClearLogSink(LogSink* sink)
{
    // Swaps in null only if the pointer still equals `sink`, so an older sink being cleared leaves
    // its successor registered.
    g_sink.compare_exchange_strong(sink, nullptr);
}

bool HasLogSink()
{
    return g_sink.load() != nullptr;
}

void LogTrace(const QString& line)
{
    if (LogSink* sink = g_sink.load())
        sink->Trace(line);
}

void LogNotice(const QString& line)
{
    if (LogSink* sink = g_sink.load())
        sink->Notice(line);
}

void LogError(const std::exception& error)
{
    if (LogSink* sink = g_sink.load())
        sink->Error(error);
}

void LogCurrentError()
{
    try {
        // Rethrows to recover the exception's type; with no exception being handled this would end
        // the process.
        throw;
    } catch (const std::exception& e) {
        LogError(e);
    } catch (...) {
        LogError(Exception(QStringLiteral("Unknown exception")));
    }
}

int LogLevel()
{
    LogSink* sink = g_sink.load();
    return sink ? sink->Level() : 0;
}

}  // namespace zentra
