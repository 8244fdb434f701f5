#include "core/users/user_interaction.h"

#include "core/context/process_context.h"

namespace zentra {

UserInteraction& UserAtScreen()
{
    // The base class answers as nobody would; it holds no state, so one serves everyone.
    static UserInteraction nobody;
    const ProcessContext* process = ProcessContext::Instance();
    return process && process->User ? *process->User : nobody;
}

}  // namespace zentra
