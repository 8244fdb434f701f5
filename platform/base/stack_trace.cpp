#include "platform/base/stack_trace.h"

#include "platform/base/exception.h"

#include <boost/stacktrace/frame.hpp>
#include <boost/stacktrace/safe_dump_to.hpp>

#include <dlfcn.h>

#include <array>

namespace zentra {

QStringList FormatStackFrames(const void* const* frames, int count)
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
