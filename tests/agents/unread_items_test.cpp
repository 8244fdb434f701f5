// The unread counters: the server counts a user's unviewed activities and information
// steps and unacknowledged pop-ups (for the user of the request's token), and the client
// hands the counts to its main window with the notices that show them.

#include "agents/agent_lookup.h"
#include "app/agent_services.h"
#include "comm/command.h"
#include "core/context/posting.h"
#include "messaging/unread_items.h"
#include "query_fixture.h"
#include "tests/support/idle_main_form.h"

namespace zentra::test {
namespace {

class CountingWindow : public IdleMainForm {
public:
    void SetUnreadCounters(int a, int i, int s, int w) override { counters = {a, i, s, w}; }
    std::vector<int> counters;
};

class UnreadItemsTest : public QueryFixture {
protected:
    UnreadItemsTest() { rows = 0; }

    void SetUp() override
    {
        QueryFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* sql : {
                 "CREATE TABLE OV_USER (OV_USER INTEGER PRIMARY KEY, UNAME TEXT(40))",
                 "CREATE TABLE OV_POS (OV_POS INTEGER PRIMARY KEY, POS_D TEXT(40))",
                 "CREATE TABLE OV_ORGAN (OV_ORGAN INTEGER PRIMARY KEY, KUSER INTEGER, OV_POS INTEGER)",
                 "CREATE TABLE OV_PROCESS (OV_PROCESS INTEGER PRIMARY KEY)",
                 "CREATE TABLE OV_STEP (OV_STEP INTEGER PRIMARY KEY, OV_PROCESS INTEGER, UNAME TEXT(40), "
                 "RNAME TEXT(40), FINISHED INTEGER, ISTEP INTEGER, FIRST_VIEWED_AT_DATE DATETIME)",
                 "CREATE TABLE OV_POPUPINFO (OV_POPUPINFO INTEGER PRIMARY KEY, OV_USER INTEGER, OV_POS INTEGER, "
                 "ACK_FLAG TEXT(1))",
                 "INSERT INTO OV_USER VALUES (1, 'Maria')",
                 "INSERT INTO OV_USER VALUES (2, 'Nikos')",
                 "INSERT INTO OV_POS VALUES (10, 'Sales')",
                 "INSERT INTO OV_POS VALUES (11, 'Empty')",
                 "INSERT INTO OV_ORGAN VALUES (1, 1, 10)",
                 "INSERT INTO OV_PROCESS VALUES (1)",
                 // Maria's: two named to her in her position, two unnamed in her position,
                 // one named to her in a position without holders, one information step.
                 "INSERT INTO OV_STEP VALUES (1, 1, 'Maria', 'Sales', 0, 0, NULL)",
                 "INSERT INTO OV_STEP VALUES (2, 1, 'Maria', 'Sales', 0, 0, NULL)",
                 "INSERT INTO OV_STEP VALUES (3, 1, '', 'Sales', 0, 0, NULL)",
                 "INSERT INTO OV_STEP VALUES (4, 1, NULL, 'Sales', 0, 0, NULL)",
                 "INSERT INTO OV_STEP VALUES (5, 1, 'Maria', 'Empty', 0, 0, NULL)",
                 "INSERT INTO OV_STEP VALUES (6, 1, 'Maria', 'Sales', 0, 1, NULL)",
                 // Not counted: finished, viewed, somebody else's.
                 "INSERT INTO OV_STEP VALUES (7, 1, 'Maria', 'Sales', 1, 0, NULL)",
                 "INSERT INTO OV_STEP VALUES (8, 1, 'Maria', 'Sales', 0, 0, '2026-01-01')",
                 "INSERT INTO OV_STEP VALUES (9, 1, 'Nikos', 'Empty', 0, 0, NULL)",
                 // Pop-ups: to Maria, to her position, acknowledged, to Nikos.
                 "INSERT INTO OV_POPUPINFO VALUES (1, 1, 0, '0')",
                 "INSERT INTO OV_POPUPINFO VALUES (2, 0, 10, '0')",
                 "INSERT INTO OV_POPUPINFO VALUES (3, 1, 0, '1')",
                 "INSERT INTO OV_POPUPINFO VALUES (4, 2, 0, '0')",
             })
            serverExecute(QString::fromLatin1(sql));
        RegisterAgentServiceFamilies(*appl);
    }

    void TearDown() override
    {
        UnregisterAgentServiceFamilies();
        QueryFixture::TearDown();
    }

    QStringList counts(const QString& tokenUser, const QString& named)
    {
        const TSessionIdentity identity{QString(), "DEMO", tokenUser, tokenUser.toLower(), false, false, QString()};
        RequestIdentityScope scope(&identity, "10.0.0.50");
        const CommandReply reply = AgentExecute(*application->State<AgentDirectory>().ServerAgent, "x;10.0.0.50",
                                                "check_for_unread_items", {named}, nullptr, db);
        QStringList values;
        for (int i = 2; i <= 5; ++i)
            values << (reply ? GetCommandString(*reply, i) : QString());
        return values;
    }
};

TEST_F(UnreadItemsTest, TheTokensUserGetsItsOwnCounts)
{
    EXPECT_EQ(counts("Maria", "Maria"), (QStringList{"5", "1", "0", "2"}));
    EXPECT_EQ(counts("Nikos", "Maria"), (QStringList{"1", "0", "0", "1"}));  // the name asked for is not read
    EXPECT_EQ(counts("Eleni", "Eleni"), (QStringList{"0", "0", "0", "0"}));
}

TEST_F(UnreadItemsTest, ACountThatCannotBeReadIsZero)
{
    serverExecute("DROP TABLE OV_POPUPINFO");
    EXPECT_EQ(counts("Maria", "Maria"), (QStringList{"5", "1", "0", "0"}));
}

TEST_F(UnreadItemsTest, TheClientShowsTheCountsAndSoundsWhenAnythingWaits)
{
    auto window = std::make_unique<CountingWindow>();
    CountingWindow* shown = window.get();
    appl->MainForm = std::move(window);
    std::vector<qintptr> notices;
    MainThreadPosts& posts = appl->State<MainThreadPosts>();
    posts.SetReceiver([&](qintptr wParam, qintptr) { notices.push_back(wParam); });
    client.UserName = "Maria";
    appl->Services.CheckForUnreadItems(client);
    posts.DeliverPosted();
    EXPECT_EQ(shown->counters, (std::vector<int>{5, 1, 0, 2}));
    EXPECT_EQ(notices, (std::vector<qintptr>{203, 200, 201, 202, 204}));

    serverExecute("DELETE FROM OV_STEP");
    serverExecute("DELETE FROM OV_POPUPINFO");
    notices.clear();
    appl->Services.CheckForUnreadItems(client);
    posts.DeliverPosted();
    posts.SetReceiver(nullptr);
    EXPECT_EQ(shown->counters, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(notices, (std::vector<qintptr>{200, 201, 202, 204}));  // no sound
    appl->MainForm.reset();
}

}  // namespace
}  // namespace zentra::test
