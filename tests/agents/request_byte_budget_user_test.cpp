// The byte budget of requests at its edge and by its key: a user's requests fit exactly up
// to his budget and one byte more is refused; the budget is the user's whatever address
// or session he sends from, and another user at the same address keeps his own. A request
// the budget refuses is told so, and runs nothing.

#include "remote/appl_remote_byte_budget.h"
#include "tests/agents/workflow_world.h"

#include "agents/agent_messages.h"
#include "application/appl_commands.h"
#include "comm/command.h"
#include "remote/appl_remote.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

constexpr qint64 kBudget = 1000;

TEST(RequestByteBudgetEdge, AUsersRequestsFitUpToExactlyHisBudget)
{
    TRequestByteBudget budget(kBudget);
    const QString clerk = QStringLiteral("DEMO\nclerk");
    const TRequestByteBudget::Charge first(budget, clerk, 600);
    ASSERT_TRUE(first.Admitted());
    {
        const TRequestByteBudget::Charge past(budget, clerk, kBudget - 600 + 1);
        EXPECT_FALSE(past.Admitted()) << "one byte past the budget";
        EXPECT_EQ(budget.HeldBy(clerk), 600) << "a refused request counts nothing";
    }
    EXPECT_EQ(budget.HeldBy(clerk), 600) << "nor gives anything back when it ends";
    {
        const TRequestByteBudget::Charge exact(budget, clerk, kBudget - 600);
        EXPECT_TRUE(exact.Admitted()) << "exactly the budget";
        EXPECT_EQ(budget.HeldBy(clerk), kBudget);
        const TRequestByteBudget::Charge more(budget, clerk, 1);
        EXPECT_FALSE(more.Admitted());
    }
    EXPECT_EQ(budget.HeldBy(clerk), 600);
    // One request larger than the whole budget runs alone: its size has its own limit.
    const TRequestByteBudget::Charge alone(budget, QStringLiteral("DEMO\nanna"), kBudget + 1);
    EXPECT_TRUE(alone.Admitted());
}

const QString kRefusal =
    QStringLiteral("Your requests in service hold as many bytes as a user may; try again when they "
                   "end");

class RequestByteBudgetKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
        remote = std::make_unique<TApplRemote>(*world->appl, ExecuteReceivedCommand, RemotePortsOf(*world->appl));
        remote->ListenAddress = QStringLiteral("127.0.0.1");
        remote->FetchTimeoutSeconds = 60;
        remote->AcquireContext = [this](TZServer& app) {
            return world->pool->AcquireSessionContext(app.Name, QStringLiteral("exe"));
        };
        remote->ReleaseContext = [this](TZThread* context) { world->pool->ReleaseSessionContext(context); };
        remote->Install();
        world->application->ServerPort = QStringLiteral("0");
        StartRemoteService(*world->appl, *world->application->ServerContext);
        const int port = remote->Host().Server().Port();
        ASSERT_GT(port, 0);
        clientApplication = std::make_unique<TZServer>(QStringLiteral("DEMO"));
        clientApplication->ServerAddress = QStringLiteral("127.0.0.1");
        clientApplication->ServerPort = QString::number(port);
        client.Application = clientApplication.get();
    }
    void TearDown() override
    {
        remote.reset();
        world.reset();
    }

    // An action the server agent does not know, sent with a new session of `user`: the
    // reply's texts after the message number ("error" and why).
    QStringList requestAs(const QString& user)
    {
        client.UserName = user;
        client.LoginName = user;
        client.SessionKey = user + QStringLiteral(";10.0.0.9");
        remote->SetClientToken(QStringLiteral("DEMO"), remote->Tokens().Issue({QString(), QStringLiteral("DEMO"), user,
                                                                               user, false, false, QString()}));
        const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("NoSuchAction"), {},
                                                    QString(), client.SessionKey, true, false, client);
        QStringList texts;
        for (int i = 2; reply && i <= reply->count; ++i)
            texts << GetCommandString(*reply, i);
        return texts;
    }

    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
    std::unique_ptr<TApplRemote> remote;
    std::unique_ptr<TZServer> clientApplication;
    TZThread client;
};

TEST_F(RequestByteBudgetKey, TheBudgetIsTheUsersNotHisAddressNorHisSession)
{
    const QStringList served{"error", "Unknown action \"NoSuchAction\""};
    const QStringList refused{"error", kRefusal};
    ASSERT_EQ(requestAs("clerk"), served);
    {
        // The clerk's requests in service (over other connections) hold his whole budget.
        const TRequestByteBudget::Charge held(remote->RequestBytes(), QStringLiteral("DEMO\nclerk"),
                                              TRequestByteBudget::kDefaultBytesPerUser);
        ASSERT_TRUE(held.Admitted());
        EXPECT_EQ(requestAs("clerk"), refused) << "a new session of his";
        EXPECT_EQ(requestAs("CLERK"), refused) << "his name in other letters";
        EXPECT_EQ(requestAs("anna"), served) << "another user at the same address";
    }
    {
        // Bytes held under his address are nobody's budget but an anonymous login's.
        const TRequestByteBudget::Charge held(remote->RequestBytes(), QStringLiteral("127.0.0.1"),
                                              TRequestByteBudget::kDefaultBytesPerUser);
        ASSERT_TRUE(held.Admitted());
        EXPECT_EQ(requestAs("clerk"), served);
    }
    EXPECT_EQ(requestAs("clerk"), served) << "his budget is his again once his requests end";
    EXPECT_EQ(remote->RequestBytes().HeldBy(QStringLiteral("DEMO\nclerk")), 0);
}

// A login has no user yet: its bytes count under the address it comes from, so logins
// that hold one address's budget keep out none from another.
TEST_F(RequestByteBudgetKey, ALoginsBytesCountUnderTheAddressItComesFrom)
{
    const auto login = [&] {
        client.SessionKey = QStringLiteral("nobody;10.0.0.9");
        remote->SetClientToken(QStringLiteral("DEMO"), QString());
        const CommandReply reply =
            SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("UserLoggedIn"), {"nobody", "no password"},
                             QString(), client.SessionKey, true, false, client);
        QStringList texts;
        for (int i = 2; reply && i <= reply->count; ++i)
            texts << GetCommandString(*reply, i);
        return texts.join('|');
    };
    ASSERT_FALSE(login().contains(kRefusal));
    {
        const TRequestByteBudget::Charge held(remote->RequestBytes(), QStringLiteral("127.0.0.1"),
                                              TRequestByteBudget::kDefaultBytesPerUser);
        EXPECT_TRUE(login().contains(kRefusal)) << "its own address's budget is held";
    }
    for (const QString& other : {QStringLiteral("127.0.0.2"), QString()}) {
        const TRequestByteBudget::Charge held(remote->RequestBytes(), other, TRequestByteBudget::kDefaultBytesPerUser);
        EXPECT_FALSE(login().contains(kRefusal)) << "bytes held under '" << other.toStdString() << "'";
    }
}

}  // namespace
}  // namespace zentra::test
