/*
 * Runs ChangeUserPwd from the filled-in dialog to the password kept in the session, with the
 * fixture playing both the server and the user. The modal handler types the values of `typed`, the
 * SendPasswordChange port records its arguments in `sent` and returns `answer`, and the captions
 * of message boxes end up in `shown`. The fixture's tests set these inputs, call ChangeUserPwd and
 * compare the records with the context's Password. Another test presses keys in a real dialog
 * without the fixture, and the last one compares GetWindowsUserName with the owner of a new file.
 */
#include "core/users/appl_users.h"

#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/zthread.h"
#include "platform/ui/std_controls.h"
#include "shell/appl_users_password_form.h"
#include "shell/desktop_user.h"
#include "shell/shared_dialogs.h"
#include "tests/shell/key_presses.h"
#include "tests/support/test_support.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// A logged-in session, a server that answers `answer` and records what it was sent, and
// a user who types `typed` into the password dialog and confirms it (or cancels).
class PasswordChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With GUI mode off ChangeUserPwd submits nothing (see the headless test), so it has to be
        // on before a test starts.
        SetGuiMode(true);
        RegisterDesktopUser(appl);
        context.UserName = QStringLiteral("maria");
        context.Password = QStringLiteral("old-secret");
        // Captures the fixture and not a copy of `answer`, so a test can change the reply between
        // two calls.
        appl.State<ApplUsersPorts>().SendPasswordChange = [this](TZThread& ctx, const QStringList& arguments) {
            EXPECT_EQ(&ctx, &context);
            sent << arguments;
            return answer;
        };
        // Plays the user for whatever form comes up modally. Only the password dialog can be
        // confirmed; a TYesNoForm leaves its caption and, like other forms, ends with mrCancel.
        ui::SetModalHandler([this](TCustomForm* form) -> TModalResult {
            if (auto* dialog = dynamic_cast<TChangePasswordForm*>(form)) {
                // Read before SetText below overwrites it, since this is the name the dialog
                // itself filled in.
                prefilledUser = dialog->USER->Text();
                EXPECT_EQ(dialog->PASSWORD->PasswordChar(), u'*');
                EXPECT_EQ(dialog->NEWPWD->PasswordChar(), u'*');
                EXPECT_EQ(dialog->NEWPWD1->PasswordChar(), u'*');
                dialog->USER->SetText(typed.user);
                dialog->PASSWORD->SetText(typed.password);
                dialog->NEWPWD->SetText(typed.newPassword);
                dialog->NEWPWD1->SetText(typed.newPasswordAgain);
                return confirm ? mrOk : mrCancel;
            }
            if (auto* box = dynamic_cast<TYesNoForm*>(form))
                shown << box->lab->Caption();
            return mrCancel;
        });
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        ui::SetModalHandler(nullptr);
        SetGuiMode(false);
    }

    TDAppl appl;
    TZThread context;
    TPasswordChange typed;
    bool confirm = true;
    QString answer = QStringLiteral("ok");
    QString prefilledUser;
    QList<QStringList> sent;
    QStringList shown;
};

