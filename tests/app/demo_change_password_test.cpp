// The demo's "Windows → Change Password": the item opens the password form of the
// description, whose button asks the user for the current password and the new one twice
// and has the server store the new one hashed. Values that do not match change nothing.

#include "application/appl.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "core/users/appl_users.h"
#include "core/users/password_hash.h"
#include "forms/command_button.h"
#include "forms/dform.h"
#include "platform/ui/menus.h"
#include "shell/main_form.h"
#include "tests/support/demo_client.h"
#include "tests/support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zentra {
namespace {

// The person at the screen types what the test gives into the password dialog.
class PasswordTyper : public test::MessageKeeper {
public:
    // Handed back as it stands on each request, so the test sets it before each click of the
    // change button.
    std::optional<TPasswordChange> typed;
    // Counts requests, so the test can tell a refused change from a click that never asked.
    int asked = 0;
    std::optional<TPasswordChange> AskPasswordChange(const TZThread&) override
    {
        ++asked;
        return typed;
    }
    // Keeps just the code of the message and answers no; the refused cases below look for that
    // code in `shown`.
    bool Ask(const QString&, const QString& bodyCode, const QStringList&, const QString&, const QString&) override
    {
        shown << bodyCode;
        return false;
    }
};

// Looks at direct children only and compares captions exactly. A null parent gives null, so calls
// can be nested: a missing "Windows" menu ends as a missing item, not a crash.
TMenuItem* childCaptioned(TMenuItem* parent, const QString& caption)
{
    for (int i = 0; parent && i < parent->Count(); ++i)
        if (parent->Items(i)->Caption() == caption)
            return parent->Items(i);
    return nullptr;
}

TCommandBtn* buttonNamed(TDForm& form, const QString& name)
{
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* button = dynamic_cast<TCommandBtn*>(form.Components(i)); button && button->Name() == name)
            return button;
    return nullptr;
}

TEST(DemoChangePassword, TheWindowsMenuOpensThePasswordFormAndTheNewPasswordIsStoredHashed)
{
    // Shared with the application as its `User`, while the test keeps its own hold to set the
    // answers and read what was asked and shown.
    auto typer = std::make_shared<PasswordTyper>();
    ASSERT_NO_FATAL_FAILURE(test::RunDemoClient(
        QStringLiteral("Demo-Password-Pw"), [&](TDAppl& appl) { appl.User = typer; },
        [&](TDAppl& appl, test::MessageKeeper&) {
            TZThread& session = *appl.MainContext;
            // The name and password are copied, because a successful change replaces
            // `session.Password` while the cases still need the old one.
            const QString user = session.UserName;
            const QString current = session.Password;
            // Queries the table anew on each call, so it sees what the server has stored by then;
            // no row gives an empty string.
            auto storedHash = [&] {
                const QList<ResultRow> rows = appl.Services.SelectRows(
                    session, {QStringLiteral("SELECT UPASSWORD FROM OV_USER WHERE (UNAME = '%1')").arg(user)});
                return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("UPASSWORD"));
            };

            auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
            TMenuItem* item =
                window && window->Menu()
                    ? childCaptioned(childCaptioned(window->Menu()->Items(), "Windows"), "Change Password")
                    : nullptr;
            if (!item) {
                ADD_FAILURE() << "no Windows → Change Password item";
                return;
            }
            item->Click();
            TDForm* form = appl.Services.FindFormByResName("OV_CHANGEPASS.FM");
            if (!form) {
                ADD_FAILURE() << "the password form did not open: " << typer->shown.join(" | ").toStdString();
                return;
            }
            EXPECT_TRUE(form->Visible());
            EXPECT_TRUE(form->RenderImage().save(test::outputFolder() + "/demo_change_password.png"));
            TCommandBtn* change = buttonNamed(*form, "ChangeButton");
            ASSERT_NE(change, nullptr);

            // One reading serves all the cases: the refused ones must leave it as it is, and the
            // successful one must differ from it.
            const QString before = storedHash();
            struct Case {
                const char* what;
                TPasswordChange typed;
                bool changed;
            };
            const QString fresh = QStringLiteral("N3w-Κωδικός");
            // Values stand as user, current password, new one, new one repeated. Each refused case
            // spoils a single value, so its refusal has one cause. The accepted case must stay
            // last: after it `current` no longer opens the account and `before` is out of date.
            // Its lower-case name expects user names to match whatever their case.
            const Case cases[] = {
                {"a wrong current password", {user, current + "x", fresh, fresh}, false},
                {"the new one typed differently", {user, current, fresh, fresh + "!"}, false},
                {"another user's name", {QStringLiteral("someone"), current, fresh, fresh}, false},
                {"all as they should be", {user.toLower(), current, fresh, fresh}, true},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                typer->typed = c.typed;
                // Without this, a WRONG_DATA_GIVEN left by an earlier case would satisfy the check
                // for this one.
                typer->shown.clear();
                const int asked = typer->asked;
                change->Click();
                EXPECT_EQ(typer->asked, asked + 1);
                const QString stored = storedHash();
                if (!c.changed) {
                    EXPECT_EQ(stored, before);
                    EXPECT_TRUE(typer->shown.join('|').contains("WRONG_DATA_GIVEN"))
                        << typer->shown.join('|').toStdString();
                    continue;
                }
                EXPECT_NE(stored, before);
                EXPECT_FALSE(stored.contains(fresh));  // never the password itself
                // The stored text is checked through the verifier, not against an expected hash.
                EXPECT_TRUE(VerifyPassword(stored, fresh));
                // The running session has to take over the new password as well, not only the
                // table.
                EXPECT_EQ(session.Password, fresh);
            }

            // Its "Close" button closes it.
            TCommandBtn* close = buttonNamed(*form, "CloseButton");
            ASSERT_NE(close, nullptr);
            close->Click();
            // Looked up again by name, since `form` may no longer be valid once the button has
            // closed it.
            EXPECT_EQ(appl.Services.FindFormByResName("OV_CHANGEPASS.FM"), nullptr);
        }));
}

}  // namespace
}  // namespace zentra
