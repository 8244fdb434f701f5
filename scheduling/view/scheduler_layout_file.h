#pragma once
// The layout file of the shop-floor screens (".BSCH"): one OrvoScript text in a resource
// record stream. Written as the version byte 1, the kind word 15000, the script record
// (tag 1) and the end tag; read leniently, so a file another tool wrote still yields its
// script: the header is taken unchecked, the last script record wins, other records are
// skipped by their size and nested objects whole.

#include <QString>

namespace zentra {

class TRes;

namespace sched {

inline constexpr quint8 kLayoutVersion = 1;
inline constexpr quint16 kLayoutKind = 15000;
inline constexpr quint16 kLayoutScriptTag = 1;

// The script of the stream from its start. A damaged or short stream ends the reading at
// the fault and gives what was read before it (empty before the script record).
QString ReadSchedulerLayout(TRes& res);
// Appends the whole layout to an empty stream.
void WriteSchedulerLayout(TRes& res, const QString& script);

}  // namespace sched
}  // namespace zentra