TEST_F(PasswordChangeTest, TheDialogsValuesDecideWhatIsSent)
{
    // One row of input and outcome. `sent` tells whether the server is asked at all, `wrongData`
    // whether the values are turned down before that; a request the server refuses has sent =
    // true, wrongData = false and the old password.
    struct Case {
        const char* name;
        TPasswordChange typed;
        const char* answer;
        bool sent;
        bool wrongData;
        const char* passwordAfter;
    };
    // The user name is compared without regard to case, the passwords exactly: "MARIA" passes for
    // maria, while "Old-secret" fails against old-secret.
    const Case cases[] = {
        {"accepted; the user name in any case",
         {"MARIA", "old-secret", "new-secret", "new-secret"},
         "ok",
         true,
         false,
         "new-secret"},
        {"refused by the server",
         {"maria", "old-secret", "new-secret", "new-secret"},
         "error",
         true,
         false,
         "old-secret"},
        {"no reply", {"maria", "old-secret", "new-secret", "new-secret"}, "", true, false, "old-secret"},
        {"wrong current password",
         {"maria", "Old-secret", "new-secret", "new-secret"},
         "ok",
         false,
         true,
         "old-secret"},
        {"repetition differs", {"maria", "old-secret", "new-secret", "new-secreT"}, "ok", false, true, "old-secret"},
        {"another user", {"nikos", "old-secret", "new-secret", "new-secret"}, "ok", false, true, "old-secret"},
        {"no user", {"", "old-secret", "new-secret", "new-secret"}, "ok", false, true, "old-secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The accepted row leaves "new-secret" in the context; without this reset the current
        // password typed in the following rows would no longer match.
        context.Password = QStringLiteral("old-secret");
        sent.clear();
        shown.clear();
        typed = c.typed;
        answer = QString::fromLatin1(c.answer);

        ChangeUserPwd(context);

        EXPECT_EQ(prefilledUser, "maria");
        EXPECT_EQ(context.Password, QString::fromLatin1(c.passwordAfter));
        if (c.sent) {
            ASSERT_EQ(sent.size(), 1);
            // The session's own user name, the new password, and the current one for the
            // server's own check.
            EXPECT_EQ(sent.first(), QStringList({"maria", "new-secret", "old-secret"}));
        } else {
            EXPECT_TRUE(sent.isEmpty());
        }
        // Three endings: a box for wrong data, a box for a changed password, and no box when the
        // server refused or gave no reply.
        if (c.wrongData) {
            ASSERT_EQ(shown.size(), 1);
            // No translation table here: the platform's own words of the code.
            EXPECT_TRUE(shown.first().contains("Wrong data given")) << shown.first().toStdString();
        } else if (context.Password != u"old-secret") {
            // The change is confirmed (no translation table here: the box shows the
            // message's own words).
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown.first().contains("The password was changed.")) << shown.first().toStdString();
        } else {
            EXPECT_TRUE(shown.isEmpty());
        }
    }
}

TEST(PasswordDialogKeysTest, AMismatchKeepsWhatWasTypedAndSaysWhyUntilItIsCorrected)
{
    SetGuiMode(true);
    ui::SetInteractive(true);
    TZThread context;
    context.UserName = QStringLiteral("maria");
    context.Password = QStringLiteral("old-secret");
    {
        // The inner block destroys the dialog before interactive mode and GUI mode are switched
        // off.
        TChangePasswordForm dialog(nullptr, &context);
        dialog.Show();
        dialog.FocusControl(dialog.PASSWORD);
        test::type("old-secret");
        test::press(Qt::Key_Tab);
        test::type("new-secret");
        test::press(Qt::Key_Tab);
        test::type("new-secreT");
        test::press(Qt::Key_Return);  // the default button, OK

        // Still there, with everything typed and the reason; the repetition has the focus.
        EXPECT_TRUE(dialog.Visible());
        EXPECT_EQ(dialog.ModalResult(), mrNone);
        EXPECT_EQ(dialog.PASSWORD->Text(), "old-secret");
        EXPECT_EQ(dialog.NEWPWD->Text(), "new-secret");
        EXPECT_EQ(dialog.Problem->Caption(), "The new password and its repetition differ.");
        EXPECT_EQ(dialog.ActiveControl(), dialog.NEWPWD1);
        EXPECT_TRUE(dialog.RenderImage().save(test::outputFolder() + "/change_password_mismatch.png"));

        test::type("new-secret");  // over the selected repetition
        test::press(Qt::Key_Return);
        // Exactly "new-secret" and not "new-secreTnew-secret": the failed attempt had left the
        // repetition selected, so typing replaced it.
        EXPECT_EQ(dialog.NEWPWD1->Text(), "new-secret");
        EXPECT_EQ(dialog.ModalResult(), mrOk);
    }
    ui::SetInteractive(false);
    SetGuiMode(false);
}

TEST_F(PasswordChangeTest, CancelledDialogSendsNothing)
{
    typed = {"maria", "old-secret", "new-secret", "new-secret"};
    // The handler still fills in four valid values, so the mrCancel it returns is the only thing
    // that stops the request.
    confirm = false;
    ChangeUserPwd(context);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(context.Password, "old-secret");
}

TEST_F(PasswordChangeTest, HeadlessThereIsNothingToSubmit)
{
    // Undoes what SetUp switched on; the typed values are valid, so nothing but the missing GUI
    // can keep them from being sent.
    SetGuiMode(false);
    typed = {"maria", "old-secret", "new-secret", "new-secret"};
    ChangeUserPwd(context);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(context.Password, "old-secret");
}

TEST(WindowsUserName, IsTheAccountThatOwnsWhatTheProcessCreates)
{
    // The file gets its name and its owner on disk only when open() creates it, so the open must
    // succeed before the two names are compared.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    EXPECT_EQ(GetWindowsUserName(), QFileInfo(file.fileName()).owner());
}

}  // namespace
}  // namespace zentra
