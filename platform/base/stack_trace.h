#pragma once
// Call stacks for exception entries of the log: one line per frame, the function name and
// the offset into it, without module names.

#include <QStringList>

namespace zentra {

class Exception;

// The stack captured where the exception was made.
QStringList FormatStackTrace(const Exception& exception);
// The current stack, without this function's frame and `skip` more.
QStringList CaptureStackTrace(int skip = 0);
// Frames from raw return addresses.
QStringList FormatStackFrames(const void* const* frames, int count);

}  // namespace zentra
