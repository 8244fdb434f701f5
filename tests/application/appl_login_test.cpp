// The session start-up and the server login of a client: who logs in with what, the
// retries, the reply read into the session, the update offer, a hosted application whose
// database does not open, and the ERP choice that follows a login.

#include "core/config/erp_switches.h"
#include "core/config/parameters_row_source.h"
#include "core/context/local_ip.h"
#include "core/users/appl_users.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "platform/ui/dialogs.h"
#include "tests/application/appl_fakes.h"

namespace zentra::test {
namespace {

using Reply = QHash<QString, QString>;

// OV_PARAM rows for the parameter loader; every other statement answers nothing.
class ParamRows : public RowSource {
public:
    explicit ParamRows(QList<QStringList> rows) : m_rows(std::move(rows)) {}
    void Run(const QStringList& lines, const std::function<void(const TextRow&)>& onRow) override
    {
        // The statement's lines are joined with blanks before the comparison, so a query split
        // over several lines still matches. A statement that differs in any character leaves
        // without a call to onRow, which the caller sees as an empty result.
        if (lines.join(' ') != "SELECT OV_PARAM.* FROM OV_PARAM")
            return;
        // Values are paired with the three column names by position, so a row must give PCODE,
        // PVAL and PVAL2 in that order; {"OV_GUSELOCALERP", "TRUE", ""} has the PVAL "TRUE" and an
        // empty PVAL2.
        for (const QStringList& row : m_rows)
            onRow(TextRow({"PCODE", "PVAL", "PVAL2"}, row));
    }

private:
    QList<QStringList> m_rows;
};

// Gives each test a client application whose server calls and messages go to recorders. A test
// queues replies, runs StartUpSession or LoginUser, then reads what reached sent, shown, boxes and
// offers. The handlers capture this, so they may run only while the fixture lives.
class LoginTest : public ApplStartFixture {
protected:
    // Google Test runs this before each test, and two tests call it again inside their case loops.
    // It leaves the recorder lists as they are, so such a loop has to clear the lists it checks.
    void SetUp() override
    {
        ApplStartFixture::SetUp();
        // A client of a server elsewhere, logging in without the dialog.
        install("DEMO", {{"DovaRuzirServer", "192.0.2.7"}, {"ACTIVE_DIRECTORY", "YES"}, {"NUSERNAME", "maria"}});
        appl->LoadApplications("DEMO");
        // The server object keeps the ownership of its context and MainContext only points to it.
        // context() and application() follow this pointer, so it must be set before the statements
        // below use them.
        appl->MainContext = appl->Server(0)->ServerContext.get();
        // As the configuration leaves them (LoginUser alone does not read it).
        application().ResourceFolder = resources;
        context().Language = "GREEK";
        appl->ClientRole = true;
        appl->ResourceSavePermission = true;
        ApplServices& s = appl->Services;
        s.SendLogin = [this](TZThread&, const QStringList& arguments) {
            sent << arguments;
            // One reply is used up per request. An empty list answers with an empty hash, which
            // carries no login1_flag and so plays a server that does not answer; the cases below
            // expect it to count as result 0.
            return replies.isEmpty() ? Reply{} : replies.takeFirst();
        };
        s.ShowUserMessage = [this](const QString& key, const QString& text) { shown << key + ": " + text; };
        s.ShowUpdateForm = [this](const QString& version, bool forced, const QString& clientUrl, const QString& path,
                                  const QString& serverUrl) {
            offers << QStringList{version, forced ? "forced" : "free", clientUrl, path, serverUrl}.join('|');
        };
        // Returning IDOK answers the box at once, so a start that fails does not wait for a person
        // to press a button.
        ui::SetMessageHandler([this](const TMessageRequest& request) {
            boxes << request.Caption + ": " + request.Text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture but is held outside it. It has to go before the
        // fixture is destroyed, or a later message box would call into a dead object.
        ui::SetMessageHandler(nullptr);
        ApplStartFixture::TearDown();
    }
    TZThread& context() { return *appl->MainContext; }
    TZServer& application() { return *appl->MainContext->Application; }

    // The extra pairs are inserted last, and QHash replaces the value of a key it already has:
    // accepted({{"isadmin", "0"}}) turns the default "1" into "0", while a new key such as
    // version1 is simply added.
    static Reply accepted(Reply more = {})
    {
        Reply reply{{"login1_flag", "1"}, {"error_message", "successful login"}, {"username", "Maria Papa"},
                    {"userid", "17"},     {"sqlflavor", "MSSQLSERVER"},          {"umenu", "MARIA.MNU"},
                    {"isadmin", "1"}};
        reply.insert(more);
        return reply;
    }
    static Reply refused() { return {{"login1_flag", "0"}, {"error_message", "Invalid user name or password"}}; }

    // One entry per request, so the size is the number of requests. Within an entry, index 3 is
    // the user name and index 4 the password.
    QList<QStringList> sent;
    QList<Reply> replies;
    // shown takes what comes through Services.ShowUserMessage, boxes what comes through the ui
    // message handler. A refused start uses both, and they are checked apart.
    QStringList shown, boxes, offers;
};

TEST_F(LoginTest, DialogFreeLoginSendsTheRegistryUserWithoutPassword)
{
    replies = {accepted()};
    appl->StartUpSession(context());
    ASSERT_EQ(sent.size(), 1);
    // The address differs between computers, so it is asked at run time. The session key is the
    // login name, a semicolon and this address; the address is also sent as an argument of its
    // own.
    const QString self = LocalIPText();
    EXPECT_EQ(sent[0], (QStringList{"maria;" + self, "UserLoggedIn", "synch", "maria", "", self, "0", "9"}));
    EXPECT_EQ(context().SessionKey, "maria;" + self);
    EXPECT_EQ(appl->Login.Result, 1);
    EXPECT_TRUE(appl->Login.SelectionDone);
    EXPECT_FALSE(appl->Terminated());
    EXPECT_TRUE(boxes.isEmpty());
    // The folder for the server's files.
    EXPECT_TRUE(QFileInfo(resources + "/192.0.2.7").isDir());
}

TEST_F(LoginTest, DialogFreeLoginWithoutANameTakesTheProcessUser)
{
    // The setting changes after SetUp has loaded the application, so it takes effect only if the
    // name is read during StartUpSession.
    install("DEMO", {{"NUSERNAME", ""}});
    replies = {accepted()};
    appl->StartUpSession(context());
    ASSERT_EQ(sent.size(), 1);
    // With an empty process name the next comparison would also hold for an argument left empty,
    // so the test stops before it.
    ASSERT_FALSE(GetWindowsUserName().isEmpty());
    EXPECT_EQ(sent[0][3], GetWindowsUserName());
    EXPECT_EQ(sent[0][4], "");
}

// One start-up with its queued replies and what must come of it. requests is checked against both
// the recorded calls and Login.RequestCount, and ends tells whether the start-up gives up and
// terminates the application.
struct RetryCase {
    const char* name;
    QList<Reply> replies;
    int requests;
    int result;
    bool ends;
};

TEST_F(LoginTest, UpToFourRequestsWhileRefused)
{
    // Only a result of 0 leads to another request, up to four. The fifth reply of "refused four
    // times" is an acceptance that must stay unused: a fifth request would turn the result into 1.
    // A flag of "2" stops after one request and is kept as the result.
    const QList<RetryCase> cases = {
        {"accepted at once", {LoginTest::accepted()}, 1, 1, false},
        {"refused, then accepted", {LoginTest::refused(), LoginTest::accepted()}, 2, 1, false},
        {"refused four times", {refused(), refused(), refused(), refused(), accepted()}, 4, 0, true},
        {"no server answers", {}, 4, 0, true},
        {"a flag that is neither 0 nor 1 is no refusal", {Reply{{"login1_flag", "2"}}}, 1, 2, false},
    };
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        shown.clear();
        boxes.clear();
        SetUp();  // a new application object for each case
        // Overwrites what the previous case left in the queue, such as the unused acceptance after
        // four refusals.
        replies = c.replies;
        appl->StartUpSession(context());
        EXPECT_EQ(sent.size(), c.requests);
        EXPECT_EQ(appl->Login.RequestCount, c.requests);
        EXPECT_EQ(appl->Login.Result, c.result);
        EXPECT_EQ(appl->Terminated(), c.ends);
        if (c.ends) {
            // The server's message, then the start's own.
            EXPECT_EQ(shown, QStringList{"A_USERS_MESSAGE: " + c.replies.value(0).value("error_message")});
            EXPECT_EQ(boxes, QStringList{"Error: Wrong User Name or Password !"});
        } else {
            EXPECT_TRUE(boxes.isEmpty());
        }
    }
}

// A request that gets no answer is asked again, and the trace says why it was (the only
// sign of a retried login); the password it carried is never traced.
TEST_F(LoginTest, ARequestWithoutAnAnswerIsTracedWithItsReasonAndAskedAgain)
{
    QStringList traced;
    appl->DebugLog = 1;
    appl->SetTraceMemo([&traced](const QString& line) { traced << line; });
    int calls = 0;
    appl->Services.SendLogin = [&](TZThread&, const QStringList&) {
        // The first call throws and the second accepts, so the failed try must count as a request
        // for RequestCount to reach 2. This handler replaces the fixture's, which leaves sent
        // empty in this test.
        if (calls++ == 0)
            throw Exception("Remote service refused the request: HTTP 503: The server is busy; try again shortly");
        return accepted();
    };
    context().Password = "Pw-Never-Traced";
    appl->LoginUser(true, context());
    EXPECT_EQ(appl->Login.RequestCount, 2);
    EXPECT_EQ(appl->Login.Result, 1);
    const QString all = traced.join('\n');
    // The reason is compared only up to the status, not to the end of the error text. The joined
    // trace is printed if the check fails.
    EXPECT_TRUE(all.contains("request 1 of 4 got no answer: Remote service refused the request: HTTP 503"))
        << all.toStdString();
    EXPECT_FALSE(all.contains("Pw-Never-Traced"));
    // The memo writes into the local list by reference. It is taken out before the list goes out
    // of scope, so that nothing traced during TearDown can reach it.
    appl->SetTraceMemo(nullptr);
}

// The user at the login dialog: each time it comes back, the next typed password, or a
// cancel when there is none left.
class TypingUser : public UserInteraction {
public:
    explicit TypingUser(QStringList passwords) : m_passwords(std::move(passwords)) {}
    // The call is counted before the passwords are looked at, so a cancelled dialog counts too.
    // Only the password is written; LoginName keeps the value the test gave it.
    bool Login(TZThread& context) override
    {
        ++dialogs;
        if (m_passwords.isEmpty())
            return false;
        context.Password = m_passwords.takeFirst();
        return true;
    }
    int dialogs = 0;

private:
    QStringList m_passwords;
};

TEST_F(LoginTest, ARefusedPasswordIsTypedAgainUpToFourTries)
{
    struct Case {
        const char* name;
        QStringList typedAgain;
        QList<Reply> replies;
        int requests;
        int dialogs;
        int result;
        bool ends;
    };
    // In the second case the requests carry "wrong", "w2", "w3" and "w4": three dialogs for four
    // requests, and "w5" must stay untyped. In the third the dialog opens once and is cancelled,
    // so the queued acceptance is not fetched.
    const Case cases[] = {
        {"the second password is right", {"right"}, {refused(), accepted()}, 2, 1, 1, false},
        {"four wrong passwords", {"w2", "w3", "w4", "w5"}, {refused(), refused(), refused(), refused()}, 4, 3, 0, true},
        {"cancelled after a refusal", {}, {refused(), accepted()}, 1, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        shown.clear();
        SetUp();
        // The pointer is shared because the test still reads the dialog count after the
        // application has used the object.
        auto user = std::make_shared<TypingUser>(c.typedAgain);
        appl->User = user;
        context().LoginName = "maria";
        context().Password = "wrong";
        replies = c.replies;
        appl->LoginUser(true, context());
        ASSERT_EQ(sent.size(), c.requests);
        // The typed list begins with the second request, hence the minus 2: after two requests the
        // last password is typedAgain[0], "right"; after four it is typedAgain[2], "w4".
        EXPECT_EQ(sent.last()[4], c.requests == 1 ? "wrong" : c.typedAgain.value(c.requests - 2));
        EXPECT_EQ(appl->Login.Result, c.result);
        EXPECT_EQ(appl->Terminated(), c.ends);
        // Each refusal is said once, before the dialog comes back or the program ends.
        EXPECT_EQ(shown.size(), c.requests - c.result);
        EXPECT_EQ(user->dialogs, c.dialogs);
    }
}

TEST_F(LoginTest, TheReplyBecomesTheSessionsUserRightsAndSettings)
{
    context().State<UserRights>().Developer = true;  // cleared unless the reply grants it
    replies = {accepted({{"gen_cal", "1"},
                         {"isdephead", "1"},
                         {"B2B_INTERFACE", "1"},
                         {"ServerProjectName", "DEMO_SRV"},
                         {"IsDemoApplication", "1"}})};
    appl->StartUpSession(context());
    EXPECT_EQ(context().UserName, "Maria Papa");
    EXPECT_EQ(context().UserKey, "17");
    EXPECT_EQ(context().SqlFlavour, "MSSQLSERVER");
    EXPECT_EQ(appl->UserMenuFileName, "MARIA.MNU");
    EXPECT_TRUE(context().State<UserRights>().Administrator);
    EXPECT_FALSE(context().State<UserRights>().Developer);
    EXPECT_TRUE(context().State<UserRights>().CalendarUser);
    // The gen_cal flag of the reply grants CalendarUser; the viewer right must not follow from it.
    EXPECT_FALSE(context().State<UserRights>().CalendarViewer);
    EXPECT_TRUE(context().State<UserRights>().DepartmentHead);
    EXPECT_TRUE(context().State<UserRights>().B2BInterface);
    EXPECT_FALSE(context().State<UserRights>().CeoDashboard);
    EXPECT_EQ(application().ServerProjectName, "DEMO_SRV");
    EXPECT_TRUE(appl->DemoApplication);
    EXPECT_TRUE(appl->ResourceSavePermission.load());

    // A user who is not an administrator may not save resources.
    replies = {accepted({{"isadmin", "0"}})};
    // This login runs on the context of the first one, so its reply has to replace the earlier
    // rights. DemoApplication must fall back to false although the reply does not mention
    // IsDemoApplication at all.
    appl->LoginUser(true, context());
    EXPECT_FALSE(context().State<UserRights>().Administrator);
    EXPECT_FALSE(appl->ResourceSavePermission.load());
    EXPECT_FALSE(appl->DemoApplication);
}

struct OfferCase {
    const char* name;
    QString version;
    bool hosted;
    bool offered;
};

TEST_F(LoginTest, ANewerClientIsOfferedOnlyToRemoteClients)
{
    // The pair "9" and "10" is chosen with care: compared as text, "10" sorts before "9" and the
    // newer client would pass for an older one.
    for (const OfferCase& c : {OfferCase{"same version", "9", false, false}, OfferCase{"newer", "10", false, true},
                               OfferCase{"newer, but hosted here", "10", true, false}}) {
        SCOPED_TRACE(c.name);
        offers.clear();
        // LoginUser does not read the configuration, so the value set here is the one that decides
        // about the offer.
        application().HostedHere = c.hosted;
        replies = {accepted({{"version1", c.version},
                             {"ClientDownloadURL", "http://x/c"},
                             {"ClientDownloadPath", "/c"},
                             {"ServerDownloadURL", "http://x/s"}})};
        appl->LoginUser(true, context());
        EXPECT_EQ(offers, c.offered ? QStringList{"10|forced|http://x/c|/c|http://x/s"} : QStringList{});
    }
}

TEST_F(LoginTest, AHostedApplicationWhoseDatabaseDoesNotOpenLogsNobodyIn)
{
    install("DEMO", {{"DovaRuzirServer", ""}});
    int acquired = 0;
    appl->Services.AcquireSessionContext = [&](const QString& name, const QString& type, TZThread* given) {
        EXPECT_EQ(name, "DEMO");
        EXPECT_EQ(type, "exe");
        EXPECT_EQ(given, &context());
        ++acquired;
        // The pointer handed back is not null, so the start-up cannot rely on a null check; it has
        // to notice that the context has no connection.
        return given;  // left without a connection, as a failed connect leaves it
    };
    // An acceptance is ready, so a result of 0 can only mean that the server was not asked.
    replies = {accepted()};
    appl->StartUpSession(context());
    EXPECT_EQ(acquired, 1);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(appl->Login.Result, 0);
    EXPECT_EQ(boxes, QStringList{"Error: Wrong User Name or Password !"});
    EXPECT_TRUE(appl->Terminated());
}

TEST_F(LoginTest, TheStartUpTracesItsStepsAndCreatesTheSessionAgents)
{
    appl->DebugLog = 1;
    QStringList agents;
    appl->Services.StartFixedAgent = [&](TZServer&, const AgentSpec& spec) {
        agents << QStringLiteral("%1 %2 [%3]").arg(spec.Kind).arg(spec.Name, spec.Id);
    };
    replies = {accepted()};
    appl->StartUpSession(context());
    EXPECT_EQ(agents, (QStringList{"1 TERMINAL_AG []", "5 OV_SCHEDULER []"}));
    const QStringList steps = {"StartUpApplication 1", "StartUpDatabase 1", "StartUpDatabase 2",
                               "StartUpApplication 2", "LoginUser 1",       "LoginUser 2"};
    // Each search begins behind the step found before, so the steps must come in this order while
    // other events may lie between them. A missing step gives -1, which fails the check and lets
    // the next search start from the beginning.
    qsizetype at = -1;
    for (const QString& step : steps) {
        const qsizetype found = events.indexOf(step, at + 1);
        EXPECT_GT(found, at) << step.toStdString();
        at = found;
    }
}

TEST_F(LoginTest, ARemoteClientLoadsItsListsOnceLoggedIn)
{
    // Its server answers queries only with the login's token.
    QStringList order;
    appl->Services.MakeRowSource = [&](TZThread&) -> std::unique_ptr<RowSource> {
        order << "lists";
        return std::make_unique<ParamRows>(QList<QStringList>{{"OV_GUSEVUDOVUD", "FALSE", ""}});
    };
    using SendLogin = std::function<QHash<QString, QString>(TZThread&, const QStringList&)>;
    // This must be a copy. The service is replaced next, and through a reference the new handler
    // would call itself without end.
    const SendLogin send = static_cast<const SendLogin&>(appl->Services.SendLogin);
    appl->Services.SendLogin = [&](TZThread& context, const QStringList& arguments) {
        order << "login";
        return send(context, arguments);
    };
    // Refused: nobody at the screen types the password again.
    replies = {refused()};
    appl->LoginUser(true, context());
    EXPECT_EQ(order, (QStringList{"login"}));

    order.clear();
    replies = {accepted()};
    appl->LoginUser(true, context());
    EXPECT_EQ(order, (QStringList{"login", "lists"}));
    EXPECT_EQ(GetAppParam(&application(), "OV_GUSEVUDOVUD"), "FALSE");

    // A hosted application reads its own database before the login.
    order.clear();
    application().HostedHere = true;
    replies = {accepted()};
    appl->LoginUser(true, context());
    EXPECT_EQ(order, (QStringList{"lists", "login"}));
}

TEST_F(LoginTest, LocalErpTakesTheFiscalYearOfToday)
{
    appl->Services.MakeRowSource = [](TZThread&) -> std::unique_ptr<RowSource> {
        return std::make_unique<ParamRows>(
            QList<QStringList>{{"OV_GUSELOCALERP", "TRUE", ""}, {"OV_GUSERUDAZUVA", "FALSE", ""}});
    };
    QStringList statements;
    // Statements are told apart by their text, and an unknown one gets no rows. Each return names
    // QList<ResultRow>, because a lambda without a declared return type needs the same type at all
    // of them.
    appl->Services.SelectRows = [&](TZThread&, const QStringList& sql) {
        statements << sql.join(' ');
        if (sql.join(' ').startsWith("SELECT XRHSH, XRHSH_D"))
            return QList<ResultRow>{{{"XRHSH", "5"}, {"XRHSH_D", "2026"}}};
        if (sql.join(' ').startsWith("SELECT VADOD"))
            return QList<ResultRow>{{{"VADOD", "1"}, {"VADOD_D", "Alpha"}}};
        if (sql.join(' ').contains("COUNT(*)"))
            return QList<ResultRow>{{{"CNT", "3"}}};
        return QList<ResultRow>{};
    };
    appl->Services.LookUp = [](TZThread&, const QString&, const QString&, const QString&, const QString&) {
        return QString();  // no period
    };
    appl->MainForm = std::make_unique<FakeMainForm>(events);
    replies = {accepted()};
    appl->StartUpSession(context());
    EXPECT_TRUE(application().State<ErpSwitches>().UseLocalERP);
    ASSERT_FALSE(statements.isEmpty());
    // Only the start is compared, up to the quote that opens the value for D1.
    EXPECT_TRUE(statements[0].startsWith("SELECT XRHSH, XRHSH_D FROM XRHSH WHERE (D1 <= \""))
        << statements[0].toStdString();
    EXPECT_EQ(appl->Login.FiscalYearKey, "5");
    EXPECT_EQ(appl->Login.CompanyKey, "1");
    // The look-up above answers an empty string, and the login must turn that into the key "0".
    EXPECT_EQ(appl->Login.PeriodKey, "0");
    // The caption shows the texts "Alpha" and "2026" from the _D columns, while Login keeps the
    // keys "1" and "5".
    EXPECT_TRUE(events.contains("[caption > Εταιρεία : Alpha Χρήση : 2026]"));
    EXPECT_TRUE(appl->Login.SelectionDone);
    appl->MainForm.reset();
}

}  // namespace
}  // namespace zentra::test
