#pragma once

#include <QString>

namespace zentra {

// This computer's first IPv4 address (loopback left out) as dotted text; "" when none.
QString LocalIPText();

// The address this computer goes by in requests and records: the one the session start-up
// stored on the process context (LocalIPText() then); "" in a process without one.
QString StationIP();

}  // namespace zentra
