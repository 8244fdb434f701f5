/*
 * Changes passwords, the session user's own or a named user's, and finds the login name of the
 * account running the process. ChangeUserPwd asks through a dialog and passes the values to
 * SubmitPasswordChange, which checks them against the session and the code page and sends them
 * through the ApplUsersPorts sender. SetUserPassword has its own dialog and checks but shares the
 * code page test and the sender. Only the answer "ok" counts as success, and then the session's
 * copy of the password is updated if the change concerns its user.
 */
#include "core/users/appl_users.h"
#include "core/users/user_passwords.h"

#include "core/context/gui_mode.h"
#include "core/context/process_context.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/codepage.h"
#include "platform/base/log_sink.h"

#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace zentra {

namespace {

// Commands reach the server in the application's code page: a character it cannot hold
// would arrive as "?", and the stored password would be weaker than the one typed. Says
// so (when interactive) and answers false for such a password.
bool passwordFitsCodePage(const QString& password)
{
    const QString lost = cp1253::unencodable(password);
    if (lost.isEmpty())
        return true;
    if (IsGuiMode()) {
        QStringList named;
        // Converted to UCS-4 so that a character outside the basic plane is named once, not as two
        // surrogate halves.
        for (const char32_t c : lost.toUcs4())
            named << QString::fromUcs4(&c, 1);
        UserAtScreen().ShowMessage(
            QStringLiteral("A_USERS_MESSAGE"),
            QStringLiteral("The new password has characters the application's code page (1253, Greek) cannot "
                           "store: %1")
                .arg(named.join(u' ')));
    }
    return false;
}

}  // namespace

// The checks run in a fixed order and the first fault wins: a wrong user name hides a wrong
// current password.
PasswordChangeFault PasswordChangeProblem(const TZThread& context, const TPasswordChange& change)
{
    // An empty user name names nobody, whatever the session holds.
    if (change.user.isEmpty() || change.user.compare(context.UserName, Qt::CaseInsensitive) != 0)
        return PasswordChangeFault::User;
    if (change.password != context.Password)
        return PasswordChangeFault::CurrentPassword;
    if (change.newPassword != change.newPasswordAgain)
        return PasswordChangeFault::Repetition;
    return PasswordChangeFault::None;
}

QString PasswordChangeFaultText(PasswordChangeFault fault)
{
    switch (fault) {
    case PasswordChangeFault::User: return QStringLiteral("The user name is not the one logged in.");
    case PasswordChangeFault::CurrentPassword: return QStringLiteral("The current password is not right.");
    case PasswordChangeFault::Repetition: return QStringLiteral("The new password and its repetition differ.");
    case PasswordChangeFault::None: break;
    }
    return {};
}

bool SubmitPasswordChange(TZThread& context, const TPasswordChange& change)
{
    if (PasswordChangeProblem(context, change) != PasswordChangeFault::None) {
        if (IsGuiMode())
            UserAtScreen().Ask(QStringLiteral("DLG_ATTENTION"), QStringLiteral("WRONG_DATA_GIVEN"), {}, QString(),
                               QStringLiteral("DLG_CONTINUE"));
        return false;
    }
    if (!passwordFitsCodePage(change.newPassword))
        return false;
    const ApplUsersPorts* ports = ProcessPort<ApplUsersPorts>();
    if (!ports || !ports->SendPasswordChange) {
        LogTrace(QStringLiteral("ChangeUserPwd: the server agent is not available"));
        return false;
    }
    // Sends the session's spelling of the name, not the typed one: "ANNA" typed in a session of
    // "anna" goes out as "anna".
    const QString answer = ports->SendPasswordChange(context, {context.UserName, change.newPassword, change.password});
    // No reply gives an empty text, which counts as a refusal here.
    if (answer != u"ok")
        return false;
    // Has to follow the server's change, because the next PasswordChangeProblem compares the typed
    // current password with this copy.
    context.Password = change.newPassword;
    return true;
}

void ChangeUserPwd(TZThread& context)
{
    if (!IsGuiMode())
        return;
    // The dialog has closed before any message about its values.
    if (const std::optional<TPasswordChange> change = UserAtScreen().AskPasswordChange(context))
        if (SubmitPasswordChange(context, *change))
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QStringLiteral("The password was changed."));
}

// Needs the screen throughout, so headless it answers false at once. Each later false comes before
// anything is sent, except a refusal by the server; a cancelled dialog is silent.
bool SetUserPassword(TZThread& context, const QString& user)
{
    if (!IsGuiMode())
        return false;
    UserInteraction& screen = UserAtScreen();
    const QString name = user.trimmed();
    if (name.isEmpty()) {
        screen.ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                           QStringLiteral("Save the user first: a password is given to a saved user."));
        return false;
    }
    // Both ports are checked before the dialog opens, so the user is not asked for a password that
    // has no way to be sent.
    const ApplUsersPorts* ports = ProcessPort<ApplUsersPorts>();
    const UserPasswordPorts* dialog = ProcessPort<UserPasswordPorts>();
    if (!ports || !ports->SendPasswordChange || !dialog || !dialog->AskPasswordFor) {
        LogTrace(QStringLiteral("SetUserPassword: the password dialog or the server agent is not available"));
        return false;
    }
    const std::optional<TPasswordChange> change = dialog->AskPasswordFor(context, name);
    if (!change)
        return false;
    if (change->newPassword.isEmpty() || change->newPassword != change->newPasswordAgain) {
        screen.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), PasswordChangeFaultText(PasswordChangeFault::Repetition));
        return false;
    }
    if (!passwordFitsCodePage(change->newPassword))
        return false;
    // The current password goes out empty: this path does not ask for one to check and leaves the
    // decision to the server.
    if (ports->SendPasswordChange(context, {name, change->newPassword, QString()}) != u"ok") {
        screen.ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                           QStringLiteral("The password of %1 was not set: only an administrator sets another "
                                          "user's password, and only for a saved user.")
                               .arg(name));
        return false;
    }
    // Setting one's own password this way must refresh the session's copy too, or a later
    // ChangeUserPwd would reject the right current password.
    if (name.compare(context.UserName, Qt::CaseInsensitive) == 0)
        context.Password = change->newPassword;
    screen.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QStringLiteral("The password of %1 was set.").arg(name));
    return true;
}

QString GetWindowsUserName()
{
    // getpwuid_r with a buffer of our own: the static answer of getpwuid is not safe
    // beside other threads.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system names no limit, hence the fallback size.
    if (size <= 0)
        size = 16384;
    std::unique_ptr<char[]> buffer(new char[size_t(size)]);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with found null when the account has no entry, so both are tested.
    // pw_name points into buffer and is copied into the QString before buffer is freed.
    if (getpwuid_r(geteuid(), &entry, buffer.get(), size_t(size), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

void SyncWindowsUsers(TZThread& context)
{
    Q_UNUSED(context);
    LogTrace(QStringLiteral("SyncWindowsUsers: the local accounts of this computer are not imported into OV_USER"));
}

}  // namespace zentra
