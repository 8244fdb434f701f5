#pragma once
// The one error of the Office layer: a document that cannot be read or written, with a
// text that names the document and what is wrong with it.

#include "platform/base/exception.h"

namespace zentra::office {

class EOfficeError : public Exception {
public:
    using Exception::Exception;
};

// "<document>: <what>".
[[noreturn]] void Fail(const QString& document, const QString& what);

}  // namespace zentra::office
