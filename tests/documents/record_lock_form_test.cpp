// The record lock of the demo's customer form, in process and offscreen: a record another
// user's live session holds opens with "Form is locked by user anna" and its changes are not
// saved; once her session is gone the lock is the form's, its save writes and its close gives
// the lock back; a lock the server takes away later is told once.

#include "agents/agent_messages.h"
#include "application/appl.h"
#include "core/context/zthread.h"
#include "core/users/password_hash.h"
#include "documents/form_record.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "platform/ui/application.h"
#include "platform/ui/peer.h"
#include "remote/appl_remote.h"
#include "remote/request_identity.h"
#include "services/form_data_save.h"
#include "services/service_ports.h"
#include "tests/support/demo_client.h"
#include "tests/support/form_keys.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

// The user at the screen: what is shown is kept; a form whose changes cannot be saved may
// close without them.
class LockUser : public test::MessageKeeper {
public:
    bool Ask(const QString&, const QString&, const QStringList&, const QString&, const QString&) override
    {
        return true;
    }
};

TEST(RecordLockForm, ALockedRecordIsToldAndNotSavedUntilItsHolderIsGone)
{
    // The forms show their widgets, so the mouse and the keys reach them as a user's do.
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Record-Lock-Form-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    const auto value = [&](const QString& sql) { return test::DemoDatabaseValue(database, sql); };
    auto person = std::make_shared<LockUser>();
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        const QString customer = value("SELECT CUSTOMER FROM CUSTOMER WHERE CODE = 'C003'");
        const QString anna = value("SELECT OV_USER FROM OV_USER WHERE UNAME = 'anna'");
        const QString name = value("SELECT NAME FROM CUSTOMER WHERE CUSTOMER = " + customer);
        const QString me = appl.MainContext->UserName;
        // anna's client, logged in to this host, holds the customer and is still running.
        TApplRemote* remote = TApplRemote::Current();
        if (!remote) {
            ADD_FAILURE() << "the demo does not host";
            return 0;
        }
        TSessionIdentity annas{QString(), "DEMO", "anna", "anna", false, false, anna};
        annas.token = remote->Tokens().Issue(annas);
        {
            const RequestIdentityScope asAnna(&annas);
            EXPECT_EQ(ServerAgentReplyTexts(*appl.MainContext, "lock_data", {"", "CUSTOMER", customer, "CUSTOMER_E.FM"})
                          .mid(0, 2),
                      (QStringList{"ok", ""}));
        }
        const QString open = "call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\",\""
                             + customer + "=CUSTOMER\")";
        const auto editName = [&](const QString& text) -> TDForm* {
            appl.Services.RunScript(open, *appl.MainContext, nullptr);
            TDForm* form = appl.Services.FindFormByResName("CUSTOMER_E.FM");
            TEdit1* field = form ? test::fieldOf(*form, "CUSTOMER", "NAME") : nullptr;
            if (!field) {
                ADD_FAILURE() << "the customer form did not open";
                return nullptr;
            }
            if (!test::showFormWindow(form)) {
                ADD_FAILURE() << "the customer form shows nothing";
                return nullptr;
            }
            // The name typed over, then a click into the notes leaves it.
            test::typeInto(*form, *field, text);
            if (TEdit1* notes = test::fieldOf(*form, "CUSTOMER", "NOTES"))
                test::clickInto(*notes);
            else
                ADD_FAILURE() << "the customer form has no notes";
            return ::testing::Test::HasFatalFailure() ? nullptr : form;
        };

        TDForm* refused = editName("Taken over");
        if (!refused)
            return 0;
        EXPECT_EQ(person->shown, QStringList{"A_USERS_MESSAGE:Form is locked by user anna"});
        EXPECT_FALSE(refused->HoldsRecordLock());
        appl.Services.RunScript("call CloseForm(\"1\")", *appl.MainContext, refused);
        EXPECT_TRUE(
            person->shown.contains("A_USERS_MESSAGE:Data will not saved, because they are not locked for that!"))
            << person->shown.join('\n').toStdString();
        if (TDForm* still = appl.Services.FindFormByResName("CUSTOMER_E.FM"))
            appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, still);
        EXPECT_EQ(value("SELECT NAME FROM CUSTOMER WHERE CUSTOMER = " + customer), name);
        // Closing the refused form left anna's lock alone.
        EXPECT_EQ(value("SELECT OV_USER FROM OV_RECLOCK WHERE RECID = '" + customer + "'"), anna);

        // anna has logged out: the lock has lapsed with her session and is the form's now.
        remote->Tokens().Revoke(annas.token);
        person->shown.clear();
        TDForm* mine = editName("Nordwind Handel AG");
        if (!mine)
            return 0;
        EXPECT_TRUE(person->shown.isEmpty()) << person->shown.join('\n').toStdString();
        EXPECT_TRUE(mine->HoldsRecordLock());
        EXPECT_EQ(value("SELECT U.UNAME FROM OV_RECLOCK L JOIN OV_USER U ON U.OV_USER = L.OV_USER WHERE L.RECID = '"
                        + customer + "'"),
                  me);
        appl.Services.RunScript("call CloseForm(\"1\")", *appl.MainContext, mine);
        EXPECT_EQ(appl.Services.FindFormByResName("CUSTOMER_E.FM"), nullptr);
        EXPECT_EQ(value("SELECT NAME FROM CUSTOMER WHERE CUSTOMER = " + customer), "Nordwind Handel AG");
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RECLOCK WHERE RECID = '" + customer + "'"), "0");

        // The server takes the lock away later ("unlock_edit_form" pushed to this terminal):
        // the form is told once and refuses to save; a form already closed hears nothing.
        TDForm* again = editName("Third name");
        if (!again)
            return 0;
        if (!again->HoldsRecordLock()) {
            ADD_FAILURE() << "the form did not take the lock again";
            return 0;
        }
        person->shown.clear();
        const auto& lost = appl.State<TerminalAgentPorts>().MarkRecordLockLost;
        // Another record's lock of the same form is not this form's.
        lost("CUSTOMER_E.FM", customer + "0", "anna");
        EXPECT_TRUE(person->shown.isEmpty()) << person->shown.join('\n').toStdString();
        EXPECT_TRUE(again->HoldsRecordLock());
        lost("customer_e.fm", customer, "anna");
        lost("CUSTOMER_E.FM", customer, "anna");
        EXPECT_EQ(person->shown, QStringList{"A_USERS_MESSAGE:Form is locked by user anna"});
        appl.Services.RunScript("call CloseForm(\"1\")", *appl.MainContext, again);
        if (TDForm* still = appl.Services.FindFormByResName("CUSTOMER_E.FM"))
            appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, still);
        EXPECT_EQ(value("SELECT NAME FROM CUSTOMER WHERE CUSTOMER = " + customer), "Nordwind Handel AG");
        person->shown.clear();
        lost("CUSTOMER_E.FM", customer, "anna");
        EXPECT_TRUE(person->shown.isEmpty());
        return 0;
    });
}

