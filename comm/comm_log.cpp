#include "comm/comm_log.h"

#include "core/appl.h"
#include "platform/base/exception.h"

#include <QtGlobal>

namespace zentra {

// Without hooks of its own, the service writes where the application object writes.

void TCommLog::trace(const QString& line) const
{
    if (writeTrace)
        writeTrace(line);
    else if (TDAppl* appl = TDAppl::Instance())
        appl->WriteTrace(line);
    else
        qWarning("%s", qUtf8Printable(line));
}

void TCommLog::exception(const std::exception& error, const QString& where) const
{
    if (logException) {
        logException(error, where);
        return;
    }
    if (TDAppl* appl = TDAppl::Instance()) {
        appl->LogException(error);
        return;
    }
    const auto* own = dynamic_cast<const Exception*>(&error);
    const QString message = own ? own->message() : QString::fromLocal8Bit(error.what());
    qWarning("%s: %s", qUtf8Printable(where), qUtf8Printable(message));
}

}  // namespace zentra
