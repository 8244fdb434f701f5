// The application object's side of received commands: the maintenance flag, failures
// turned into no reply, the single start of the remote service, the running agents.

#include "application/appl.h"
#include "application/appl_commands.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"

#include <gtest/gtest.h>

namespace zentra {
// Core never sees inside a command; a stand-in type is enough for its pointers.
class TCommand {
public:
    // Lets a test prove that the reply was built from the very command it passed in: 41 goes in,
    // 42 comes back.
    int marker = 0;
};
}  // namespace zentra

namespace zentra::test {
namespace {

class ApplCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appl = std::make_unique<TDAppl>();
        appl->DebugLog = 1;
        appl->SetTraceMemo([this](const QString& line) { traces << line; });
        application = std::make_unique<TZServer>(QStringLiteral("DEMO"));
        context.Application = application.get();
    }
    // Handlers registered by a test capture its local variables by reference, and those are gone
    // once the body ends. The registration is dropped here, while the application object it
    // belongs to still exists.
    void TearDown() override { ForgetApplCommandServices(*appl); }

    std::unique_ptr<TDAppl> appl;
    std::unique_ptr<TZServer> application;
    TZThread context;
    QStringList traces;
};

TEST_F(ApplCommandsTest, MaintenanceFlagStopsReceivedCommands)
{
    int executed = 0;
    ApplCommandServices services;
    services.ExecuteServerCommand = [&](TCommand& command, bool, TZThread&) {
        ++executed;
        auto reply = std::make_shared<TCommand>();
        reply->marker = command.marker + 1;
        return reply;
    };
    RegisterApplCommandServices(*appl, services);

    TCommand command;
    command.marker = 41;
    appl->Maintenance = true;
    // A null reply alone would also fit a handler that threw, so the count of 0 is what shows that
    // the flag stopped the command before the handler.
    EXPECT_EQ(ExecuteServerCommand(*appl, command, true, context), nullptr);
    EXPECT_EQ(executed, 0);

    appl->Maintenance = false;
    const CommandReply reply = ExecuteServerCommand(*appl, command, true, context);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->marker, 42);
    EXPECT_EQ(executed, 1);
}

TEST_F(ApplCommandsTest, FailureIsLoggedAndGivesNoReply)
{
    ApplCommandServices services;
    // The return type has to be spelled out: the body only throws, so it would otherwise be
    // deduced as void.
    services.ExecuteServerCommand = [](TCommand&, bool, TZThread&) -> CommandReply {
        throw Exception(QStringLiteral("executor broke"));
    };
    RegisterApplCommandServices(*appl, services);
    TCommand command;
    // The exception must not leave this call. The caller sees only a null reply, and the reason is
    // kept in the application's last error text and flag.
    EXPECT_EQ(ExecuteServerCommand(*appl, command, true, context), nullptr);
    EXPECT_TRUE(appl->LastErrorText().contains("executor broke")) << appl->LastErrorText().toStdString();
    EXPECT_EQ(appl->LastErrorFlag(), 1);
}

TEST_F(ApplCommandsTest, NothingRegisteredIsTracedNotRun)
{
    // The fixture registers no services, so this call finds no executor.
    TCommand command;
    EXPECT_EQ(ExecuteServerCommand(*appl, command, true, context), nullptr);
    EXPECT_TRUE(traces.join('\n').contains("ExecuteServerCommand: the agents are not available"));
}

TEST_F(ApplCommandsTest, RemoteServiceStartsOnceWithTheMainContext)
{
    int starts = 0;
    ApplCommandServices services;
    services.StartRemoteService = [&](TZThread&) {
        // Counted before the throw, so a failed attempt counts as a start too.
        ++starts;
        throw Exception(QStringLiteral("port 8099 is taken"));
    };
    RegisterApplCommandServices(*appl, services);
    QStringList shown;
    appl->Services.ShowUserMessage = [&](const QString& key, const QString& text) { shown << key + ": " + text; };

    TZThread other;
    StartRemoteService(*appl, context);
    // The first call failed, yet it still counts as the start: this one neither runs the service
    // again, nor replaces the main context with its own, nor shows a second message.
    StartRemoteService(*appl, other);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(appl->MainContext, &context);
    EXPECT_TRUE(RemoteServiceStarted(*appl));
    EXPECT_EQ(shown, QStringList{"A_USERS_MESSAGE: port 8099 is taken"});
}

}  // namespace
}  // namespace zentra::test
