// The configuration of a session start, the start-up services, the session end and the
// release of everything a session holds.

#include "core/context/local_ip.h"
#include "core/users/server_accounts.h"
#include "tests/application/appl_fakes.h"

namespace zentra::test {
namespace {

// Loads the DEMO application and points MainContext at its server's context, as a start would, but
// runs no login. Tests call single steps of the session on it and set HostedHere themselves where
// the step depends on it.
class SessionTest : public ApplStartFixture {
protected:
    void SetUp() override
    {
        ApplStartFixture::SetUp();
        appl->LoadApplications("DEMO");
        appl->MainContext = appl->Server(0)->ServerContext.get();
        application().ResourceFolder = resources;  // the log's folder
    }
    TZThread& context() { return *appl->MainContext; }
    TZServer& application() { return *appl->MainContext->Application; }
};

struct HostCase {
    QString address;  // "<own>" stands for this computer's address
    bool hosted;
};

TEST_F(SessionTest, HostedHereWhenTheServerAddressIsEmptyOrOwn)
{
    const QString own = LocalIPText();
    for (const HostCase& c : {HostCase{"", true}, HostCase{"<own>", true}, HostCase{"192.0.2.7", false}}) {
        // The computer's own address is known only at run time, so the table holds a mark that is
        // replaced here.
        const QString address = c.address == "<own>" ? own : c.address;
        SCOPED_TRACE(address.toStdString());
        install("DEMO", {{"DovaRuzirServer", address},
                         {"DBCONNECTION", "Driver=SQLite;Database=demo.db"},
                         {"ORVODOCUMENTSDIR", "D:\\DOCS"}});
        // The cases share one application object. Without this reset the hosted flag and the
        // connection text of one case would still be there in the next, and the last case could
        // not show that a client leaves the connection empty.
        application().HostedHere = false;  // as at the first start
        application().DbConnection.clear();
        appl->procGetConfiguration(context());
        EXPECT_EQ(application().HostedHere, c.hosted);
        EXPECT_EQ(appl->LocalIP, own);
        if (c.hosted) {
            // An empty setting must end up as the computer's own address, so both hosted cases
            // expect the same value.
            EXPECT_EQ(application().ServerAddress, own);
            EXPECT_EQ(application().DbConnection, "Driver=SQLite;Database=demo.db");
        } else {
            EXPECT_EQ(application().ServerAddress, "192.0.2.7");
            EXPECT_EQ(application().DbConnection, "");  // a client never reads it
        }
        // The expected paths are the folder's path with backslash parts appended as text, so they
        // are compared as strings and not as cleaned paths.
        EXPECT_EQ(application().ResourceFolder, dir.filePath("demo") + "\\RESOURCES");
        EXPECT_EQ(application().MyEditsFolder, dir.filePath("demo") + "\\RESOURCES\\My Edits");
        EXPECT_EQ(application().DocumentsFolder, "D:\\DOCS");
        EXPECT_EQ(context().Language, "GREEK");
        EXPECT_FALSE(appl->Terminated());
    }
}

TEST_F(SessionTest, TheHostingInstanceReadsItsServerAccountsAtItsFirstStart)
{
    for (const HostCase& c : {HostCase{"", true}, HostCase{"192.0.2.7", false}}) {
        SCOPED_TRACE(c.address.toStdString());
        install("DEMO", {{"DovaRuzirServer", c.address},
                         {"SMS_SENDER_USER", "smsuser"},
                         {"SMS_SENDER_ID1", "ZENTRA"},
                         {"SERVER_FTP_HOST", "127.0.0.1"},
                         {"SERVER_FTP_PORT", "2121"},
                         {"SERVER_SMTP_HOST", "mail.example.com"}});
        application().HostedHere = false;  // as at the first start
        // The second case is a client on the same object. The accounts read by the hosted case
        // have to be emptied first, or the client would seem to have read them.
        application().State<ServerAccounts>() = {};
        appl->procGetConfiguration(context());
        const ServerAccounts& accounts = application().State<ServerAccounts>();
        // A client never reads the server's accounts.
        EXPECT_EQ(accounts.Sms.User, c.hosted ? "smsuser" : "");
        // Only SMS_SENDER_ID1 is installed, so the hosted case must end with exactly one sender.
        EXPECT_EQ(accounts.Sms.SenderIds.size(), c.hosted ? 1 : 0);
        EXPECT_EQ(accounts.Ftp.Port, c.hosted ? "2121" : "");
        EXPECT_EQ(accounts.Smtp.Host, c.hosted ? "mail.example.com" : "");
    }
}

// Three calls take the conditions in turn: not hosted, hosted but offline, hosted and online. The
// list is not cleared between them, so the single entry at the end also proves that the first two
// added nothing.
TEST_F(SessionTest, ServerAgentOnlyWhenHostedAndOnline)
{
    QList<AgentSpec> created;
    appl->Services.StartFixedAgent = [&](TZServer&, const AgentSpec& spec) { created << spec; };
    application().HostedHere = false;
    appl->StartUpServerAgents(context());
    EXPECT_TRUE(created.isEmpty());

    appl->Login.OfflineMode = true;
    application().HostedHere = true;
    appl->StartUpServerAgents(context());
    EXPECT_TRUE(created.isEmpty());

    appl->Login.OfflineMode = false;
    appl->StartUpServerAgents(context());
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].Kind, 2);
    EXPECT_EQ(created[0].Name, "SERVER_AG");
    EXPECT_EQ(created[0].Id, "1");
    EXPECT_TRUE(created[0].Persistent);
    // The test does not switch the log on itself; starting the server agent has to leave it on.
    EXPECT_NE(appl->DebugLog.load(), 0);
}

