#pragma once
// The error every operation of the database layer raises: the provider's own text (or
// ours, worded as the provider would) so the caller can keep and show it as it is.

#include "platform/base/exception.h"

namespace zentra::db {

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace zentra::db
