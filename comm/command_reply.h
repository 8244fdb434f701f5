#pragma once
// What a command sent for execution answers: the reply command, or none when no reply is
// wanted or none came.

#include <memory>

namespace zentra {

class TCommand;

using CommandReply = std::shared_ptr<TCommand>;

}  // namespace zentra
