#include "core/user_interaction.h"

#include "core/appl.h"

namespace zentra {

UserInteraction& UserAtScreen()
{
    // The base class answers as nobody would; it holds no state, so one serves everyone.
    static UserInteraction nobody;
    const TDAppl* appl = TDAppl::Instance();
    return appl && appl->User ? *appl->User : nobody;
}

}  // namespace zentra
