// Core asks the user only through the registered UserInteraction; with none registered
// every question is answered as a process without a user would answer it.

#include "core/users/user_interaction.h"

#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/zthread.h"
#include "core/users/appl_users.h"
#include "platform/ui/forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace zentra {
namespace {

// Answers from a script and records what it was asked.
class FakeUser : public UserInteraction {
public:
    bool Ask(const QString&, const QString& bodyCode, const QStringList&, const QString&, const QString&) override
    {
        asked << "ask " + bodyCode;
        return yes;
    }
    // The name is written before the answer is given, so it is set in the context even when the
    // login is refused.
    bool Login(TZThread& context) override
    {
        asked << "login";
        context.LoginName = QStringLiteral("maria");
        return yes;
    }
    // An empty optional stands for a cancelled dialog. The values are the user, the old password
    // and the new one given twice.
    std::optional<TPasswordChange> AskPasswordChange(const TZThread& context) override
    {
        asked << "password of " + context.UserName;
        if (!yes)
            return std::nullopt;
        return TPasswordChange{"maria", "old", "new", "new"};
    }
    void ShowMessage(const QString& bodyCode, const QString& text) override
    {
        asked << "message " + bodyCode + ": " + text;
    }
    void BeginBusy() override { asked << "busy"; }
    void EndBusy() override { asked << "idle"; }

    // The scripted answer to every question; a test may change it between calls.
    bool yes = true;
    QStringList asked;
};

class UserInteractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old password given in a change is compared with this one, so tests pass "old" to get
        // through and another word to be refused.
        context.UserName = QStringLiteral("maria");
        context.Password = QStringLiteral("old");
        appl.MainContext = &context;
        // Replaces the sending with a recorder that reports success, so sent shows exactly which
        // requests would have left.
        appl.State<ApplUsersPorts>().SendPasswordChange = [this](TZThread&, const QStringList& arguments) {
            sent << arguments;
            return QStringLiteral("ok");
        };
    }
    void TearDown() override
    {
        // The context is declared after appl and so destroyed before it; clearing the pointer
        // keeps appl from holding an address that is gone.
        appl.MainContext = nullptr;
        // The mode is not part of the fixture, so it is put back here for the tests that follow.
        SetGuiMode(false);
    }
    FakeUser& registerFake()
    {
        // The object is shared with appl.User, so the returned reference stays valid while that
        // registration stands, and changes to yes reach the registered user.
        auto user = std::make_shared<FakeUser>();
        appl.User = user;
        return *user;
    }

    TDAppl appl;
    TZThread context;
    QList<QStringList> sent;
};

