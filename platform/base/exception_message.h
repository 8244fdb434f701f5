#pragma once
// The one way to turn an exception into text for a reply, a trace or a dialog.

#include <QString>

#include <exception>

namespace zentra {

// The message of any exception: an Exception's own text, else what() as UTF-8.
QString ExceptionMessage(const std::exception& error);
// Inside a catch block: the message of the exception being handled; "Unknown exception"
// for one that is no std::exception.
QString CurrentExceptionMessage();

}  // namespace zentra
