// Chat, calendar notices and broadcasts between two processes on 127.0.0.1: a hosting
// instance of the program with the demo, and this test as the clients of a clerk and of
// admin, one after the other, each fetching its pushes with the idle poll. A chat line and
// a departure are always the request's own user's, whatever the request names; every
// logged-in participant is pushed the line; a confirmed participant's job lists are
// refreshed; only an administrator broadcasts; a key that is no number is refused before
// anything is written or run.

#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "application/appl_idle.h"
#include "tests/support/demo_clients_fixture.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kAdminPassword = QStringLiteral("Collaboration-Admin-Pw");
const QString kClerkPassword = QStringLiteral("collaboration-clerk-52");

// The pushes a client's terminal received, each as its action and arguments.
using Pushes = QList<QStringList>;

class CollaborationProcesses : public test::DemoClientsFixture {
protected:
    CollaborationProcesses() : DemoClientsFixture(kAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoClientsFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kClerkPassword);
        hostExecute("UPDATE OV_USER SET GET_NEW_ACTIV_NOT_FLAG = '1' WHERE UNAME IN ('clerk', 'admin')");
        admin = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'admin'");
        clerk = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'clerk'");
        // admin's chat about a delivery with the clerk, under a step of its own.
        hostExecute("INSERT INTO OV_CHAT (OV_CHAT, CSUBJECT, CBODY, COWNER, CCLOSED) VALUES (900, 'Delivery', "
                    "'Where is it?', 'admin', '0')");
        hostExecute("INSERT INTO OV_CHAT_USER (OV_CHAT, OV_USER) VALUES (900, " + admin + ")");
        hostExecute("INSERT INTO OV_CHAT_USER (OV_CHAT, OV_USER) VALUES (900, " + clerk + ")");
        // admin's private chat with himself.
        hostExecute("INSERT INTO OV_CHAT (OV_CHAT, CSUBJECT, CBODY, COWNER, CCLOSED) VALUES (902, 'Salaries', "
                    "'Private', 'admin', '0')");
        hostExecute("INSERT INTO OV_CHAT_USER (OV_CHAT, OV_USER) VALUES (902, " + admin + ")");
        hostExecute("INSERT INTO OV_PROCESS (OV_PROCESS) VALUES (960)");
        hostExecute("INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, UNAME, OV_CHAT) VALUES (961, 960, 'clerk', 900)");
        // A meeting the clerk has confirmed.
        hostExecute("INSERT INTO OV_CAL (OV_CAL, CSUBJECT, CKIND) VALUES (700, 'Review', 'MEETING')");
        hostExecute("INSERT INTO OV_CAL_USER (OV_CAL_USER, OV_CAL, OV_USER, CONFIRMED) VALUES (701, 700, " + clerk
                    + ", '1')");
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    // A client logged in as `login` whose terminal keeps every push it fetches.
    void asPolledClient(const QString& login, const QString& password,
                        const std::function<void(TZThread&, const std::function<Pushes()>&)>& work)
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
        Pushes pushed;
        const QStringList actions{"show_chat_window", "refresh_jobs_windows", "show_popup"};
        for (const QString& action : actions)
            RegisterTerminalAgentHandler(action, [&pushed, action](TActionCall& call) -> CommandReply {
                pushed << (QStringList{action} + call.parameters.mid(0, 5));
                return nullptr;
            });
        work(context, [&] {
            pushed.clear();
            // Several pushes come one per poll.
            for (int i = 0; i < 4; ++i)
                ApplicationIdleAfter(appl, 10);
            return pushed;
        });
        for (const QString& action : actions)
            RegisterTerminalAgentHandler(action, {});
        appl.EndSession();
        FreeAgent(application->State<AgentDirectory>().TerminalAgent, false, nullptr);
        application->State<AgentDirectory>().TerminalAgent = nullptr;
    }

    QString admin, clerk;
};

