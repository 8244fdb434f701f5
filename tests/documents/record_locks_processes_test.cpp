// Record locks between two processes on 127.0.0.1: a hosting instance of the program with
// the demo, and this test as the clients of a clerk and then of admin. The lock is
// answered at once and belongs to the request's own user, whatever name the request
// carries; the requester who does not get it is also told by a push to his terminal; only
// the holder or an administrator gives a lock back; a lock lapses with the session that
// took it, a session's own lock whose form is gone never bars it, and the locks left from
// before the host started (its own desktop's of a killed run, a client's whose user still
// reads "Logged In") lapse for everyone.

#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "application/appl_idle.h"
#include "tests/support/demo_clients_fixture.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kLockAdminPassword = QStringLiteral("Record-Lock-Admin-Pw");
const QString kLockClerkPassword = QStringLiteral("record-lock-clerk-31");

class RecordLockProcesses : public test::DemoClientsFixture {
protected:
    RecordLockProcesses() : DemoClientsFixture(kLockAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoClientsFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kLockClerkPassword);
        anna = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'anna'");
        held = hostValue("SELECT CUSTOMER FROM CUSTOMER WHERE CODE = 'C003'");
        free = hostValue("SELECT CUSTOMER FROM CUSTOMER WHERE CODE = 'C001'");
        adminHeld = hostValue("SELECT CUSTOMER FROM CUSTOMER WHERE CODE = 'C002'");
        const QString admin = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'admin'");
        ASSERT_FALSE(anna.isEmpty() || held.isEmpty() || free.isEmpty() || adminHeld.isEmpty() || admin.isEmpty());
        // Before this run: anna's program stopped while she was still logged in, holding
        // C003, and the host was killed with admin's form of C002 open.
        hostExecute("UPDATE OV_USER SET USTATUS = 'Logged In' WHERE UNAME IN ('anna', 'admin')");
        hostExecute("INSERT INTO OV_RECLOCK (OV_USER, TNAME, RECID, FNAME) VALUES (" + anna + ", 'CUSTOMER', '" + held
                    + "', 'CUSTOMER_E.FM')");
        hostExecute("INSERT INTO OV_RECLOCK (OV_USER, TNAME, RECID, FNAME) VALUES (" + admin + ", 'CUSTOMER', '"
                    + adminHeld + "', 'CUSTOMER_E.FM')");
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    // A client logged in as `login` whose terminal keeps what "unlock_edit_form" brings.
    void asClientWithTerminal(const QString& login, const QString& password,
                              const std::function<void(TZThread&, const std::function<QStringList()>&)>& work)
    {
        TDAppl appl;
        TSessionPool sessions(appl);
        const AgentServicesPtr agents = RegisterAgentServices(appl, nullptr);
        RegisterStartUpSession(appl, sessions);
        TZThread& context = test::AddRemoteDemoApplication(appl, port, clientFolder(login), login);
        context.Password = password;
        appl.LoginUser(true, context);
        ASSERT_EQ(appl.Login.Result, 1) << login.toStdString();
        TZServer* application = context.Application;
        application->State<AgentDirectory>().TerminalAgent =
            CreateAgent(*application, {1, "TERMINAL_AG", context.UserName, false});
        QStringList pushed;
        RegisterTerminalAgentHandler("unlock_edit_form", [&](TActionCall& call) -> CommandReply {
            pushed = call.parameters.mid(0, 3);
            return nullptr;
        });
        work(context, [&] {
            pushed.clear();
            ApplicationIdleAfter(appl, 10);
            return pushed;
        });
        RegisterTerminalAgentHandler("unlock_edit_form", {});
        appl.EndSession();
        FreeAgent(application->State<AgentDirectory>().TerminalAgent, false, nullptr);
        application->State<AgentDirectory>().TerminalAgent = nullptr;
    }

    // `noFormHolds`: "1" when no form of the client holds the record, as its first form asks.
    QStringList lock(TZThread& context, const QString& action, const QString& record, const QString& named = {},
                     const QString& noFormHolds = "0")
    {
        return send(context, "SERVER_AG", action, {named, "CUSTOMER", record, "CUSTOMER_E.FM", noFormHolds}).mid(0, 2);
    }

    QString holderOf(const QString& record) const
    {
        return hostValue("SELECT U.UNAME FROM OV_RECLOCK L JOIN OV_USER U ON U.OV_USER = L.OV_USER WHERE L.FNAME = "
                         "'CUSTOMER_E.FM' AND L.RECID = '"
                         + record + "'");
    }

    QString anna, held, free, adminHeld;
};

TEST_F(RecordLockProcesses, ALockIsAnsweredAtOnceAndGoesBackOnlyByItsHolderOrAnAdministrator)
{
    asClientWithTerminal("clerk", kLockClerkPassword, [&](TZThread& clerk, const auto& poll) {
        // Asked in admin's name, the lock is the clerk's own.
        EXPECT_EQ(lock(clerk, "lock_data", free, "admin", "1"), (QStringList{"ok", ""}));
        EXPECT_EQ(holderOf(free), "clerk");
        EXPECT_TRUE(poll().isEmpty());
        // Asked again while a form of his holds it: held, by himself; his terminal is told.
        EXPECT_EQ(lock(clerk, "lock_data", free), (QStringList{"ok", "clerk"}));
        EXPECT_EQ(poll(), (QStringList{"CUSTOMER_E.FM", free, "clerk"}));
        // Asked when no form of his holds it (the one that took it is gone): his own lock
        // does not bar him.
        EXPECT_EQ(lock(clerk, "lock_data", free, {}, "1"), (QStringList{"ok", ""}));
        EXPECT_TRUE(poll().isEmpty());
        EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_RECLOCK WHERE RECID = '" + free + "'"), "1");
        // anna's lock is not his to give back, whatever name he gives ...
        EXPECT_EQ(lock(clerk, "unlock_data", held, "anna"), (QStringList{"ok", "anna"}));
        EXPECT_EQ(holderOf(held), "anna");
        // ... but no session of this run took it: it lapsed with her program, logged in or not.
        EXPECT_EQ(lock(clerk, "lock_data", held, {}, "1"), (QStringList{"ok", ""}));
        EXPECT_EQ(holderOf(held), "clerk");
        EXPECT_TRUE(poll().isEmpty());
        EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_RECLOCK"), "3");
    });

    // The clerk's session ended without giving his locks back: they lapsed with it.
    asClientWithTerminal("admin", kLockAdminPassword, [&](TZThread& admin, const auto& poll) {
        EXPECT_EQ(lock(admin, "lock_data", free, {}, "1"), (QStringList{"ok", ""}));
        EXPECT_EQ(holderOf(free), "admin");
        // His own lock of the killed host's run does not bar him.
        EXPECT_EQ(lock(admin, "lock_data", adminHeld, {}, "1"), (QStringList{"ok", ""}));
        EXPECT_EQ(holderOf(adminHeld), "admin");
        EXPECT_TRUE(poll().isEmpty());
        // An administrator gives anybody's lock back.
        EXPECT_EQ(lock(admin, "unlock_data", held), (QStringList{"ok", ""}));
        EXPECT_EQ(lock(admin, "unlock_data", free), (QStringList{"ok", ""}));
        EXPECT_EQ(lock(admin, "unlock_data", adminHeld), (QStringList{"ok", ""}));
        EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_RECLOCK"), "0");
    });
}

}  // namespace
}  // namespace zentra
