// Pushes to users: pop-ups and broadcasts are queued for each user's terminal agent and
// handed out by "get_client_messages" to that user's client only, one per poll; the
// client's terminal agent shows them with their sender; only administrators broadcast. Contacts of a user's address book, and the host of
// a user as agent messages find it.

#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "agents/server_commands.h"
#include "app/agent_services.h"
#include "comm/command.h"
#include "query_fixture.h"
#include "services/terminal_agent.h"

namespace zentra::test {
namespace {

// Runs the agents' messaging actions in process against a small user table and checks who receives
// each message and with what text. A test sends an action as a chosen user, which may queue a
// command for some user's client, then polls as a user to take the next command out. Polls change
// state: what one poll returns is gone for the next, so the order of polls within a test matters.
// Messages that a terminal agent displays go through a hook into a list that the tests compare
// whole. Other tests call the agents, the outgoing queue or the host lookup directly.
class UserMessagingTest : public QueryFixture {
protected:
    UserMessagingTest() { rows = 0; }

    void SetUp() override
    {
        QueryFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the statements below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // The rows differ in what delivery depends on: Maria and Kostas are logged in with a host,
        // Nikos has a host but is logged out, and Eleni is logged in with an empty host.
        for (const char* sql : {
                 "CREATE TABLE OV_USER (OV_USER INTEGER PRIMARY KEY, UNAME TEXT(40), NUNAME TEXT(40), HOST TEXT(40), "
                 "USTATUS TEXT(20), EMAIL TEXT(60))",
                 "INSERT INTO OV_USER VALUES (1, 'Maria', 'maria', '10.0.0.9', 'Logged In', 'm@x')",
                 "INSERT INTO OV_USER VALUES (2, 'Nikos', 'nikos', '10.0.0.8', 'Logged Out', 'n@x')",
                 "INSERT INTO OV_USER VALUES (3, 'Eleni', 'eleni', '', 'Logged In', 'e@x')",
                 "INSERT INTO OV_USER VALUES (4, 'Kostas', 'kostas', '10.0.0.4', 'Logged In', 'k@x')",
                 "CREATE TABLE OV_CONTACT (OV_CONTACT INTEGER PRIMARY KEY, DISP_NAME TEXT(40), LASTNAME TEXT(40), "
                 "Mail TEXT(40), CPOSITION TEXT(40), HOME_TEL TEXT(20), OFFICE_TEL TEXT(20), OFFICE_FAX TEXT(20), "
                 "MOBILE_TEL TEXT(20), MAPI_ENTRYID TEXT(40), OV_USER INTEGER)",
             })
            serverExecute(QString::fromLatin1(sql));
        // Replaces the display of a message by a record of its key and text, so a test can compare
        // what would have been shown.
        appl->Services.ShowUserMessage = [this](const QString& key, const QString& text) {
            shown << key + QStringLiteral(": ") + text;
        };
        RegisterAgentServiceFamilies(*appl);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp stopped early, so this can run without a
        // matching registration.
        UnregisterAgentServiceFamilies();
        QueryFixture::TearDown();
    }

    // An action of the server agent as a request of `user` from the network.
    CommandReply asUser(const QString& user, const QString& action, const QStringList& parameters,
                        bool administrator = false)
    {
        // The identity carries both forms of the name: "maria" gives "Maria", as in UNAME, and the
        // login "maria", as in NUNAME.
        const TSessionIdentity identity{QString(), "DEMO",   user.left(1).toUpper() + user.mid(1), user, administrator,
                                        false,     QString()};
        // The scope holds a pointer to the identity, so the identity is declared first and
        // outlives it; both last until AgentExecute has returned.
        RequestIdentityScope scope(&identity, "10.0.0.50");
        return AgentExecute(*application->State<AgentDirectory>().ServerAgent, user + ";10.0.0.50", action, parameters,
                            nullptr, db);
    }

    // What one poll of `user` brings: the action and its first two parameters.
    QString poll(const QString& user)
    {
        const CommandReply reply = asUser(user, "get_client_messages", {user});
        // A null reply means nothing was waiting for this user.
        if (!reply)
            return "<none>";
        // Index 3 is the agent, 4 its user, 6 the action, and the parameters start at 7, as in
        // "TERMINAL_AG.maria show_popup Kostas|first".
        return GetCommandString(*reply, 3) + u'.' + GetCommandString(*reply, 4) + u' ' + GetCommandString(*reply, 6)
               + u' ' + GetCommandString(*reply, 7) + u'|' + GetCommandString(*reply, 8);
    }

