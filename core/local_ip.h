#pragma once

#include <QString>

namespace zentra {

// This computer's first IPv4 address (loopback left out) as dotted text; "" when none.
QString LocalIPText();

}  // namespace zentra
