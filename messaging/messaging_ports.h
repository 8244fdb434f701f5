#pragma once
// What the messages need of the program above them, filled by the program body (app/) on
// the process context (`context.State<MessagingPorts>()`): the client's calls read it
// wherever they are made from (login, the scheduler's tick, the terminal agent).

#include <functional>

namespace zentra {

struct MessagingPorts {
    // The user's unread counters handed to the main window, from any thread; empty: no window.
    std::function<void(int activities, int info, int support, int warnings)> ShowUnreadCounters;
};

}  // namespace zentra