// The open form of one record says nothing about another record of the same form: a lock
// this desktop still holds on a record no form shows any more (left by a form that is gone)
// is taken again by the form that opens that record, while a second form of a record an
// open form holds is told it is locked.
TEST(RecordLockForm, AnOpenFormOfAnotherRecordLeavesTheOwnLeftOverLockOfARecordToBeTakenAgain)
{
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Record-Lock-Two-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    const auto value = [&](const QString& sql) { return test::DemoDatabaseValue(database, sql); };
    auto person = std::make_shared<LockUser>();
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        const QString left = value("SELECT CUSTOMER FROM CUSTOMER WHERE CODE = 'C003'");
        const QString other = value("SELECT CUSTOMER FROM CUSTOMER WHERE CODE = 'C001'");
        const QString me = appl.MainContext->UserName;
        // The form of `customer` opened as the user's menu would; the new form.
        const auto openRecord = [&](const QString& customer) -> TDForm* {
            QList<const TDForm*> before;
            for (int i = 0; i < Screen()->FormCount(); ++i)
                before << dynamic_cast<const TDForm*>(Screen()->Forms(i));
            appl.Services.RunScript(
                "call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\",\"" + customer
                    + "=CUSTOMER\")",
                *appl.MainContext, nullptr);
            for (int i = 0; i < Screen()->FormCount(); ++i)
                if (auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i));
                    form && !before.contains(form) && FormRecordOf(*form).Key == customer)
                    return form;
            ADD_FAILURE() << "the customer form of " << customer.toStdString() << " did not open";
            return nullptr;
        };
        // This desktop's lock of `left`, whose form is gone.
        EXPECT_EQ(ServerAgentReplyTexts(*appl.MainContext, "lock_data", {"", "CUSTOMER", left, "CUSTOMER_E.FM", "1"})
                      .mid(0, 2),
                  (QStringList{"ok", ""}));
        TDForm* otherForm = openRecord(other);
        if (!otherForm)
            return 0;
        EXPECT_TRUE(otherForm->HoldsRecordLock());
        TDForm* leftForm = openRecord(left);
        if (!leftForm)
            return 0;
        EXPECT_TRUE(person->shown.isEmpty()) << person->shown.join('\n').toStdString();
        EXPECT_TRUE(leftForm->HoldsRecordLock());
        EXPECT_EQ(value("SELECT U.UNAME FROM OV_RECLOCK L JOIN OV_USER U ON U.OV_USER = L.OV_USER WHERE L.RECID = '"
                        + left + "'"),
                  me);

        // A second form of the record the first still holds does not take it.
        TDForm* second = openRecord(left);
        if (!second)
            return 0;
        EXPECT_EQ(person->shown, QStringList{"A_USERS_MESSAGE:Form is locked by user " + me});
        EXPECT_FALSE(second->HoldsRecordLock());
        EXPECT_TRUE(leftForm->HoldsRecordLock());
        for (TDForm* form : {second, leftForm, otherForm})
            appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, form);
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RECLOCK"), "0");
        return 0;
    });
}