    QStringList shown;
};

TEST_F(UserMessagingTest, APopupWaitsForItsUsersPollAndNobodyElses)
{
    asUser("kostas", "show_popup_to_user", {"Maria", "first", ""});
    asUser("kostas", "show_popup_to_user", {"maria", "second", ""});  // the login name a caller carries
    // Nikos polls while both messages wait; Maria's polls below still bring them, so his took
    // nothing from her queue.
    EXPECT_EQ(poll("nikos"), "<none>");
    // Whatever name a request gives, the poll is the token's user's.
    EXPECT_EQ(asUser("nikos", "get_client_messages", {"maria"}), nullptr);
    // The sender "Kostas" comes from the caller's identity, as no parameter names him. The older
    // message comes first.
    EXPECT_EQ(poll("maria"), "TERMINAL_AG.maria show_popup Kostas|first");
    EXPECT_EQ(poll("maria"), "TERMINAL_AG.maria show_popup Kostas|second");
    EXPECT_EQ(poll("maria"), "<none>");
}

TEST_F(UserMessagingTest, APopupForAUserWithoutAComputerIsNotQueued)
{
    // Eleni's HOST is empty and Ghost has no row at all.
    asUser("kostas", "show_popup_to_user", {"Eleni", "lost", ""});
    asUser("kostas", "show_popup_to_user", {"Ghost", "lost", ""});
    EXPECT_EQ(poll("eleni"), "<none>");
    // The third parameter supplies the host that Eleni's row lacks. The next poll brings this
    // message first, so "lost" was not kept for later.
    asUser("kostas", "show_popup_to_user", {"Eleni", "given a host", "10.0.0.3"});
    EXPECT_EQ(poll("eleni"), "TERMINAL_AG.eleni show_popup Kostas|given a host");
}

// The rebuild of a user's document permissions tells its requester, the request's own user
// and not a name the request carries, when it has finished.
TEST_F(UserMessagingTest, ARebuildOfAUsersDocumentPermissionsTellsItsRequesterWhenItHasFinished)
{
    // One source row, document 5 owned by user 1, is what the rebuild has to carry over to
    // OV_DOC_PERM_USER.
    for (const char* sql : {
             "CREATE TABLE OV_DOC_PERM (OV_DOC_PERM INTEGER PRIMARY KEY, OV_DOC INTEGER, OV_POS INTEGER, ISOWNER "
             "TEXT(1), ISEDITOR TEXT(1), ISVIEWER TEXT(1), OV_USER INTEGER)",
             "CREATE TABLE OV_DOC_PERM_USER (OV_DOC INTEGER, OV_USER INTEGER, ISOWNER TEXT(1), ISEDITOR TEXT(1), "
             "ISVIEWER TEXT(1))",
             "CREATE TABLE OV_ORGAN (OV_ORGAN INTEGER PRIMARY KEY, KUSER INTEGER, OV_POS INTEGER)",
             "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER, ISEDITOR, ISVIEWER) VALUES (5, 1, '1', '0', '0')",
         })
        serverExecute(QString::fromLatin1(sql));
    asUser("kostas", "recreate_document_permissions_for_user", {"Maria", "10.0.0.50", "1"});
    EXPECT_EQ(poll("maria"), "<none>");
    // Here the first parameter is the whole notice and the second is empty, hence the bar at the
    // end.
    EXPECT_EQ(poll("kostas"),
              "TERMINAL_AG.kostas show_popup Setting Document Permissions to user : Maria has finished!|");
    TZQuery rebuilt(db);
    rebuilt.SQL = QStringList{"SELECT COUNT(*) FROM OV_DOC_PERM_USER WHERE (OV_USER = 1) AND (ISOWNER = '1')"};
    rebuilt.Activate(true);
    EXPECT_EQ(rebuilt.Field(0).asString(), "1");
}

TEST_F(UserMessagingTest, OnlyAnAdministratorBroadcastsToTheUsersLoggedIn)
{
    // A refusal is a reply with "error" at index 2, not a null one.
    const CommandReply refused = asUser("kostas", "broadcast_users", {"ignored", "the server moves: log in at x"});
    ASSERT_TRUE(refused);
    EXPECT_EQ(GetCommandString(*refused, 2), "error");
    EXPECT_EQ(poll("maria"), "<none>");
    // This poll also empties Kostas's queue; left there, the error would come before the broadcast
    // he is polled for below.
    EXPECT_TRUE(poll("kostas").contains("Only administrators send a message to every user"));  // his own error

    asUser("admin", "broadcast_users", {"ignored", "closing at 5"}, true);
    EXPECT_EQ(poll("maria"), "TERMINAL_AG.maria show_popup Admin|closing at 5");
    // Eleni is reached although her host is empty: unlike a pop-up to one user, a broadcast goes
    // by the logged in status, which also leaves out Nikos.
    EXPECT_EQ(poll("eleni"), "TERMINAL_AG.eleni show_popup Admin|closing at 5");
    EXPECT_EQ(poll("kostas"), "TERMINAL_AG.kostas show_popup Admin|closing at 5");
    EXPECT_EQ(poll("nikos"), "<none>");
}

TEST_F(UserMessagingTest, TheClientsTerminalAgentShowsWhatItsPollBrings)
{
    // The client of the query fixture: its requests go through 127.0.0.1 with Maria's token.
    SendAgentMessage("SERVER_AG", "show_popup_to_user", {"Maria", "over the wire", ""}, QString(), client.SessionKey,
                     false, false, client);
    const CommandReply reply = SendAgentMessage("SERVER_AG", "get_client_messages", {"maria"}, QString(),
                                                client.SessionKey, true, false, client);
    ASSERT_TRUE(reply);
    // Runs the polled command as a client would, which ends in the hook that fills the list of
    // shown messages.
    ExecuteReceivedCommand(*reply, false, context());
    EXPECT_EQ(shown, QStringList{"A_USERS_MESSAGE: Maria : over the wire"});
}

TEST_F(UserMessagingTest, TerminalActionsAreServed)
{
    QStringList scripts;
    // The pop-up record opens through the agents' own engine, on the asking session.
    engine.commands().add(QStringLiteral("OpenFormTop"), [&](CommandCall& call) {
        QStringList args;
        for (int i = 0; i < call.count; ++i)
            args << call.args.at(i);
        // A call on any other session adds a suffix, so the comparison below would fail on it.
        scripts << args.join(u'|') + (call.session == &context() ? QString() : QStringLiteral(" on another session"));
    });
    TAgent& terminal = *application->State<AgentDirectory>().TerminalAgent;
    AgentExecute(terminal, "server", "show_popup", {"Maria", "hello", "10.0.0.9"}, nullptr, &context());
    AgentExecute(terminal, "server", "pupupinfo_message", {"", "17"}, nullptr, &context());
    // Pasted into a script, this key would close the quoted argument and start a second call. The
    // single entry expected in scripts shows that no form was opened for it.
    AgentExecute(terminal, "server", "pupupinfo_message", {"", "1\")\ncall Terminate(\""}, nullptr, &context());
    // These actions give no reply, and since both lists are compared after the loop, they may not
    // show a message or open a form either.
    for (const char* action : {"show_chat_window", "unlock_edit_form", "refresh_jobs_windows", "refresh_user_window"})
        EXPECT_EQ(AgentExecute(terminal, "server", action, {"x", "y"}, nullptr, &context()), nullptr) << action;
    EXPECT_EQ(shown, QStringList{"A_USERS_MESSAGE: Maria : hello"});
    EXPECT_EQ(scripts, QStringList{"ptEdit|OV_POPUPINFO_E.FM|WORK.OV_POPUPINFO|1|17=OV_POPUPINFO"});
    EXPECT_TRUE(traceText().contains("show_chat_window: \"x\" is no chat"));
}

TEST_F(UserMessagingTest, AContactBelongsToTheTokensUserAndIsKeptOncePerEntry)
{
    // Creates fifteen empty strings, so the positions up to 14 can be assigned by index.
    QStringList p(15);
    p[3] = "Nikos";  // claims another user's book
    p[5] = "Anna";
    p[7] = "anna@x";
    p[14] = "ENTRY-1";
    asUser("maria", "AppendOutlookContact", p);
    p[5] = "Anna B.";
    // The entry in p[14] is unchanged, so this call updates the first contact instead of adding
    // another.
    asUser("maria", "AppendOutlookContact", p);
    TZQuery query(db);
    // There is no WHERE clause, so a second row under any user would show in the count.
    query.SQL = QStringList{"SELECT DISP_NAME, Mail, OV_USER FROM OV_CONTACT"};
    query.Activate(true);
    ASSERT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.Field(0).asString(), "Anna B.");
    // Key 1 is Maria, the caller; the Nikos named in p[3] would be 2.
    EXPECT_EQ(query.Field(2).asString(), "1");
}

TEST_F(UserMessagingTest, AForwardedMessageCarriesTheSourcesParametersAsTheyAre)
{
    TCommand source = NewCommand(0);
    AddCommandString(source, "first");
    // The length is given because the data starts with a zero byte, at which a length taken from
    // the C string would stop. The byte 0xff is not valid UTF-8, so a detour through text would
    // alter the data.
    const QByteArray bytes("\0\x01binary\xff", 9);
    AddCommandBytes(source, bytes.constData(), qint32(bytes.size()));
    AddCommandString(source, "");
    ForwardAgentMessage("TERMINAL_AG.maria", "show_popup", source, QString(), "server", false, true, *db);
    // Takes the command straight from Maria's queue, without a poll request.
    const std::optional<TCommand> queued = remote->OutgoingQueue(*application).Collect("maria");
    ASSERT_TRUE(queued);
    EXPECT_EQ(GetCommandString(*queued, 2), "agent_execute");
    EXPECT_EQ(GetCommandString(*queued, 3), "TERMINAL_AG");
    EXPECT_EQ(GetCommandString(*queued, 4), "maria");
    EXPECT_EQ(GetCommandString(*queued, 6), "show_popup");
    EXPECT_EQ(GetCommandString(*queued, 7), "first");
    EXPECT_EQ(GetCommandBytes(*queued, 8), bytes);
    EXPECT_EQ(queued->count, 9);
}

TEST_F(UserMessagingTest, UserHostRaisesWhenItCannotBeRead)
{
    EXPECT_EQ(GetUserHost("Maria", "", *db), "10.0.0.9");
    serverExecute("DROP TABLE OV_USER");
    // An unreadable table must raise: an empty result would look like a user without a computer,
    // such as Eleni.
    EXPECT_ANY_THROW(GetUserHost("Maria", "", *db));
}

}  // namespace
}  // namespace zentra::test
