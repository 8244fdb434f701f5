// Job-list notifications: only users who asked for them and whose computer is known get
// "refresh_jobs_windows", queued for their next poll, with "%s" of a position's message
// made their own name.

#include "agents/agent_lookup.h"
#include "tests/agents/query_fixture.h"

#include "app/agent_services.h"
#include "comm/command.h"
#include "workflow/agent_calls.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Drives the notifications from two sides, the server agent's "refresh_role_jobs" action and a
// direct call of RefreshUserJobs, and reads what each leaves in the outgoing queue. SetUp stores
// four users who all hold one position and differ in computer and flag, so each missing
// notification has a single cause. The queue is read by login ("maria"), while the messages carry
// the user's name ("Maria").
class JobListNotifications : public QueryFixture {
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before its members are used.
        if (HasFatalFailure())
            return;
        // The OV_ORGAN rows tie users 1 to 4 to position 1, Sales.
        for (const char* sql : {
                 "CREATE TABLE OV_USER (OV_USER INTEGER PRIMARY KEY, UNAME TEXT(40), NUNAME TEXT(40), HOST TEXT(40), "
                 "GET_NEW_ACTIV_NOT_FLAG TEXT(1))",
                 "INSERT INTO OV_USER VALUES (1, 'Maria', 'maria', '10.0.0.9', '1')",
                 "INSERT INTO OV_USER VALUES (2, 'Nikos', 'nikos', '10.0.0.8', '1')",
                 "INSERT INTO OV_USER VALUES (3, 'Eleni', 'eleni', '', '1')",
                 "INSERT INTO OV_USER VALUES (4, 'Kostas', 'kostas', '10.0.0.4', '0')",
                 "CREATE TABLE OV_POS (OV_POS INTEGER PRIMARY KEY, POS_D TEXT(40))",
                 "INSERT INTO OV_POS VALUES (1, 'Sales')",
                 "CREATE TABLE OV_ORGAN (OV_ORGAN INTEGER PRIMARY KEY, OV_POS INTEGER, KUSER INTEGER)",
                 "INSERT INTO OV_ORGAN VALUES (1, 1, 1)",
                 "INSERT INTO OV_ORGAN VALUES (2, 1, 2)",
                 "INSERT INTO OV_ORGAN VALUES (3, 1, 3)",
                 "INSERT INTO OV_ORGAN VALUES (4, 1, 4)",
             })
            serverExecute(QString::fromLatin1(sql));
        RegisterAgentServiceFamilies(*appl);
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp, before the base takes down its own part.
        UnregisterAgentServiceFamilies();
        QueryFixture::TearDown();
    }

    // The action and its parameters 0 to 4 of what waits for `login`, or "<none>".
    QString waiting(const QString& login)
    {
        const std::optional<TCommand> queued = remote->OutgoingQueue(*application).Collect(login);
        if (!queued)
            return "<none>";
        QStringList texts;
        // Text 6 is the action and 7 to 11 are the parameters. An absent one reads as empty but
        // keeps its bar, so four parameters end in "|".
        for (int i = 6; i <= 11; ++i)
            texts << GetCommandString(*queued, i);
        return texts.join(u'|');
    }
};

TEST_F(JobListNotifications, APositionsUsersWithAKnownComputerAndTheFlagAreTold)
{
    EXPECT_TRUE(AgentExecute(*application->State<AgentDirectory>().ServerAgent, "admin;127.0.0.1", "refresh_role_jobs",
                             {"Sales", "A task for you, %s", "1", "0"}, nullptr, db)
                == nullptr);
    // The user's name takes the place of the position, and the remaining parameters follow
    // unchanged.
    EXPECT_EQ(waiting("maria"), "refresh_jobs_windows|Maria|A task for you, Maria|1|0|");
    EXPECT_EQ(waiting("nikos"), "refresh_jobs_windows|Nikos|A task for you, Nikos|1|0|");
    EXPECT_EQ(waiting("eleni"), "<none>");   // no computer known
    EXPECT_EQ(waiting("kostas"), "<none>");  // did not ask to be told
}

TEST_F(JobListNotifications, OneUserIsToldOfTheStep)
{
    RefreshUserJobs(*db, "Maria", "A new task has been assigned to you!", "", "", "42");
    // The two empty arguments keep their places, so 42 stays parameter 4 behind three bars.
    EXPECT_EQ(waiting("maria"), "refresh_jobs_windows|Maria|A new task has been assigned to you!|||42");
    // Naming a user directly does not override his flag.
    RefreshUserJobs(*db, "Kostas");
    EXPECT_EQ(waiting("kostas"), "<none>");
}

}  // namespace
}  // namespace zentra::test