TEST_F(SessionTest, SmsIdentitiesBindToTheFirstSenderWithTheirId)
{
    // The id "A" is there twice on purpose: a query row for "A" may bind only the first of the two
    // senders.
    for (const char* id : {"A", "B", "A"}) {
        TSmsSenderID sender;
        sender.SenderId = id;
        application().State<ServerAccounts>().Sms.SenderIds << sender;
    }
    application().State<ServerAccounts>().Sms.User = "smsuser";
    int queries = 0;
    appl->Services.SelectRows = [&](TZThread&, const QStringList& sql) {
        ++queries;
        // value(2) is the third line of the statement, the condition. For a shorter statement it
        // gives an empty string, so the check fails instead of reading past the end.
        EXPECT_EQ(sql.value(2), "(OV_STEP.FINISHED <> 1) AND (OV_STEP.SMSID <> '')");
        // The row for "A" fills a sender, while the row for "Z" matches none of them and must be
        // passed over without an error.
        return QList<ResultRow>{
            {{"SMSID", "A"},
             {"OV_STEP", "11"},
             {"STEP_ID", "S1"},
             {"OV_PROCESS", "7"},
             {"UNAME", "maria"},
             {"AGENT_NAME", "MAILER"},
             {"AGENT_ID", "3"}},
            {{"SMSID", "Z"}, {"OV_STEP", "12"}},
        };
    };
    // An application that is not hosted here must return before the query, which the counter of 0
    // shows.
    application().HostedHere = false;
    appl->StartUpSMSSenderIds(context());
    EXPECT_EQ(queries, 0);

    application().HostedHere = true;
    appl->StartUpSMSSenderIds(context());
    EXPECT_EQ(queries, 1);
    const TSmsSenderID& first = application().State<ServerAccounts>().Sms.SenderIds[0];
    EXPECT_TRUE(first.InUse);
    EXPECT_EQ(first.StepKey, "11");
    EXPECT_EQ(first.StepId, "S1");
    EXPECT_EQ(first.ProcessKey, "7");
    EXPECT_EQ(first.User, "maria");
    // The agent is stored as name, dot and id: "MAILER" and "3" become "MAILER.3".
    EXPECT_EQ(first.Agent, "MAILER.3");
    EXPECT_FALSE(application().State<ServerAccounts>().Sms.SenderIds[1].InUse);
    EXPECT_FALSE(application().State<ServerAccounts>().Sms.SenderIds[2].InUse);

    // A failing query is swallowed.
    appl->Services.SelectRows = [](TZThread&, const QStringList&) -> QList<ResultRow> { throw Exception("no table"); };
    EXPECT_NO_THROW(appl->StartUpSMSSenderIds(context()));
}

