#include "platform/base/stack_trace.h"

#include "platform/base/exception.h"

#include <boost/stacktrace/frame.hpp>
#include <boost/stacktrace/safe_dump_to.hpp>

#include <dlfcn.h>

#include <array>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace zentra {

namespace {

QStringList formatHere(const void* const* frames, int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const void* address = frames[i];
        const boost::stacktrace::frame frame(address);
        QString name = QString::fromStdString(frame.name());
        Dl_info info{};
        qulonglong offset = 0;
        if (dladdr(address, &info) && info.dli_saddr)
            offset = qulonglong(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_saddr));
        if (name.isEmpty())
            name = QStringLiteral("%1")
                       .arg(qulonglong(reinterpret_cast<uintptr_t>(address)), 16, 16, QLatin1Char('0'))
                       .toUpper();
        QString line = offset ? QStringLiteral("%1 + $%2").arg(name).arg(offset, 0, 16) : name;
        const std::size_t lineNo = frame.source_line();
        if (lineNo)
            line += QStringLiteral(" (line %1)").arg(lineNo);
        lines << line;
    }
    return lines;
}

// The symbolizer reads the program's debug information once per thread that names a frame
// and keeps it for that thread's life: tens of megabytes for this program. Frames are
// therefore named on one thread of their own, so the process keeps that once, however
// many of its threads (a server's request threads) log an exception.
class FrameNamer {
public:
    static FrameNamer& instance()
    {
        static FrameNamer namer;
        return namer;
    }

    QStringList format(const void* const* frames, int count)
    {
        std::packaged_task<QStringList()> task([frames, count] { return formatHere(frames, count); });
        std::future<QStringList> named = task.get_future();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping || std::this_thread::get_id() == m_thread.get_id())
                return formatHere(frames, count);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
        return named.get();
    }

    ~FrameNamer()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

private:
    FrameNamer() : m_thread([this] { run(); }) {}

    void run()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;) {
            m_wake.wait(guard, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            std::packaged_task<QStringList()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            guard.unlock();
            task();
            guard.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<QStringList()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;  // last: it starts once the rest is made
};

}  // namespace

QStringList FormatStackFrames(const void* const* frames, int count)
{
    return FrameNamer::instance().format(frames, count);
}

QStringList FormatStackTrace(const Exception& exception)
{
    return FormatStackFrames(exception.stackFrames(), exception.stackDepth());
}

QStringList CaptureStackTrace(int skip)
{
    // The unwinder, unlike backtrace(), is not intercepted by the sanitizers, so the
    // frames to skip are the same in every build.
    std::array<boost::stacktrace::frame::native_frame_ptr_t, 64> frames{};
    const std::size_t depth =
        boost::stacktrace::safe_dump_to(std::size_t(skip) + 1, frames.data(), frames.size() * sizeof(frames[0]));
    return FormatStackFrames(frames.data(), int(depth));
}

}  // namespace zentra
