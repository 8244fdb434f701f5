#pragma once
// How a message to the user travels in the running program: translated for the main
// session, shown here in the attention box, or sent to the user's terminal through the
// server agent. One delivery for the application's own messages and every port's.

#include "builtins/system/user_messages.h"

namespace zentra {

class TDAppl;

UserMessageDelivery MainUserMessageDelivery(TDAppl& appl);

}  // namespace zentra
