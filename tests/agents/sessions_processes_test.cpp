// Sessions of one user against the demo hosted by the real program on 127.0.0.1: the
// logout of one of his clients ends that client's session only, and his other client goes
// on; a client whose session the host really ended tells its user, logs him in again when
// he says so, and sends the request once more, so nothing he was doing is lost.

#include "core/context/local_ip.h"
#include "remote/appl_remote.h"
#include "services/login_services.h"
#include "tests/support/demo_clients_fixture.h"
#include "workflow/activity/activity_agent.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kSessionsAdminPassword = QStringLiteral("Sessions-Admin-Pw");
const QString kSessionsClerkPassword = QStringLiteral("sessions-clerk-pw");

// The user at the client's screen: says yes to logging in again, with his password.
class ReturningUser : public test::MessageKeeper {
public:
    QStringList asked;
    bool Ask(const QString&, const QString& bodyCode, const QStringList&, const QString&, const QString&) override
    {
        asked << bodyCode;
        return true;
    }
    bool Login(TZThread& context) override
    {
        context.Password = kSessionsClerkPassword;
        return true;
    }
};

class SessionsOfOneUser : public test::DemoClientsFixture {
protected:
    SessionsOfOneUser() : DemoClientsFixture(kSessionsAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoClientsFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kSessionsClerkPassword);
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    QString clerkStatus() const { return hostValue("SELECT USTATUS FROM OV_USER WHERE UNAME = 'clerk'"); }

    // A read the clerk's forms make: the demo's customers.
    static QString customers(TZThread& clerk)
    {
        return ClientRows(clerk, "SELECT COUNT(*) AS N FROM CUSTOMER").value(0).value("N");
    }
};

TEST_F(SessionsOfOneUser, OneClientsLogoutEndsItsSessionOnlyAndAnEndedOneIsRenewedByANewLogin)
{
    const QString expected = hostValue("SELECT COUNT(*) FROM CUSTOMER");
    const auto user = std::make_shared<ReturningUser>();
    asClient(
        "clerk", kSessionsClerkPassword,
        [&](TZThread& clerk) {
            TApplRemote* remote = TApplRemote::Current();
            ASSERT_NE(remote, nullptr);
            const QString first = remote->ClientToken("DEMO");
            ASSERT_FALSE(first.isEmpty());

            // His second client logs in and out again.
            const auto second = SendLoginRequest(clerk, {clerk.SessionKey, "UserLoggedIn", "synch", "clerk",
                                                         kSessionsClerkPassword, LocalIPText(), "1", "1"});
            ASSERT_EQ(second.value("login1_flag"), "1");
            ASSERT_NE(remote->ClientToken("DEMO"), first);
            send(clerk, "SERVER_AG", "UserLoggedOut", {"clerk", LocalIPText()});
            EXPECT_EQ(clerkStatus(), "Logged In");

            // The first client goes on as it was, asking nobody.
            remote->SetClientToken("DEMO", first);
            EXPECT_EQ(customers(clerk), expected);
            EXPECT_TRUE(user->asked.isEmpty()) << user->asked.join('|').toStdString();

            // Now his first session ends on the host too: the client still holds its token.
            send(clerk, "SERVER_AG", "UserLoggedOut", {"clerk", LocalIPText()});
            EXPECT_EQ(clerkStatus(), "Logged Out");
            remote->SetClientToken("DEMO", first);
            // He is told, logs in again, and his read is answered.
            EXPECT_EQ(customers(clerk), expected);
            ASSERT_EQ(user->asked.size(), 1);
            EXPECT_TRUE(user->asked.first().contains("session on the server has ended"))
                << user->asked.first().toStdString();
            EXPECT_NE(remote->ClientToken("DEMO"), first);
            EXPECT_EQ(clerkStatus(), "Logged In");
        },
        user);
}

}  // namespace
}  // namespace zentra
