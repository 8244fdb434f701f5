#pragma once
// A server of the program (the remote service, the web pages) could not open its port:
// another program may hold it. The start says so and names the setting of that port.

#include "platform/base/exception.h"

namespace zentra {

class EPortNotOpened : public EOSError {
public:
    using EOSError::EOSError;
};

}  // namespace zentra