TEST_F(UserInteractionTest, NobodyToAskAnswersEveryQuestionAsCancelled)
{
    UserInteraction& nobody = UserAtScreen();
    EXPECT_FALSE(nobody.Ask("DLG_ATTENTION", "A_USERS_MESSAGE", {}, "DLG_YES", "DLG_NO"));
    EXPECT_FALSE(nobody.Confirm("Overwrite X ; "));
    EXPECT_EQ(nobody.InputText("ΠΑΡΑΜΕΤΡΟΣ", "code", "default"), QString());
    EXPECT_EQ(nobody.ChooseFile({}), std::nullopt);
    EXPECT_EQ(nobody.AskPasswordChange(context), std::nullopt);
    {
        // Opening and closing the scope must work with no user to notify.
        BusyCursorScope busy;
    }

    EXPECT_EQ(appl.ShowLoginDialog(), mrCancel);
    EXPECT_EQ(context.LoginName, QString());
    // The mode is the one in which a change is sent when a user answers, so the empty list below
    // is due to the missing answer.
    SetGuiMode(true);
    ChangeUserPwd(context);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(UserInteractionTest, TheLoginDialogIsTheRegisteredUsers)
{
    FakeUser& user = registerFake();
    EXPECT_EQ(appl.ShowLoginDialog(), mrOk);
    EXPECT_EQ(context.LoginName, "maria");
    user.yes = false;
    EXPECT_EQ(appl.ShowLoginDialog(), mrCancel);
    EXPECT_EQ(user.asked, (QStringList{"login", "login"}));
}

TEST_F(UserInteractionTest, APasswordChangeSendsWhatTheUserGave)
{
    FakeUser& user = registerFake();
    SetGuiMode(true);
    ChangeUserPwd(context);
    ASSERT_EQ(sent.size(), 1);
    // The request carries user, new password, old password, which is not the order in which the
    // dialog gives them.
    EXPECT_EQ(sent.first(), (QStringList{"maria", "new", "old"}));
    // The context takes over the new password after the send succeeded, so a later change has to
    // be checked against "new".
    EXPECT_EQ(context.Password, "new");

    user.yes = false;
    ChangeUserPwd(context);
    EXPECT_EQ(sent.size(), 1);
    // The change is confirmed; the cancelled dialog changes nothing and says nothing.
    EXPECT_EQ(user.asked, (QStringList{"password of maria", "message A_USERS_MESSAGE: The password was changed.",
                                       "password of maria"}));
}

TEST_F(UserInteractionTest, WrongPasswordValuesAreToldThroughTheUser)
{
    FakeUser& user = registerFake();
    SetGuiMode(true);
    // Both new passwords agree, so the refusal comes from "wrong" not matching the context's
    // "old"; it is decided before anything is sent.
    EXPECT_FALSE(SubmitPasswordChange(context, {"maria", "wrong", "new", "new"}));
    EXPECT_EQ(user.asked, QStringList{"ask WRONG_DATA_GIVEN"});
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(UserInteractionTest, ANewPasswordTheCodePageCannotHoldIsRefusedBeforeItIsSent)
{
    // "ä" would reach the server as "?": the stored password would be weaker than the typed one.
    FakeUser& user = registerFake();
    SetGuiMode(true);
    // The old password is right and both new ones agree, which leaves the letter as the sole
    // ground for refusal.
    EXPECT_FALSE(SubmitPasswordChange(context, {"maria", "old", "N3w-P\u00e4ssword", "N3w-P\u00e4ssword"}));
    // Stops the test here if nothing was asked, since first() needs a list with an element.
    ASSERT_EQ(user.asked.size(), 1);
    EXPECT_TRUE(user.asked.first().endsWith(QString::fromUtf8("cannot store: \u00e4")))
        << user.asked.first().toStdString();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(context.Password, "old");
    // Greek letters are the code page's own and go through.
    EXPECT_TRUE(SubmitPasswordChange(
        context, {"maria", "old", QString::fromUtf8("\u03b1\u03b2-new"), QString::fromUtf8("\u03b1\u03b2-new")}));
}

TEST_F(UserInteractionTest, BusyScopesNestAndEachEnds)
{
    FakeUser& user = registerFake();
    {
        // Both scopes notify the user, inner ones included: the fake hears two starts and two
        // ends, so a real user has to count them.
        BusyCursorScope outer;
        BusyCursorScope inner;
    }
    EXPECT_EQ(user.asked, (QStringList{"busy", "busy", "idle", "idle"}));
}

// A run that logs what it would show holds for its own thread: a request served meanwhile on
// another thread reaches the user as before, never the run's log.
TEST_F(UserInteractionTest, MessagesGoToALogOnlyOnTheThreadThatAskedForIt)
{
    FakeUser& user = registerFake();
    QStringList logged;
    {
        // The log receives the text alone, without the message code, for as long as this object
        // lives.
        const UserMessagesToLog quiet([&logged](const QString& line) { logged << line; });
        UserAtScreen().ShowMessage("A_USERS_MESSAGE", "on the run's thread");
        std::thread other([] { UserAtScreen().ShowMessage("A_USERS_MESSAGE", "on a request's thread"); });
        // Joined inside the scope, so the other thread's message is certain to be shown while the
        // redirection is in force.
        other.join();
    }
    UserAtScreen().ShowMessage("A_USERS_MESSAGE", "after the run");
    EXPECT_EQ(logged, QStringList{"on the run's thread"});
    EXPECT_EQ(user.asked, (QStringList{"message A_USERS_MESSAGE: on a request's thread",
                                       "message A_USERS_MESSAGE: after the run"}));
}

}  // namespace
}  // namespace zentra
