// The roles of the command line and the order of a client's start-up steps.

#include "tests/application/appl_fakes.h"

#include <QRegularExpression>

namespace zentra::test {
namespace {

using StartTest = ApplStartFixture;

// Compares the whole event list with a fixed sequence, so a step that is added, dropped or moved
// fails the test. The plain lines are traces that need the debug log; the bracketed ones come from
// the fake services.
TEST_F(StartTest, ClientStartRunsItsStepsInOrder)
{
    fakeServices();
    SetGuiMode(true);
    appl->DebugLog = 1;
    // With this file present the read step belongs to the sequence; without it the start skips
    // that step, as the next test shows.
    touch(resources + "/ZENTRA.APL");
    EXPECT_EQ(appl->Start({"DEMO"}), 0);

    // Works on a copy, because one entry is overwritten below. The size is asserted first since
    // seen[1] is indexed right after.
    QStringList seen = events;
    ASSERT_GT(seen.size(), 1);
    EXPECT_TRUE(seen[1].startsWith("osname=")) << seen[1].toStdString();
    // The text after the prefix depends on the machine, so it is cut off once the prefix has been
    // checked.
    seen[1] = "osname=";
    const QStringList expected = {
        "Initialize 1",
        "osname=",
        "Initialize 2",
        "[StartUpSession]",
        // The configuration ran with the debug log off; hosting the server switches it on.
        "StartUpServerAgents 2",
        "OpenApplicationForms 1",
        "[CreateMainForm]",
        "Initialize 3",
        "[CreateScriptCache]",
        "Initialize 4",
        "Initialize 5",
        "[icon]",
        "[ReadApplicationFile ZENTRA.APL]",
        "Initialize 6",
        "[caption DEMO / ]",
        "Initialize 7",
        "Initialize 8",
        "[CreateLookupCache]",
        "[BindApplicationEvents]",
        "Initialize 9 end",
        "[CreateDesignTools]",
        "[wallpaper]",
        "OpenApplicationForms 2",
        "[BuildMainMenu]",
        "[PrepareToolbars]",
        "[show]",
        "[message loop]",
        "[script call ApplStart()]",
        "StartUp 3",
        "StartUp 4",
        "[CreateHttpDaemon]",
        "StartUp 5",
        "StartUp 2",
        "StartUp 7 END",
    };
    // Joined into one text, a mismatch is reported as a line-by-line difference rather than as two
    // long lists.
    EXPECT_EQ(seen.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_TRUE(appl->ClientRole);
    EXPECT_FALSE(appl->ServerRole);
}

// Runs the main form step twice on one application object, first without the file and then with
// it. The fetch timeout tells the two apart: 30 when nothing was read, 45 after the read.
TEST_F(StartTest, ApplicationFileIsReadOnlyWhenItExists)
{
    fakeServices();
    appl->Start({"DEMO"});
    EXPECT_FALSE(events.contains("[ReadApplicationFile ZENTRA.APL]"));
    EXPECT_EQ(appl->Settings.FetchTimeout, 30);
    EXPECT_EQ(appl->DebugLog.load(), 1);  // switched on by the hosted server agent step

    events.clear();
    touch(resources + "/zentra.apl");  // found whatever its letter case
    // Back to 0, so that the 1 expected below can only come from the second pass and not from the
    // start above.
    appl->DebugLog = 0;
    // Calls the step directly, reusing the context the start left in MainContext, so no second
    // start is needed.
    ASSERT_TRUE(appl->InitializeMainForm(nullptr, *appl->MainContext));
    EXPECT_TRUE(events.contains("[ReadApplicationFile zentra.apl]"));
    EXPECT_EQ(appl->Settings.FetchTimeout, 45);
    EXPECT_EQ(appl->DebugLog.load(), 1);  // every read switches the debug log on
}

// One command line with the outcome expected of it. The services list holds only the four kinds of
// call the loop filters out, not every event.
struct RoleCase {
    QStringList arguments;
    int exitCode;
    QStringList services;  // the role's service calls, in order
    bool server;
    bool client;
};

// Exit code 0 covers a role that ran and also an empty command line, which runs nothing. An
// unknown application gives 1, while an installation role without an application name gives 2.
TEST_F(StartTest, RolesOfTheCommandLine)
{
    install("OTHER", {{"INSTALLED", dir.filePath("other")}, {"LANGUAGE", "ENGLISH"}});
    const QList<RoleCase> cases = {
        {{}, 0, {}, false, false},
        {{"__SERVER"}, 0, {"[project manager]", "[message loop]"}, true, false},
        {{"INSTALL_CLIENT", "DEMO"}, 0, {"[wizard INSTALL_CLIENT]", "[message loop]"}, false, false},
        {{"INSTALL_DEMO_CLIENT", "DEMO"}, 0, {"[wizard INSTALL_DEMO_CLIENT]", "[message loop]"}, false, false},
        {{"INSTALL_SERVER", "DEMO"}, 0, {"[wizard INSTALL_SERVER]", "[message loop]"}, false, false},
        {{"INSTALL_SERVER"}, 2, {}, false, false},
        {{"DEMO"}, 0, {"[StartUpSession]", "[message loop]"}, false, true},
        {{"NOTINSTALLED"}, 1, {}, false, false},
        // Compared exactly: these are application names, and no such application exists.
        {{"__server"}, 1, {}, false, false},
        {{"demo"}, 1, {}, false, false},
        {{"install_client", "DEMO"}, 1, {}, false, false},
    };
    for (const RoleCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The old object goes before the list is cleared, because freeing it can itself record
        // events. Assigning the new object directly would destroy the old one only after the new
        // one was built.
        appl.reset();
        events.clear();
        appl = std::make_unique<TDAppl>();
        // The service slots belong to the application object, so each new object has to be given
        // its fakes again before it starts.
        fakeServices();
        EXPECT_EQ(appl->Start(c.arguments), c.exitCode);
        QStringList calls;
        for (const QString& e : events)
            if (e == "[project manager]" || e.startsWith("[wizard") || e == "[StartUpSession]" || e == "[message loop]")
                calls << e;
        EXPECT_EQ(calls, c.services);
        EXPECT_EQ(appl->ServerRole, c.server);
        EXPECT_EQ(appl->ClientRole, c.client);
        // Checked for every row, so the page size must be in place even when the start fails or
        // has no role.
        EXPECT_EQ(appl->Settings.QueryPageSize, 100);
        if (c.exitCode == 0 && !c.arguments.isEmpty()) {
            ASSERT_NE(appl->MainContext, nullptr);
            EXPECT_EQ(appl->MainContext, appl->Server(0)->ServerContext.get());
        }
        // The counterpart of the check above: without a role, or after a failed start, no session
        // context may be left behind.
        if (c.arguments.isEmpty() || c.exitCode != 0) {
            EXPECT_EQ(appl->MainContext, nullptr);
        }
    }
}

// The same two installed applications give a server count of 2 for the server role, but 1 for an
// installation role, which loads just the one it names.
TEST_F(StartTest, ServerLoadsEveryApplicationAndInstallationPreparesTheNamedOne)
{
    install("OTHER", {{"INSTALLED", dir.filePath("other")}});
    fakeServices();
    appl->Start({"__SERVER"});
    ASSERT_EQ(appl->ServerCount(), 2);
    EXPECT_EQ(appl->MainContext->Application->Name, "DEMO");  // the first in registry order

    appl = std::make_unique<TDAppl>();
    fakeServices();
    appl->Start({"INSTALL_CLIENT", "OTHER"});
    ASSERT_EQ(appl->ServerCount(), 1);
    const TZServer& other = *appl->Server(0);
    // During an installation the resources come from the current directory, not from the INSTALLED
    // folder registered above. The backslash is literal on every platform.
    EXPECT_EQ(other.ResourceFolder, QDir::currentPath() + "\\RESOURCES");
    EXPECT_EQ(other.RegistryKeyName, "OTHER");
    EXPECT_TRUE(appl->ResourceSavePermission.load());
}

// Removes the registry folder and then starts a new object, so the server role finds no
// application to load. It ends with 1, the same code as an unknown name.
TEST_F(StartTest, ServerWithoutInstalledApplicationsEnds)
{
    QDir(dir.filePath("registry")).removeRecursively();
    appl = std::make_unique<TDAppl>();
    fakeServices();
    EXPECT_EQ(appl->Start({"__SERVER"}), 1);
    EXPECT_EQ(appl->MainContext, nullptr);
    EXPECT_FALSE(events.contains("[message loop]"));
}

TEST_F(StartTest, ClientWithoutTheLoginServiceEndsBeforeTheScreens)
{
    fakeServices();
    // Emptied after fakeServices, which would otherwise fill the slot again.
    appl->Services.StartUpSession = nullptr;
    EXPECT_EQ(appl->Start({"DEMO"}), 1);
    EXPECT_FALSE(events.contains("[CreateMainForm]"));
    EXPECT_FALSE(events.contains("[message loop]"));
}

// Unlike the case before, the login service exists and is called, but refuses. The recorded call
// proves that the start got that far.
TEST_F(StartTest, RefusedLoginBuildsNoScreens)
{
    fakeServices();
    loginSucceeds = false;
    EXPECT_EQ(appl->Start({"DEMO"}), 1);
    EXPECT_TRUE(events.contains("[StartUpSession]"));
    EXPECT_FALSE(events.contains("[CreateMainForm]"));
    EXPECT_FALSE(events.contains("[message loop]"));
}

// The wallpaper is loaded between the design tools and the second OpenApplicationForms trace.
// Hosting the server has switched the debug log on by then, so the absence of that trace shows
// that the start stopped there.
TEST_F(StartTest, MissingWallpaperIsLoggedAndTheLoopIsNeverEntered)
{
    fakeServices();
    SetGuiMode(true);
    QFile::remove(resources + "/ZENTRA.BMP");
    EXPECT_EQ(appl->Start({"DEMO"}), 1);
    EXPECT_FALSE(events.contains("[message loop]"));
    EXPECT_FALSE(events.contains("OpenApplicationForms 2"));
    EXPECT_TRUE(appl->LastErrorText().contains("ZENTRA.BMP"));
}

// The request to end does not break off the configuration: later steps still fill their folders,
// and only the message loop is left out.
TEST_F(StartTest, MissingLanguageAsksTheApplicationToEnd)
{
    install("DEMO", {{"LANGUAGE", ""}});
    fakeServices();
    QStringList messages;
    appl->Services.ShowUserMessage = [&](const QString& key, const QString& text) { messages << key + ":" + text; };
    appl->Start({"DEMO"});
    EXPECT_EQ(messages, QStringList{"A_USERS_MESSAGE:No Language Defined in Registry!"});
    EXPECT_TRUE(appl->Terminated());
    EXPECT_FALSE(events.contains("[message loop]"));
    // The remaining configuration steps still ran.
    EXPECT_TRUE(appl->MainContext->Application->MyEditsFolder.endsWith("\\RESOURCES\\My Edits"));
}

// The server entry in the registry makes the application a remote one, so HostedHere is false and
// the scheduler, upgrade check, HTTP daemon and agents must stay unused.
TEST_F(StartTest, StartUpOfARemoteApplicationRunsNoServerParts)
{
    install("DEMO", {{"DovaRuzirServer", "192.0.2.7"}});
    fakeServices();
    SetGuiMode(true);
    appl->DebugLog = 1;
    QStringList menu;
    appl->Services.RunMenuAction = [&](TDAppl&, const QString& action) { menu << action; };
    // These fakes record their calls so that their absence can be checked at the end.
    appl->Services.StartSchedulerTimer = [&](TZServer&) { events << "[scheduler]"; };
    appl->Services.CheckProjectUpgrade = [&](TZThread&, bool) { events << "[upgrade]"; };
    appl->Services.SelectRows = [&](TZThread&, const QStringList& sql) {
        events << "[query " + sql.join(' ') + "]";
        return QList<ResultRow>{};
    };
    appl->MachinePositionCount = 1;
    appl->Start({"DEMO"});
    EXPECT_FALSE(appl->MainContext->Application->HostedHere);
    EXPECT_EQ(menu, QStringList{"OV_MN_MYSEC_TASKS"});
    for (const char* hostedOnly : {"[scheduler]", "[upgrade]", "[CreateHttpDaemon]"})
        EXPECT_FALSE(events.contains(hostedOnly)) << hostedOnly;
    // Joined first, because contains on the list matches whole entries only, whereas here any
    // event that merely mentions the name must fail.
    EXPECT_FALSE(events.join('\n').contains("OV_AGENT"));
    EXPECT_TRUE(events.contains("[script call OpenFormTop(\"ptBrowse\",\"POS_ACTIV_PANEL_B.FM\",\"QRY.DATA\")]"));
}

// The start script runs before the daemon is created, and both are set to fail. The last error
// must be the script's, the trace after the script is missing, and the screen update is still
// closed exactly once.
TEST_F(StartTest, StartUpFailureIsLoggedAndTheBracketCloses)
{
    fakeServices();
    SetGuiMode(true);
    appl->DebugLog = 1;
    failingScript = "call ApplStart()";
    QStringList bracket;
    appl->Services.ScreenUpdate = [&](TDAppl&, bool begin) { bracket << (begin ? "begin" : "end"); };
    appl->Services.CreateHttpDaemon = [](TDAppl&) { throw Exception("port in use"); };
    appl->Start({"DEMO"});
    EXPECT_EQ(bracket, (QStringList{"begin", "end"}));
    EXPECT_FALSE(events.contains("StartUp 3"));
    EXPECT_TRUE(events.contains("StartUp 7 END"));
    EXPECT_EQ(appl->LastErrorText(), "script failed");
}

// Calls the main form step twice on the same object with only HelpMode changed, so the differences
// in what is read and written come from that flag. The application file exists from the outset, so
// its absence cannot explain the missing read.
TEST_F(StartTest, HelpModeSkipsTheWindowAndTheRegistry)
{
    fakeServices();
    // Loads the application and sets the context by hand, since InitializeMainForm is called here
    // without Start.
    appl->LoadApplications("DEMO");
    appl->MainContext = appl->Server(0)->ServerContext.get();
    appl->MainContext->Language = "GREEK";
    // Written to the registry later as "/DEMO/RESOURCES/My Edits": the drive goes and the
    // backslashes turn.
    appl->Server(0)->MyEditsFolder = "C:\\DEMO\\RESOURCES\\My Edits";
    appl->HelpMode = true;
    touch(resources + "/ZENTRA.APL");
    appl->Server(0)->ResourceFolder = dir.filePath("demo") + "\\RESOURCES";
    EXPECT_FALSE(appl->InitializeMainForm(nullptr, *appl->MainContext));
    EXPECT_FALSE(events.contains("[ReadApplicationFile ZENTRA.APL]"));
    RegistryKey key(appl->Registry, "Software\\zentravel\\DEMO", false);
    EXPECT_FALSE(key.ValueExists("BorrowedDocuments"));

    appl->HelpMode = false;
    EXPECT_TRUE(appl->InitializeMainForm(nullptr, *appl->MainContext));
    RegistryKey after(appl->Registry, "Software\\zentravel\\DEMO", false);
    // The folder, held with Windows separators, is written as a path of this file system.
    EXPECT_EQ(after.ReadString("BorrowedDocuments"), "/DEMO/RESOURCES/My Edits");
    // The language set on the session above is what gets written to the registry.
    EXPECT_EQ(after.ReadString("LANGUAGE"), "GREEK");
    for (const QString& watch : appl->Server(0)->QueryWatch)
        EXPECT_EQ(watch, "fixed");
}

TEST_F(StartTest, InitializeBindsThePublishedEvents)
{
    fakeServices();
    EXPECT_FALSE(appl->PublishedEvent("OpenDocuments"));  // nothing is bound before
    appl->LoadApplications("DEMO");
    appl->MainContext = appl->Server(0)->ServerContext.get();
    appl->Initialize();
    for (const char* name :
         {"OpenMyStatus", "OpenMyProcedures", "OpenMyOldTasks", "OpenMyInfos", "OpenFileSystem", "OpenMyTasks",
          "OpenDocuments", "OpenDocBrowser", "OpenLibrary", "OpenContacts", "OpenBusinesses", "OpenMyColleagues"})
        EXPECT_TRUE(appl->PublishedEvent(name)) << name;
    // These two names stay unbound even after Initialize, so a caller has to test an event before
    // calling it.
    EXPECT_FALSE(appl->PublishedEvent("RefreshOutlookMail"));
    EXPECT_FALSE(appl->PublishedEvent("GetOutlookContacts"));
    // With no form found under the resource name, the event has to open one through a script call.
    appl->Services.FindFormByResName = [](const QString&) -> TDForm* { return nullptr; };
    // The first pair of parentheses looks the event up, the second runs it.
    appl->PublishedEvent("OpenDocuments")();
    EXPECT_EQ(events.last(), "[script call OpenFormTop(\"ptBrowse\";\"OV_FILES.FM\";\"QRY.DATA\")]");
}

TEST_F(StartTest, TreeDoubleClickRunsTheTreesHandler)
{
    fakeServices();
    appl->LoadApplications("DEMO");
    appl->MainContext = appl->Server(0)->ServerContext.get();
    // The number is 2 to the power of 47, too large for 32 bits. It must reach the script
    // undamaged, as quoted decimal text, and the handler's name is the tree's name followed by
    // _OnDblClick.
    appl->TreeDoubleClick("Tree1", 140737488355328u);
    EXPECT_EQ(events.last(), "[script call Tree1_OnDblClick(\"140737488355328\")]");
}

}  // namespace
}  // namespace zentra::test