TEST_F(CollaborationProcesses, AChatLineIsTheSessionUsersAndReachesTheLoggedInParticipants)
{
    asPolledClient("clerk", kClerkPassword, [&](TZThread& session, const auto& poll) {
        // Sent in admin's name, the urgent line is the clerk's own.
        send(session, "SERVER_AG", "submit_chatting", {"900", admin, "", "Parcel left today", "1"});
        EXPECT_EQ(hostValue("SELECT OV_USER || '|' || ETEXT || '|' || OPEN_FLAG || '|' || (EDATE IS NOT NULL) FROM "
                            "OV_CHAT_ENTRY WHERE OV_CHAT = 900"),
                  clerk + "|Parcel left today|1|1");
        // The author, a logged-in participant, is pushed his own line with the chat's step;
        // admin is not logged in, so his goes to the application's mail procedure.
        EXPECT_EQ(poll(), (Pushes{{"show_chat_window", "900", "clerk", "961", "1", ""}}));

        // Into admin's private chat the clerk posts nothing, and nobody is pushed a line.
        const QStringList outsider = send(session, "SERVER_AG", "submit_chatting", {"902", "", "", "Hello?", "1"});
        EXPECT_EQ(outsider.value(0), "error");
        EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_CHAT_ENTRY WHERE OV_CHAT = 902"), "0");
        for (const QStringList& push : poll())  // the refusal, told to its sender
            EXPECT_EQ(push.value(0), "show_popup");

        // A chat key that is no number is refused and nothing is written.
        const QStringList refused = send(session, "SERVER_AG", "submit_chatting", {"900 OR 1=1", "", "", "x", ""});
        EXPECT_EQ(refused.value(0), "error");
        EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_CHAT_ENTRY"), "1");
        for (const QStringList& push : poll())  // the refusal, told to its sender
            EXPECT_EQ(push.value(0), "show_popup");

        // Leaving in admin's name: only the clerk leaves, and his job lists are refreshed.
        send(session, "SERVER_AG", "decline_chatting", {"900", "admin"});
        EXPECT_EQ(hostValue("SELECT group_concat(OV_USER || ':' || IFNULL(CDECLINED, ''), ' ') FROM (SELECT * FROM "
                            "OV_CHAT_USER WHERE OV_CHAT = 900 ORDER BY OV_USER)"),
                  admin + ": " + clerk + ":1");
        const Pushes afterDecline = poll();
        ASSERT_EQ(afterDecline.size(), 1);
        EXPECT_EQ(afterDecline.front().mid(0, 2), (QStringList{"refresh_jobs_windows", "clerk"}));
    });

    // The owner leaving closes the chat for everybody.
    asPolledClient("admin", kAdminPassword, [&](TZThread& session, const auto&) {
        send(session, "SERVER_AG", "decline_chatting", {"900", "clerk"});
        EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_CHAT_USER WHERE OV_CHAT = 900 AND CDECLINED = '1'"), "2");
    });
}

TEST_F(CollaborationProcesses, AConfirmationAndTheRefreshOfAllWindowsReachTheUsersJobLists)
{
    asPolledClient("clerk", kClerkPassword, [&](TZThread& session, const auto& poll) {
        send(session, "SERVER_AG", "calendar_confirm_entry", {"701", "admin", ""});
        Pushes pushed = poll();
        ASSERT_EQ(pushed.size(), 1);
        EXPECT_EQ(pushed.front().mid(0, 2), (QStringList{"refresh_jobs_windows", "clerk"}));

        send(session, "SERVER_AG", "refresh_all_users_windows", {});
        pushed = poll();
        ASSERT_EQ(pushed.size(), 1);
        EXPECT_EQ(pushed.front().mid(0, 2), (QStringList{"refresh_jobs_windows", "clerk"}));

        send(session, "SERVER_AG", "chat_del_user", {"clerk"});
        EXPECT_EQ(poll().size(), 1);

        // A key pasted into the confirmation mail's script line must be a number.
        EXPECT_EQ(send(session, "SERVER_AG", "calendar_entry", {"700); call Terminate(", "", "", "ptAppend", "MEETING"})
                      .value(0),
                  "error");
        // Admin's meeting is not the clerk's to send its invitations again; his edit tells nobody.
        EXPECT_EQ(send(session, "SERVER_AG", "calendar_entry", {"700", "", "", "ptAppend", "MEETING"}).value(0),
                  "error");
        EXPECT_NE(send(session, "SERVER_AG", "calendar_entry", {"700", "", "", "ptEdit", "MEETING"}).value(0), "error");
    });
    asPolledClient("admin", kAdminPassword, [&](TZThread& session, const auto&) {
        EXPECT_NE(send(session, "SERVER_AG", "calendar_entry", {"700", "", "", "ptAppend", "MEETING"}).value(0),
                  "error");
    });
}

TEST_F(CollaborationProcesses, OnlyAnAdministratorBroadcasts)
{
    asPolledClient("clerk", kClerkPassword, [&](TZThread& session, const auto& poll) {
        EXPECT_EQ(send(session, "SERVER_AG", "broadcast_users", {"clerk", "Lunch is on me"}).value(0), "error");
        for (const QStringList& push : poll())  // at most the refusal, never the message
            EXPECT_FALSE(push.contains("Lunch is on me")) << push.join('|').toStdString();
    });
    asPolledClient("admin", kAdminPassword, [&](TZThread& session, const auto& poll) {
        send(session, "SERVER_AG", "broadcast_users", {"admin", "The server restarts at six"});
        // The administrator's queue may also hold notices of the demo's own jobs.
        Pushes popups;
        for (const QStringList& push : poll())
            if (push.value(0) == "show_popup")
                popups.push_back(push);
        EXPECT_EQ(popups, (Pushes{{"show_popup", "admin", "The server restarts at six", "", "", ""}}));
    });
}

}  // namespace
}  // namespace zentra
