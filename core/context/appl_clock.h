#pragma once
// The time the application goes by: the process context's clock, which the logs and
// the records it stamps share (tests set it to cross midnight), else the system's.

#include <QDateTime>

namespace zentra {

QDateTime ApplicationNow();

}  // namespace zentra
