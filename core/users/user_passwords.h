#pragma once
// An administrator gives a user a password from the program: the dialog is the desktop's
// (a port this layer declares), the change the server agent's "change_user_password".

#include "core/users/appl_users.h"

#include <QString>

#include <functional>
#include <optional>

namespace zentra {

class TZThread;

// The password dialog with which an administrator gives a user a password (the new one
// typed twice, no current one); none when cancelled. The desktop fills it on the process
// context (`context.State<UserPasswordPorts>()`).
struct UserPasswordPorts {
    std::function<std::optional<TPasswordChange>(const TZThread& context, const QString& user)> AskPasswordFor;
};

// An administrator gives a user a password (a new user his first one): the password
// dialog for that user, without a current password, then the change sent for him. The
// server stores it for an administrator only; everyone else changes his own password
// with ChangeUserPwd. A user not named (a record not saved yet), a new password that is
// empty, repeated differently or not held by the code page, and a refusal are said to
// the user; true when the server stored the password. Interactive only.
bool SetUserPassword(TZThread& context, const QString& user);

}  // namespace zentra
