#pragma once
// A text that does not convert to the number, date or time asked for.

#include "platform/base/exception.h"

namespace zentra {

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace zentra
