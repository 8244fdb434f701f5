#pragma once
// The password dialog: the user name, the current password and the new password typed
// twice, in edits named USER, PASSWORD, NEWPWD and NEWPWD1, with OK and Cancel. OK with
// values that cannot change the password keeps the dialog and what was typed, and says why.
// An administrator's dialog for another user shows that user, fixed, and no current password.

#include "core/users/appl_users.h"
#include "platform/ui/forms.h"

#include <optional>

namespace zentra {

class TButton;
class TEdit;
class TLabel;
class TPanel;
class TZThread;

class TChangePasswordForm : public TForm {
public:
    // Labels are translated through the context (none: shown as they are); the user
    // edit starts with the session's user name.
    TChangePasswordForm(TComponent* owner, const TZThread* context);
    // The dialog with which an administrator gives `user` a password: the user shown and
    // fixed, no current password; OK wants the new password, the same twice.
    TChangePasswordForm(TComponent* owner, const TZThread* context, const QString& user);
    TPanel* AdvPanel1;
    TEdit* USER;
    TEdit* PASSWORD;
    TEdit* NEWPWD;
    TEdit* NEWPWD1;
    TLabel* Problem;   // why OK did not close the dialog; empty until then
    TButton* Button1;  // OK: modal result OK once the values can change the password
    TButton* Button2;  // Cancel: modal result Cancel
};

// The administrator's password dialog for `user`, shown modal: the new password typed
// twice, or none when cancelled (ApplUsersPorts::AskPasswordFor).
std::optional<TPasswordChange> AskPasswordFor(const TZThread& context, const QString& user);

}  // namespace zentra
