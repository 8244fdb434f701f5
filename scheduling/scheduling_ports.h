#pragma once
// What the scheduler's run needs of the layers above it: the main window's unread counters
// and the process's memory reading for the tick's trace. The program body fills them once
// at registration as state of the process context; a member left empty (a tool, a test of
// a lower layer) is done without.

#include <QString>

#include <functional>

namespace zentra {

class TZThread;

struct SchedulingPorts {
    // Counts the session's unread activities, info, support and warnings again for the
    // main window's counters (a client's tick).
    std::function<void(TZThread& session)> CheckForUnreadItems;
    // "<working set> / <difference to the last reading>", the memory figure of the tick's
    // trace lines.
    std::function<QString()> MemoryCounterText;
};

}  // namespace zentra
