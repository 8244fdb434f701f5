/*
 * Builds exceptions that keep their text as both QString and UTF-8 together with the raw call
 * stack, and turns a caught exception back into text.
 */
#include "platform/base/exception.h"

#include "platform/base/exception_message.h"

#include <cstring>
#include <execinfo.h>

namespace zentra {

Exception::Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
    // backtrace() only walks the stack; naming the frames waits until the entry is logged.
    m_depth = ::backtrace(m_frames.data(), int(m_frames.size()));
}

EOSError EOSError::fromErrno(int code)
{
    // Code 2, for example, gives "Code: 2." and, on the next line, the system's text for ENOENT.
    return EOSError(
        QStringLiteral("System Error.  Code: %1.\n%2").arg(code).arg(QString::fromLocal8Bit(std::strerror(code))));
}

QString ExceptionMessage(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

QString CurrentExceptionMessage()
{
    // The bare rethrow gives the exception being handled a type to match; with none in flight it
    // would end in std::terminate.
    try {
        throw;
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

}  // namespace zentra
