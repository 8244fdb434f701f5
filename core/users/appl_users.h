#pragma once
// The user of a session: the password change the user starts from the password dialog,
// the name of the account running the process, and the local accounts a new installation
// could take into its user table.

#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

class TZThread;

// What the password dialog gives: the user name, the current password and the new one
// typed twice.
struct TPasswordChange {
    QString user;
    QString password;
    QString newPassword;
    QString newPasswordAgain;
};

// How a password change reaches the server: the action "change_user_password" of
// "SERVER_AG" with its arguments, waiting for the reply; gives the reply's first text
// (empty when no reply came). The program body fills it on the process context
// (`context.State<ApplUsersPorts>()`) with the server agent's; without it nothing is sent.
using PasswordChangeSender = std::function<QString(TZThread& context, const QStringList& arguments)>;
struct ApplUsersPorts {
    // Sends a password change to the server and answers the reply's first text.
    PasswordChangeSender SendPasswordChange;
};

// Why the dialog's values cannot change the session's password (the user name not the
// session's, the current password not right, the repetition different), or None when
// they can; and the sentence that says it. The dialog says it while the user can still correct what was typed.
enum class PasswordChangeFault { None, User, CurrentPassword, Repetition };
PasswordChangeFault PasswordChangeProblem(const TZThread& context, const TPasswordChange& change);
QString PasswordChangeFaultText(PasswordChangeFault fault);

// Checks the dialog's values against the session (the user name without regard to
// letter case, the current password and the repetition exactly) and sends the change:
// arguments 0 the session's user name, 1 the new password, 2 the current password, which
// the server checks for a user who is not an administrator. When the server answers
// "ok" the session's password becomes the new one and the result is true. Wrong values
// show "WRONG_DATA_GIVEN" (when interactive) and send nothing; a refused change keeps the
// old password and shows nothing.
bool SubmitPasswordChange(TZThread& context, const TPasswordChange& change);

// The script built-in ChangeUserPwd on the main session context: the password dialog
// (interactive only), then SubmitPasswordChange; the dialog is closed in every case, and
// a changed password is confirmed to the user.
// Headless there is no dialog and nothing to submit.
void ChangeUserPwd(TZThread& context);

// The login name of the account that runs the process (the system's user database,
// else the environment); empty when neither knows it.
QString GetWindowsUserName();

// A new installation on Windows takes the computer's local accounts into an empty
// OV_USER. Local accounts of a Linux computer are not application users: this only
// traces that nothing was imported.
void SyncWindowsUsers(TZThread& context);

}  // namespace zentra