TEST_F(SessionTest, PlannerAgentsStartEachInItsOwnGuard)
{
    application().HostedHere = true;
    QStringList started;
    appl->Services.SelectRows = [](TZThread&, const QStringList& sql) {
        EXPECT_EQ(sql, QStringList{"SELECT * FROM OV_AGENT WHERE (PLANNER = '1') AND (STARTED = '1')"});
        return QList<ResultRow>{{{"AG_NAME", "P1"}}, {{"AG_NAME", "BROKEN"}}, {{"AG_NAME", "P3"}}};
    };
    // The middle row throws and P3 must still start, so an error may end only the start of its own
    // agent and not the loop over the rows.
    appl->Services.StartPlannerAgent = [&](TZServer&, const ResultRow& row) {
        if (row.value("AG_NAME") == "BROKEN")
            throw Exception("cannot compile");
        started << row.value("AG_NAME");
    };
    appl->StartPlannerAgents(context());
    EXPECT_EQ(started, (QStringList{"P1", "P3"}));

    started.clear();
    // The application is still hosted, so an empty list now comes from offline mode alone.
    appl->Login.OfflineMode = true;
    appl->StartPlannerAgents(context());
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(SessionTest, SchemaFileIsFetchedIntoTheServerFolderAndLoaded)
{
    application().ResourceFolder = resources;
    application().ServerAddress = "192.0.2.7";
    QStringList calls;
    // The target is recorded relative to the resource folder, so the expected text does not depend
    // on where that folder lies on this computer.
    appl->Services.CopyFileFromServer = [&](TZThread&, const QString& name, const QString& target) {
        calls << name + " -> " + QDir(resources).relativeFilePath(target);
        throw Exception("server unreachable");  // the previous copy is loaded anyway
    };
    appl->Services.LoadSchema = [&](TZThread&) { calls << "load"; };
    appl->FetchSchemaFile(context());
    EXPECT_EQ(calls, (QStringList{"data.db -> 192.0.2.7/data.db", "load"}));
    // Both folders must exist even though the copy failed; the handler only throws and creates
    // nothing itself.
    EXPECT_TRUE(QDir(resources + "/TEMP").exists());
    EXPECT_TRUE(QDir(resources + "/192.0.2.7").exists());
}

TEST_F(SessionTest, EndSessionRunsApplEndAndLogsOut)
{
    QStringList sent;
    fakeServices();
    // Agent, address and arguments go into one flat list. In the expected value the first two
    // entries are therefore the receiver, and the message itself starts with the session key.
    appl->Services.SendAgentMessage = [&](TZThread&, const QString& agent, const QString& address,
                                          const QStringList& arguments) { sent << agent << address << arguments; };
    context().SessionKey = "maria;10.0.0.5";
    context().UserName = "maria";
    application().ServerAddress = "192.0.2.7";
    appl->LocalIP = "10.0.0.5";

    // Offline, neither the closing script nor the logout message may run. Both recorders are still
    // empty when the same call is repeated online.
    appl->Login.OfflineMode = true;
    appl->EndSession();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(sent.isEmpty());

    appl->Login.OfflineMode = false;
    appl->EndSession();
    EXPECT_EQ(events, QStringList{"[script call ApplEnd()]"});
    EXPECT_EQ(sent,
              (QStringList{"SERVER_AG", "192.0.2.7", "maria;10.0.0.5", "UserLoggedOut", "synch", "maria", "10.0.0.5"}));

    // A failing script is logged and ends the routine.
    failingScript = "call ApplEnd()";
    sent.clear();
    // The script runs before the logout message, so its failure must keep the message from being
    // sent, while the exception itself must not leave EndSession.
    EXPECT_NO_THROW(appl->EndSession());
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(SessionTest, ShutDownReleasesWhatTheSessionHolds)
{
    fakeServices();
    auto form = std::make_unique<FakeMainForm>(events);
    form->pages = 2;
    appl->MainForm = std::move(form);
    // Hosting is what makes ShutDown give the context back; the client test below expects that
    // step to be left out.
    application().HostedHere = true;
    // A value that differs from the default, so that the comparison with an empty ApplFont at the
    // end shows a real reset.
    appl->Settings.FieldFont.Name = "Arial";
    appl->Services.FreeAgents = [&](TZServer& freed) {
        EXPECT_EQ(&freed, &application());
        events << "[free agents]";
    };
    appl->Services.ReleaseSessionContext = [&](TZThread&) { events << "[release context]"; };
    appl->Services.CloseSchemaTables = [&](TZServer&) { events << "[close tables]"; };
    appl->SetTraceMemo({});
    appl->DebugLog = 1;  // the errors go to the log
    appl->Services.FreeTranslations = [&](TZThread&) { events << "[free translations]"; };
    appl->Services.FreeParameters = [&](TZServer&) { events << "[free parameters]"; };

    appl->ShutDown(context());
    // Pages go from the last to the first while the pagers are hidden. The agents are freed before
    // the context is released and the tables are closed, and the main window closes and is
    // destroyed last. A step moved within ShutDown changes this list.
    const QStringList expected = {
        "[pagers hidden]",   "[free page 2]",       "[free page 1]",     "[right pager closed]",
        "[pagers shown]",    "[free agents]",       "[release context]", "[close tables]",
        "[FreeDesignTools]", "[FreeRemoteService]", "[FreeScriptCache]", "[free translations]",
        "[free parameters]", "[FreeLookupCache]",   "[close]",           "[main window freed]",
    };
    // Joined to one text each, so a failure prints the two sequences line by line.
    EXPECT_EQ(events.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(appl->MainForm, nullptr);
    EXPECT_EQ(appl->Settings.FieldFont, ApplFont{});
}

TEST_F(SessionTest, ShutDownOfAClientKeepsThePoolAndStopsAtAnError)
{
    fakeServices();
    appl->MainForm = std::make_unique<FakeMainForm>(events);
    application().HostedHere = false;
    bool released = false;
    appl->Services.ReleaseSessionContext = [&](TZThread&) { released = true; };
    // In the hosted order above, the context is released before the tables are closed. The error
    // comes after that point, so released staying false means a client skips the step, not that
    // ShutDown stopped too early to reach it.
    appl->Services.CloseSchemaTables = [](TZServer&) { throw Exception("table busy"); };
    appl->SetTraceMemo({});
    appl->DebugLog = 1;
    appl->ShutDown(context());
    EXPECT_FALSE(released);
    EXPECT_FALSE(events.contains("[FreeDesignTools]"));  // left unreleased after the error
    // ShutDown does not pass the exception on; the text is kept for the caller to read.
    EXPECT_EQ(appl->LastErrorText(), "table busy");
}

struct MainSessionCase {
    bool hosted;
    QStringList heard;
};

TEST_F(SessionTest, AClientsMainSessionStartsAndEndsWithTheHooksOfItsApplication)
{
    fakeServices();
    // The pool (faked here, so it runs no hooks) starts and ends a session hosted here;
    // a client's main session never passes it.
    appl->Services.AcquireSessionContext = [](const QString&, const QString&, TZThread* given) { return given; };
    appl->Services.ReleaseSessionContext = [](TZThread&) {};
    QStringList heard;
    // Compares addresses, so a hook called with a different session leaves a mark in the list and
    // fails the comparison.
    const auto who = [this](const TZThread& s) { return &s == &context() ? "" : " of another session"; };
    application().Slots().AddHook(SessionEvent::Start, [&](TZThread& s) { heard << QString("start") + who(s); });
    application().Slots().AddHook(SessionEvent::End, [&](TZThread& s) { heard << QString("end") + who(s); });
    // This hook hangs on the session and the two above on the application. At the end the
    // application's hook must come first, then the session's own.
    context().Slots().AddHook(SessionEvent::End, [&](TZThread&) { heard << "the session's own end"; });

    // The client hears its start from StartUpDatabase and its end from ShutDown. The hosted case
    // expects silence: a hook heard there would mean that these methods run the hooks themselves,
    // and a real pool would then run them a second time.
    for (const MainSessionCase& c :
         {MainSessionCase{false, {"start", "end", "the session's own end"}}, MainSessionCase{true, {}}}) {
        SCOPED_TRACE(c.hosted ? "hosted here" : "client");
        heard.clear();
        application().HostedHere = c.hosted;
        appl->StartUpDatabase(context());
        appl->ShutDown(context());
        EXPECT_EQ(heard, c.heard);
    }
}

TEST_F(SessionTest, CloseAllPagesStopsAtThePageThatCannotClose)
{
    auto form = std::make_unique<FakeMainForm>(events);
    form->pages = 3;
    // Pages close from the last one, so page 3 goes, page 2 fails and page 1 is not tried; two
    // pages remain.
    form->failingPage = 2;
    // The form is moved into the application next, so the test keeps a plain pointer to read the
    // page count. It stays valid as long as MainForm holds the form.
    FakeMainForm* window = form.get();
    appl->MainForm = std::move(form);
    appl->CloseAllPages();
    // The pagers must be shown again even after the failure, or the window would be left without
    // them.
    EXPECT_EQ(events, (QStringList{"[pagers hidden]", "[free page 3]", "[pagers shown]"}));
    EXPECT_EQ(window->pages, 2);
}

// A member pointer lets one loop run the handlers of TDAppl, each with the form it looks for and
// the exact script it must send.
struct OpenCase {
    void (TDAppl::*handler)();
    QString form;
    QString command;
};

TEST_F(SessionTest, OpenEventsOpenTheirFormOnce)
{
    fakeServices();
    context().UserName = "maria";
    // The joined text checks the four look-up arguments at once. The answer "42" comes back in the
    // script of OpenMyStatus as "42=OV_USER".
    appl->Services.LookUp = [](TZThread&, const QString& table, const QString& index, const QString& key,
                               const QString& field) {
        EXPECT_EQ(table + "/" + index + "/" + key + "/" + field, "OV_USER/UNAME/maria/OV_USER");
        return QStringLiteral("42");
    };
    QStringList openForms;
    // An address that stands for a form and is never dereferenced: the test only hands it out, and
    // its own handlers ignore it.
    auto* formHandle = reinterpret_cast<TDForm*>(quintptr(0x40));
    appl->Services.FindFormByResName = [&](const QString& name) {
        return openForms.contains(name) ? formHandle : nullptr;
    };
    appl->Services.BringFormToFront = [&](TDForm*) { events << "[front]"; };
    appl->Services.ShowForm = [&](TDForm*) { events << "[shown]"; };
    // Some commands separate their arguments with semicolons and others with commas. The scripts
    // are compared as whole strings, so the two spellings cannot be swapped.
    const QString browseSemi = "call OpenFormTop(\"ptBrowse\";\"%1\";\"QRY.DATA\")";
    const QString browseComma = "call OpenFormTop(\"ptBrowse\",\"%1\",\"QRY.DATA\")";
    const QList<OpenCase> cases = {
        {&TDAppl::OpenMyStatus, "OV_MYSTATUS.FM",
         "call OpenFormTop(\"ptEdit\",\"OV_MYSTATUS.FM\",\"WORK.OV_USER\",1,\"42=OV_USER\")"},
        {&TDAppl::OpenMyProcedures, "OV_MYPROCEDURES.FM",
         "call OpenFormTop(\"ptBrowse\",\"OV_MYPROCEDURES.FM\",\"QRY.DATA\",\"maria\")"},
        {&TDAppl::OpenMyOldTasks, "OV_BPM_JOBS11_OLD.FM", browseSemi.arg("OV_BPM_JOBS11_OLD.FM")},
        {&TDAppl::OpenMyInfos, "OV_BPM_MYINFO.FM", browseSemi.arg("OV_BPM_MYINFO.FM")},
        {&TDAppl::OpenMyTasks, "OV_BPM_JOBS11.FM", browseSemi.arg("OV_BPM_JOBS11.FM")},
        {&TDAppl::OpenDocuments, "OV_FILES.FM", browseSemi.arg("OV_FILES.FM")},
        {&TDAppl::OpenLibrary, "OV_ALLFILES.FM", browseSemi.arg("OV_ALLFILES.FM")},
        {&TDAppl::OpenMyColleagues, "OV_MYCOLLEAGUES.FM", browseComma.arg("OV_MYCOLLEAGUES.FM")},
        {&TDAppl::OpenContacts, "OV_CONTACTS.FM", browseComma.arg("OV_CONTACTS.FM")},
        {&TDAppl::OpenBusinesses, "OV_BUSINESSES.FM", browseComma.arg("OV_BUSINESSES.FM")},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.form.toStdString());
        events.clear();
        // Set anew for each case, because the handler refers to the loop's current case and must
        // not be used after it.
        appl->Services.RunScript = [&](const QString& command, TZThread&, TDForm*) {
            events << "[script " + command + "]";
            // The form counts as open only from here on, so the first call finds nothing, runs the
            // script, then finds and shows the form; the second call finds it at once. openForms
            // is not cleared, which works because the form names differ.
            openForms << c.form;  // the script opened it
        };
        (appl.get()->*c.handler)();
        EXPECT_EQ(events, (QStringList{"[script " + c.command + "]", "[shown]"}));
        events.clear();
        (appl.get()->*c.handler)();  // open already: only brought to the front
        EXPECT_EQ(events, QStringList{"[front]"});
    }
}

TEST_F(SessionTest, TasksFormCanBeReplaced)
{
    fakeServices();
    // The form is not found even after the script has run, so the handler must cope with a null
    // result and show nothing.
    appl->Services.FindFormByResName = [](const QString&) -> TDForm* { return nullptr; };
    appl->TasksFormName = "MY_TASKS.FM";
    appl->OpenMyTasks();
    EXPECT_EQ(events, QStringList{"[script call OpenFormTop(\"ptBrowse\";\"MY_TASKS.FM\";\"QRY.DATA\")]"});
}

TEST_F(SessionTest, OracleFieldNames)
{
    const QStringList reserved = {"DATE", "TIME", "NUMBER", "LEVEL", "TBL", "NAME", "DATABASE", "INDEXNAME", "FIELDS"};
    context().SqlFlavour = "ORACLE";
    for (const QString& name : reserved)
        EXPECT_EQ(appl->OracleFieldName(name), name + "_ORCL");
    // The comparison respects case: "DATE" gets the suffix, "Date" stays as it is.
    EXPECT_EQ(appl->OracleFieldName("Date"), "Date");
    EXPECT_EQ(appl->OracleFieldName("AMOUNT"), "AMOUNT");
    // The names change for Oracle only; with another flavour even a listed name comes back as
    // given.
    context().SqlFlavour = "MSSQLSERVER";
    EXPECT_EQ(appl->OracleFieldName("DATE"), "DATE");
}

TEST_F(SessionTest, DesignSaveKeepsTheFileWhenTheWriteFails)
{
    application().ResourceFolder = resources;
    appl->ApplicationFileName = "ZENTRA.APL";
    {
        // The braces close the file at the end of the block, so its text is written to disk before
        // the save reads it.
        QFile f(resources + "/ZENTRA.APL");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stored settings");
    }
    int writes = 0;
    QStringList messages;
    appl->Services.ShowUserMessage = [&](const QString& key, const QString& text) { messages << key + ":" + text; };
    appl->Services.WriteApplicationFile = [&](const QString& path, const ApplSettings&) {
        ++writes;
        // Opening with WriteOnly empties an existing file, so a save that writes straight to the
        // stored file has lost its text by the time of the exception and must put it back.
        QFile f(path);  // a writer that breaks the file before it fails
        f.open(QIODevice::WriteOnly);
        throw EFCreateError(path, "disk full");
    };
    // Without a change the call reports success and does not touch the writer, so the broken
    // writer below is reached only by the second call.
    EXPECT_TRUE(appl->SaveApplicationDesign(false));  // nothing changed: not rewritten
    EXPECT_EQ(writes, 0);

    EXPECT_FALSE(appl->SaveApplicationDesign(true));
    EXPECT_EQ(writes, 1);
    QFile stored(resources + "/ZENTRA.APL");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), "stored settings");
    // The copy lies in BACKUP under the file name in lower case. It must hold the old text, which
    // means it was taken before the writer ran.
    QFile backup(resources + "/BACKUP/zentra.apl");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), "stored settings");
    EXPECT_EQ(messages, QStringList{"A_USERS_MESSAGE:Resource Not Saved!"});
}

