#pragma once
// A statement the database refused, raised for a caller that may sit on another computer:
// the raised text names neither the statement nor its values, only a reference; the
// server's log gets one line under that reference with the database's reason, whatever the
// debug-log level, so an administrator finds it from the text the user reports.

#include <QString>

namespace zentra {

class TZQuery;

// Logs "<reference>: <what>: <the query's last error>" and raises
// "<what>; the server's log has the reason under <reference>".
[[noreturn]] void RaiseLoggedRefusal(const QString& what, const TZQuery& query);
// The same with a reason already in hand (an exception's text).
[[noreturn]] void RaiseLoggedRefusal(const QString& what, const QString& reason);

}  // namespace zentra
