// Who may do what through the dispatcher, as tables over every role a request comes with:
// an administrator, a developer, a plain user acting for himself, another plain user, and
// the hosting instance's own call (no session of another computer). A developer touches
// code, not the administrator's actions nor another user's name.

#include "agents_fixture.h"

#include "agents/acting_user.h"
#include "agents/action_table.h"
#include "comm/command.h"
#include "remote/request_identity.h"

namespace zentra::test {
namespace {

const TSessionIdentity kAdministrator{"t1", "DEMO", "boss", "blogin", true, false};
const TSessionIdentity kDeveloper{"t2", "DEMO", "dev", "dlogin", false, true};
const TSessionIdentity kClerk{"t3", "DEMO", "maria", "mlogin", false, false};
const TSessionIdentity kAnotherClerk{"t4", "DEMO", "nikos", "nlogin", false, false};

struct Role {
    const char* name;
    const TSessionIdentity* identity;  // none: the hosting instance's own call
    bool administers;                  // passes an administrator's check
};

const Role kRoles[] = {
    {"administrator", &kAdministrator, true}, {"developer", &kDeveloper, false},   {"plain user", &kClerk, false},
    {"another user", &kAnotherClerk, false},  {"hosting instance", nullptr, true},
};

class RoleRights : public AgentsFixture {
protected:
    void TearDown() override
    {
        for (const QString& action : registered)
            RegisterServerAgentHandler(action, nullptr);
        RegisterSchedulerRun(nullptr);
        AgentsFixture::TearDown();
    }

    // The action sent to `agent` as `role`'s request would bring it: from another
    // computer with the role's identity, or the host's own call.
    CommandReply send(TAgent& agent, const Role& role, const QString& action, const QStringList& parameters = {})
    {
        RequestIdentityScope scope(role.identity, role.identity ? QStringLiteral("10.0.0.9") : QString());
        return AgentExecute(agent, QStringLiteral("whoever;10.0.0.9"), action, parameters, nullptr, nullptr);
    }
    void handle(const QString& action, ActionHandler handler)
    {
        RegisterServerAgentHandler(action, std::move(handler));
        registered << action;
    }
    static QString errorText(const CommandReply& reply)
    {
        return reply && GetCommandString(*reply, 2) == u"error" ? GetCommandString(*reply, 3) : QString();
    }

    QStringList registered;
};

// Every administrator's action of the server agent reaches its handler for an
// administrator and the host alone; the rest are told why, and the handler never runs.
TEST_F(RoleRights, AnAdministratorsActionRunsForTheAdministratorAndTheHostAlone)
{
    QStringList actions;
    for (const ActionSpec& spec : ServerAgentActions())
        if (spec.rights == ActionRights::Administrator)
            actions << spec.action;
    ASSERT_GE(actions.size(), 10);
    QStringList ran;
    for (const QString& action : actions)
        handle(action, [&ran, action](TActionCall&) {
            ran << action;
            return CommandReply();
        });
    for (const Role& role : kRoles)
        for (const QString& action : actions) {
            SCOPED_TRACE(std::string(role.name) + " sends " + action.toStdString());
            ran.clear();
            const QString refusal = errorText(send(*application->State<AgentDirectory>().ServerAgent, role, action));
            if (role.administers) {
                EXPECT_EQ(ran, QStringList{action});
                EXPECT_EQ(refusal, "");
            } else {
                EXPECT_TRUE(ran.isEmpty());
                EXPECT_EQ(refusal, QStringLiteral("The action \"%1\" needs administrator rights").arg(action));
            }
        }
}

// An action any user may send runs for every role; an action the table does not hold
// runs for none, and the refusal says so before anything else is read.
TEST_F(RoleRights, AnyUsersActionRunsForEveryRoleAndAnUnknownOneForNone)
{
    int runs = 0;
    handle(QStringLiteral("ExecuteQuery"), [&runs](TActionCall&) {
        ++runs;
        return CommandReply();
    });
    TAgent& server = *application->State<AgentDirectory>().ServerAgent;
    for (const Role& role : kRoles) {
        SCOPED_TRACE(role.name);
        runs = 0;
        EXPECT_EQ(errorText(send(server, role, QStringLiteral("ExecuteQuery"))), "");
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(errorText(send(server, role, QStringLiteral("NoSuchAction"))), "Unknown action \"NoSuchAction\"");
        if (!role.administers) {
            EXPECT_EQ(ActionRefusal(server, QStringLiteral("NoSuchAction"), role.identity),
                      "Unknown action \"NoSuchAction\"");
        }
    }
}

// The scheduler run wakes every planner of the application: an administrator's to ask for
// from another computer, whatever action the request names.
TEST_F(RoleRights, TheSchedulerRunsForTheAdministratorAndTheHostAlone)
{
    QStringList runs;
    RegisterSchedulerRun([&runs](TActionCall& call) {
        runs << (call.identity ? call.identity->userName : QStringLiteral("host"));
        return CommandReply();
    });
    TAgent& scheduler = *application->State<AgentDirectory>().SchedulerAgent;
    for (const Role& role : kRoles)
        for (const char* action : {"run", "ExecuteQuery"}) {
            SCOPED_TRACE(std::string(role.name) + " sends " + action);
            runs.clear();
            const QString refusal = errorText(send(scheduler, role, QString::fromLatin1(action)));
            if (role.administers) {
                EXPECT_EQ(runs.size(), 1);
                EXPECT_EQ(refusal, "");
            } else {
                EXPECT_TRUE(runs.isEmpty());
                EXPECT_EQ(refusal, "The scheduler run needs administrator rights");
            }
        }
}

// A request acts as its session's user whatever user its parameters name; only an
// administrator, and the host's own call, act for the user they name.
TEST_F(RoleRights, ARequestActsForTheUserItNamesOnlyForTheAdministratorAndTheHost)
{
    struct Case {
        const Role& role;
        QString named, actsFor;
    };
    const Case cases[] = {
        {kRoles[0], "maria", "maria"}, {kRoles[0], "  ", "boss"},    {kRoles[0], "", "boss"},
        {kRoles[1], "maria", "dev"},   {kRoles[1], "boss", "dev"},   {kRoles[1], "", "dev"},
        {kRoles[2], "nikos", "maria"}, {kRoles[2], "boss", "maria"}, {kRoles[2], "", "maria"},
        {kRoles[3], "maria", "nikos"}, {kRoles[3], "dev", "nikos"},  {kRoles[3], "", "nikos"},
        {kRoles[4], "maria", "maria"}, {kRoles[4], "", ""},
    };
    TAgent& server = *application->State<AgentDirectory>().ServerAgent;
    QStringList parameters(kActionParameterCount);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role.name) + " names '" + c.named.toStdString() + "'");
        const TActionCall call{server,
                               QStringLiteral("x;y"),
                               QStringLiteral("ExecuteQuery"),
                               parameters,
                               nullptr,
                               nullptr,
                               c.role.identity,
                               nullptr};
        EXPECT_EQ(ActingUser(call, c.named), c.actsFor);
    }
}

}  // namespace
}  // namespace zentra::test
