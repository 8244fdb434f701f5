/*
 * Decides from the rights kept on the session whether its user may develop.
 */
#include "core/users/user_rights.h"

#include "core/context/zthread.h"

namespace zentra {

bool MayDevelop(const TZThread* session)
{
    if (!session)
        return false;
    const UserRights& rights = session->State<UserRights>();
    return rights.Developer || rights.Administrator;
}

}  // namespace zentra