TEST_F(SessionTest, DesignSessionSavesOnlyWhenChanged)
{
    application().ResourceFolder = resources;
    appl->ApplicationFileName = "ZENTRA.APL";
    // The handler for the end of the design reads this by reference, so the test can switch
    // between an unchanged and a changed design without installing it again.
    bool changed = false;
    appl->Services.BeginApplicationDesign = [&](TDAppl&) { events << "[design on]"; };
    appl->Services.EndApplicationDesign = [&](TDAppl&) {
        events << "[design off]";
        return changed;
    };
    appl->Services.BuildDesignMenu = [&](TDAppl&) { events << "[Developer menu]"; };
    appl->Services.WriteApplicationFile = [&](const QString&, const ApplSettings&) { events << "[write]"; };
    appl->DesignApplication(true);
    appl->DesignApplication(false);
    changed = true;
    appl->DesignApplication(false);
    // The first end reports no change and goes straight to the menu; the second reports one and
    // writes in between. The menu is rebuilt after both, and the write has to come before it.
    EXPECT_EQ(events, (QStringList{"[design on]", "[design off]", "[Developer menu]", "[design off]", "[write]",
                                   "[Developer menu]"}));
}

TEST_F(SessionTest, TerminateEndsTheSessionInOrder)
{
    fakeServices();
    // Only the second argument is recorded, the name of the call; the first one is the session
    // key.
    appl->Services.SendAgentMessage = [&](TZThread&, const QString&, const QString&, const QStringList& arguments) {
        events << "[send " + arguments.value(1) + "]";
    };
    appl->Services.EndApplication = [&] { events << "[end application]"; };
    appl->TerminateSession(context());  // not interactive: nothing
    EXPECT_TRUE(events.isEmpty());

    SetGuiMode(true);
    appl->TerminateSession(context());
    // The two scripts run first, while the session still exists for the server; then the logout is
    // sent, the shared services are freed, and ending the application comes last. A step placed
    // after that end could no longer count on running.
    EXPECT_EQ(events, (QStringList{"[script call ShutDown()]", "[script call ApplEnd()]", "[send UserLoggedOut]",
                                   "[FreeDesignTools]", "[FreeRemoteService]", "[FreeScriptCache]", "[FreeLookupCache]",
                                   "[end application]"}));
    EXPECT_TRUE(appl->Terminated());
}

}  // namespace
}  // namespace zentra::test