// A save of a record another live session holds locked is refused, whoever sends it: every
// role but the holder's own session, the host's own desktop included.
TEST(RecordLockForm, ASaveOfARecordAnotherLiveSessionLocksIsRefusedToEveryRoleButTheHolder)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Record-Lock-Save-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    const auto value = [&](const QString& sql) { return test::DemoDatabaseValue(database, sql); };
    {
        db::Connection connection;
        connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database);
        connection.open();
        connection.execute("INSERT INTO OV_USER (UNAME, NUNAME, USTATUS, ISADMIN, ISDEVELOPER) VALUES ('dev', 'dev', "
                           "'Logged Out', '0', '1')");
        connection.execute("INSERT INTO OV_USER (UNAME, NUNAME, USTATUS, ISADMIN, ISDEVELOPER) VALUES ('clerk', "
                           "'clerk', 'Logged Out', '0', '0')");
    }
    auto person = std::make_shared<LockUser>();
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        TApplRemote* remote = TApplRemote::Current();
        if (!remote) {
            ADD_FAILURE() << "the demo does not host";
            return 0;
        }
        const QString customer = value("SELECT CUSTOMER FROM CUSTOMER WHERE CODE = 'C003'");
        // A logged-in session of `user`, as the login service makes one.
        const auto sessionOf = [&](const QString& user, bool admin, bool developer) {
            TSessionIdentity identity{QString(),
                                      "DEMO",
                                      user,
                                      user,
                                      admin,
                                      developer,
                                      value("SELECT OV_USER FROM OV_USER WHERE UNAME = '" + user + "'")};
            identity.token = remote->Tokens().Issue(identity);
            return identity;
        };
        const TSessionIdentity anna = sessionOf("anna", false, false);
        {
            const RequestIdentityScope asAnna(&anna);
            EXPECT_EQ(ServerAgentReplyTexts(*appl.MainContext, "lock_data", {"", "CUSTOMER", customer, "CUSTOMER_E.FM"})
                          .mid(0, 2),
                      (QStringList{"ok", ""}));
        }
        struct Role {
            const char* who;
            std::optional<TSessionIdentity> session;  // none: the host's own desktop
            bool saves;
        };
        const Role roles[] = {
            {"administrator", sessionOf("admin", true, false), false},
            {"developer", sessionOf("dev", false, true), false},
            {"plain user", sessionOf("clerk", false, false), false},
            {"the holder in another session", sessionOf("anna", false, false), false},
            {"the host's own desktop", std::nullopt, false},
            {"the holder's own session", anna, true},
        };
        for (const Role& role : roles) {
            FormSaveRequest form;
            form.mode = 1;
            form.masterKey = customer;
            form.formFile = "CUSTOMER_E.FM";
            form.tables << FormSaveTable{"CUSTOMER", "", {"NOTES"}, {{role.who}}};
            form.userKey = role.session ? role.session->userKey : QString();
            const RequestIdentityScope as(role.session ? &*role.session : nullptr);
            const FormSaveReply reply = SendFormData(*appl.MainContext, form);
            EXPECT_EQ(reply.ok, role.saves) << role.who << ": " << reply.error.toStdString();
            if (!role.saves) {
                EXPECT_EQ(reply.error, "Form is locked by user anna") << role.who;
            }
            EXPECT_EQ(value("SELECT NOTES FROM CUSTOMER WHERE CUSTOMER = " + customer) == role.who, role.saves)
                << role.who;
        }
        return 0;
    });
}

}  // namespace
}  // namespace zentra
