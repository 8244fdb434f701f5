#include "app/start_application.h"

#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "agents/agent_status_rows.h"
#include "agents/server_commands.h"
#include "app/activity_wiring.h"
#include "app/admin_wiring.h"
#include "app/agent_ports_wiring.h"
#include "app/agent_services.h"
#include "app/builtin_ports_wiring.h"
#include "app/camera_wiring.h"
#include "app/coordinator_wiring.h"
#include "app/cube_wiring.h"
#include "app/designer_wiring.h"
#include "app/diagrams_wiring.h"
#include "app/first_window_probe.h"
#include "app/form_ports_wiring.h"
#include "app/mail_windows_wiring.h"
#include "app/planning_wiring.h"
#include "app/rules_wiring.h"
#include "app/scheduler_view_wiring.h"
#include "app/service_ports_wiring.h"
#include "app/storage_ports_wiring.h"
#include "app/telephony_wiring.h"
#include "app/user_message_delivery.h"
#include "app/waiting_commands_wiring.h"
#include "app/workflow_ports_wiring.h"
#include "application/appl.h"
#include "application/appl_commands.h"
#include "application/appl_idle.h"
#include "builtins/appl_script_host.h"
#include "builtins/builtin_ports.h"
#include "builtins/forms/browse_builtins.h"
#include "builtins/forms/form_field_values.h"
#include "builtins/forms/form_script_data.h"
#include "builtins/register_builtins.h"
#include "builtins/script_classes.h"
#include "builtins/system/agent_commands.h"
#include "builtins/system/user_messages.h"
#include "controls/register_controls.h"
#include "core/context/gui_mode.h"
#include "core/context/posting.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "devtools/developer_commands.h"
#include "documents/document_browser.h"
#include "documents/record_locks.h"
#include "erp/erp_helpers.h"
#include "erp/form_event_dispatch.h"
#include "erp/table_event_dispatch.h"
#include "forms/dform.h"
#include "forms/form_html_print.h"
#include "forms/form_panel_print.h"
#include "forms/form_runtime.h"
#include "mail/mail_commands.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/application.h"
#include "platform/ui/peer.h"
#include "remote/appl_remote.h"
#include "reports/dashboard/dashboard_commands.h"
#include "reports/metrics/metric_builtins.h"
#include "reports/report_form.h"
#include "reports/windows/report_commands.h"
#include "scheduling/scheduler_timer.h"
#include "script/engine.h"
#include "services/file_transfer.h"
#include "services/login_services.h"
#include "services/query_services.h"
#include "services/record_references.h"
#include "services/related_records.h"
#include "services/service_ports.h"
#include "services/session_release.h"
#include "shell/desktop_open.h"
#include "shell/desktop_user.h"
#include "shell/how_to_list.h"
#include "shell/main_form.h"
#include "shell/menu_design.h"
#include "shell/playback.h"
#include "shell/shared_dialogs.h"
#include "storage/query/param_lookup.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_client.h"
#include "storage/query/zquery_pages.h"
#include "storage/query/zquery_services.h"
#include "storage/resources/appl_file.h"
#include "storage/resources/project_resources.h"
#include "storage/resources/project_transfer.h"
#include "storage/schema/schema_file.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/flat_table.h"
#include "web/web_page_service.h"
#include "workflow/collaboration_commands.h"
#include "workflow/project_plan_import.h"
#include "workflow/workflow_commands.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QUrl>

namespace zentra {

void RegisterApplicationServices(TDAppl& appl)
{
    ApplServices& s = appl.Services;
    // One way to end the program: the framework's Terminate, which also ends Qt's loop;
    // a loop asked to end before it started does not start.
    s.RunMessageLoop = [] { return Application()->Terminated() ? 0 : QApplication::exec(); };
    s.EndApplication = [] { Application()->Terminate(); };
    RegisterMainForm(appl);
    RegisterDesktopUser(appl);
    RegisterDemoPlayback(appl);
    s.RefreshResourceFolder = [](TZThread& context, const QString& folder) { RefreshResourceFolder(folder, context); };
    // What a session's end gives back (the schema's open tables, the parameters and the
    // translations), and the how-to list the demonstration shows.
    s.CloseSchemaTables = [](TZServer& application) { CloseSchemaTables(application); };
    s.FreeParameters = [](TZServer& application) { FreeParameters(application); };
    s.FreeTranslations = [](TZThread& session) { FreeTranslations(session); };
    s.FreeHtmlPopup = [](TDAppl& application) {
        if (auto* window = dynamic_cast<TZMainForm*>(application.MainForm.get()))
            CloseHowToList(*window);
    };
    // User messages are translated for the main session and shown to its user: here in the
    // attention box, or at the user's terminal through the server agent.
    s.ShowUserMessage = [&appl](const QString& key, const QString& text) {
        ShowUserMessage(key, {text}, MainUserMessageDelivery(appl));
    };
    // The framework's events: an exception at the boundary of a user action is logged, and
    // the idle event runs the application's idle handler. The framework's application
    // outlives the object, so the handlers look it up each time.
    s.BindApplicationEvents = [](TDAppl&) {
        Application()->OnException = [](TObject*, const std::exception& e) { LogError(e); };
        Application()->OnIdle = [](TObject*, bool& done) {
            if (TDAppl* a = TDAppl::Instance())
                ApplicationIdle(*a);
            done = true;
        };
    };
    s.OpenWithShell = [](const QString& target) {
        OpenOnDesktop(target,
                      WhenTheDesktopHasAProgram([](const QUrl& url) { return QDesktopServices::openUrl(url); }));
    };
    s.ReadApplicationFile = [](const QString& path, ApplSettings& settings) { LoadApplicationFile(path, settings); };
    s.LookUp = [](TZThread& context, const QString& table, const QString& index, const QString& key,
                  const QString& field) { return LookUp(table, index, {key}, field, QString(), &context); };
    // The schema of the application: the server's copy of "data.db" that the start-up has
    // just fetched, else the resource folder's own file. A file that cannot be read stops
    // the start with its reason; an application without one runs without a schema.
    s.LoadSchema = [](TZThread& context) {
        TZServer& application = *context.Application;
        const QString name = QStringLiteral("data.db");
        QString path;
        if (!application.ServerAddress.isEmpty())
            path = ResolvePath(JoinPath(JoinPath(application.ResourceFolder, application.ServerAddress), name));
        if (path.isEmpty() || !QFileInfo::exists(path))
            path = ResolvePath(JoinPath(application.ResourceFolder, name));
        if (!QFileInfo::exists(path)) {  // an application without a dictionary yet
            LogTrace(QStringLiteral("LoadSchema: no \"%1\"").arg(path));
            return;
        }
        auto schema = std::make_shared<TRdb>();
        LoadSchemaFile(*schema, path);
        if (const QString warning = RecordReferencesWarning(*schema, application.Name); !warning.isEmpty())
            LogNotice(warning);
        application.Schema = std::move(schema);
    };
    s.WriteApplicationFile = [](const QString& path, const ApplSettings& settings) {
        SaveApplicationFile(path, settings);
    };
    // A server file of the resource folder, through the transfer the remote layer
    // registers; an empty answer leaves the local copy as it was. A build without the
    // transfer keeps the local copy too: that is its configuration, not a fault, so it
    // is a trace line.
    s.CopyFileFromServer = [](TZThread& context, const QString& name, const QString& target) {
        const std::shared_ptr<ResourceFileTransfer> transfer = ProjectResourceServicesOf(context).Transfer;
        if (!transfer) {
            if (TDAppl* appl = TDAppl::Instance())
                appl->WriteTrace(QStringLiteral("CopyFileFromServer: the file transfer to the server is not "
                                                "available; \"%1\" stays the local copy")
                                     .arg(name));
            return;
        }
        const QByteArray bytes = transfer->Fetch(context, QStringLiteral("Resource"), name, {}, {});
        if (bytes.isEmpty())
            throw Exception(QStringLiteral("The server sent no \"%1\".").arg(name));
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw EFCreateError(target, file.errorString());
    };
}

namespace {

// The parameter and translation rows of a client whose server runs elsewhere: the query
// pages them through the server (the login's session token opens it).
class ClientModeRowSource final : public RowSource {
public:
    explicit ClientModeRowSource(TZThread& session) : m_session(session) {}
    void Run(const QStringList& sqlLines, const std::function<void(const TextRow&)>& onRow) override
    {
        TZQuery query(&m_session);
        query.UseClientMode();
        query.SQL = sqlLines;
        query.Activate(true);
        if (!query.LastError.isEmpty())
            throw Exception(query.LastError);
        if (!query.IsOpen() || !query.PagesRows())
            throw Exception(QStringLiteral("The query did not open"));
        QStringList names;
        for (int i = 0; i < query.FieldCount(); ++i)
            names << query.Pages()->Cache().field(i).fieldName();
        for (query.First(); !query.Eof(); query.Next()) {
            QStringList values;
            for (int i = 0; i < names.size(); ++i)
                values << query.Pages()->Cache().field(i).asString();
            onRow(TextRow(names, values));
        }
    }

private:
    TZThread& m_session;
};

}  // namespace

// The session start-up and login of a client, and what they need of the session pool.
void RegisterStartUpSession(TDAppl& appl, TSessionPool& sessions)
{
    ApplServices& s = appl.Services;
    s.StartUpSession = [&appl](TZThread& context) { appl.StartUpSession(context); };
    s.AcquireSessionContext = [&sessions](const QString& application, const QString& callerType, TZThread* given) {
        return sessions.AcquireSessionContext(application, callerType, given);
    };
    s.MakeRowSource = [](TZThread& context) -> std::unique_ptr<RowSource> {
        if (context.Application && !context.Application->HostedHere)
            return std::make_unique<ClientModeRowSource>(context);
        return std::make_unique<TZQueryRowSource>(&context);
    };
}

ControlRef FormsScriptHost::QueryOwner(ControlRef form) const
{
    return LiveForm(form);
}

TProcedure* FormsScriptHost::FormProcedures(ControlRef form) const
{
    TDForm* live = LiveForm(form);
    return live ? live->Code() : nullptr;
}

ControlRef FormsScriptHost::ParentForm(ControlRef form) const
{
    TDForm* live = LiveForm(form);
    return live ? live->Caller() : nullptr;
}

struct AgentServices {
    AgentServices(TDAppl& appl, std::unique_ptr<FormsScriptHost> given)
        : appl(appl), host(given ? std::move(given) : std::make_unique<FormsScriptHost>(appl)),
          remote(appl, ExecuteReceivedCommand, RemotePortsOf(appl)), forms(appl, engine)
    {}
    ~AgentServices()
    {
        schedulerTimer.reset();  // its tick uses everything below
        webPages.reset();        // as do its requests and the remote service's
        remote.Host().Server().Stop();
        // A program that ends without the session's shut-down (an error path, a test) still
        // frees the agents made on this engine while the engine lives; nothing is written.
        for (int i = 0; i < appl.ServerCount(); ++i)
            FreeApplicationAgents(*appl.Server(i), [](TAgent* agent, bool) { FreeAgent(agent, false, nullptr); });
        RegisterLoginServices(nullptr);
        ForgetAgentEngine(appl);
        host->SetFormData(nullptr);
        UnbindTableEvents(appl);
    }
    TDAppl& appl;
    std::unique_ptr<FormsScriptHost> host;  // the engine's host; outlives it
    ScriptEngine engine{host.get()};
    TScriptClasses classes{engine};  // goes before the engine
    TApplRemote remote;
    FormRuntime forms;                               // its forms go before the engine that compiled their code
    TFormScriptData formData{forms};                 // what scripts read of the forms
    std::unique_ptr<TWebPageDaemon> webPages;        // stops first: its requests use all of the above
    std::unique_ptr<SchedulerTimer> schedulerTimer;  // the hosted application's scheduler agent's
};

void AgentServicesDeleter::operator()(AgentServices* services) const
{
    delete services;
}

AgentServicesPtr RegisterAgentServices(TDAppl& appl, TSessionPool* sessions, std::unique_ptr<FormsScriptHost> host)
{
    AgentServicesPtr agents(new AgentServices(appl, std::move(host)));
    // Before every part's built-ins: the planning, device and tool-window commands say what
    // they wait for until their part takes them over.
    RegisterWaitingCommands(agents->engine);
    RegisterLibraryBuiltins(agents->engine);
    RegisterErpHelpers(agents->engine);
    RegisterAgentCommands(agents->engine, appl.State<BuiltinPorts>());
    RegisterWorkflowCommands(agents->engine);
    RegisterCollaborationCommands(agents->engine, appl.State<CollaborationPorts>());
    RegisterMailCommands(agents->engine);
    RegisterProjectPlanCommands(agents->engine);
    RegisterDocumentServices(appl, agents->engine, agents->forms);
    WireScriptServices(appl, agents->engine);
    RegisterScriptClasses(agents->engine, appl, agents->classes);
    RegisterFormPorts(appl, agents->forms);
    RegisterDocumentWindows(agents->forms);
    ConnectRecordLocks(agents->forms);
    appl.State<TerminalAgentPorts>().RereadJobLists = [&forms = agents->forms] { forms.RereadBrowses(); };
    reports::AddReportElements(agents->forms.Elements);
    RegisterFormMenus(appl, agents->forms);
    RegisterFormFieldValueBuiltins(agents->engine, agents->forms);
    RegisterFormControls(agents->forms);
    RegisterFormEventDispatch(agents->forms);
    // Table events post on the hosting instance before the tables' scripts run.
    BindTableEvents(appl, agents->engine);
    // A printed form opens in the browser of the person at the screen.
    RegisterFormPrintBuiltin(agents->forms, [&appl](const QString& page) {
        if (ui::IsInteractive() && appl.Services.OpenWithShell)
            appl.Services.OpenWithShell(page);
    });
    RegisterPanelPrintBuiltin(agents->forms);
    RegisterBrowseBuiltins(agents->forms);
    // Report forms show, print and page their reports; after the built-ins it takes over
    // for report forms.
    RegisterReportWindows(agents->forms);
    RegisterMetricWindows(agents->forms);
    // Telephone lines for scripts, on the simulated provider.
    RegisterTelephony(appl, agents->engine, agents->forms);
    // The camera window, on the machine's cameras or the simulated one.
    RegisterCamera(appl, agents->engine, agents->forms);
    RegisterSchedulerViewWiring(agents->forms);
    RegisterPlanningWiring(appl, agents->forms);
    // The mail viewer, composer, folder lists and picture viewer.
    RegisterMailWindowsWiring(appl, agents->engine);
    // The dashboards' charts, boxes and data element wizard take over their commands.
    RegisterDashboards(agents->engine);
    RegisterCubeWiring(agents->forms);
    // The developers' tools and the debugger of the screen's thread.
    RegisterDeveloperTools(agents->engine, appl, agents->forms,
                           {[&appl](const QString& statement) { appl.WriteTransaction(statement); },
                            [&appl] { return appl.BackupFolder(); }});
    // The form designer, its inspector and its menu codes.
    RegisterDesignerWiring(appl, agents->engine, agents->forms);
    // The activity window behind the job list, the guide's lines and the forms of a job.
    RegisterWorkflowPortsWiring(appl);
    RegisterActivityWiring(appl, agents->engine, agents->forms);
    RegisterRulesWiring(agents->engine);
    RegisterCoordinatorWiring(agents->engine);
    RegisterDiagramsWiring(agents->forms);
    agents->host->SetFormData(&agents->formData);
    agents->forms.FormFreed = [host = agents->host.get()](TDForm& form) { host->Queries().FreeOwnedBy(&form); };
    RegisterAgentPorts(appl, agents->engine);
    if (sessions) {
        agents->remote.AcquireContext = [sessions](TZServer& application) {
            return sessions->AcquireSessionContext(application.Name, QStringLiteral("exe"));
        };
        agents->remote.ReleaseContext = [sessions](TZThread* context) { sessions->ReleaseSessionContext(context); };
    }
    agents->remote.Install();
    ApplServices& s = appl.Services;
    s.StartFixedAgent = [](TZServer& application, const AgentSpec& spec) { StartFixedAgent(application, spec); };
    // Agents are freed only when the session ends. The scheduler's tick runs on its own
    // thread and works on them (a planner's activation holds its agent), so it is stopped,
    // and its running tick waited for, before the first agent goes.
    s.FreeAgents = [a = agents.get(), &appl](TZServer& application) {
        a->schedulerTimer.reset();
        FreeApplicationAgents(application,
                              [&appl](TAgent* agent, bool flush) { FreeAgent(agent, flush, appl.MainContext); });
    };
    // The slot's arguments are the action's parameters: the action's name is parameter 1.
    s.SendAgentMessage = [](TZThread& context, const QString& agent, const QString& address,
                            const QStringList& arguments) {
        SendAgentMessage(agent, arguments.value(1), arguments, address, arguments.value(0), true, false, context);
    };
    // The idle poll's request: caller and sender are the session key; the reply is kept.
    s.SendAgentRequest = [](TZThread& context, const QString& agent, const QString& action,
                            const QStringList& arguments, const QString& address) {
        return SendAgentMessage(agent, action, arguments, address, context.SessionKey, true, false, context);
    };
    s.FreeRemoteService = [remote = &agents->remote](TDAppl&) { remote->Host().Server().Stop(); };
    // A planner whose scheduler was left on is loaded with its variables at start-up, so
    // the scheduler's ticks find it running.
    s.StartPlannerAgent = [&appl](TZServer& application, const ResultRow& row) {
        TZThread* context = appl.MainContext;
        if (!context || context->Application != &application)
            return;
        if (const AgentLease planner = LeaseAgent(row.value(QStringLiteral("AG_NAME")), QString(), *context))
            planner->SetTypeName(QStringLiteral("Planner"));
    };
    s.StartSchedulerTimer = [a = agents.get(), &appl](TZServer& application) {
        a->schedulerTimer = StartSchedulerTimer(
            application, [&appl, acquire = a->remote.AcquireContext, release = a->remote.ReleaseContext] {
                SchedulerTimerTick(appl, acquire, release);
            });
    };
    s.CreateHttpDaemon = [a = agents.get(), sessions](TDAppl& appl) {
        if (!sessions || a->webPages)
            return;
        TWebPageServices pages;
        pages.sessions = sessions;
        pages.engine = &a->engine;
        pages.forms = &a->forms;
        pages.logins = &a->remote.Tokens().Throttle();  // one back-off for both kinds of login
        // The pages show the main window's menu, handed over from the window's thread.
        if (auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get()))
            pages.menu = WebMenuSourceOf(window->WebMenu);
        a->webPages = StartWebPageDaemon(appl, appl.MainContext, std::move(pages));
    };
    // The server agent's query services, which let go of what they keep for a session once
    // its token ends.
    RegisterQueryServices(&agents->remote.Tokens());
    // Each installed application reaches its server through the remote service (its
    // client-mode queries, its forms' rows and saves, its resource files), and keeps its
    // persistent agents' variables in its OV_STATUS rows.
    s.PrepareApplication = [transfer = MakeRemoteResourceTransfer(),
                            statusRows = std::make_shared<TZQueryAgentStatusStore>(),
                            engine = &agents->engine](TZServer& application) {
        application.State<ServerAgentLink>().Send = SendToServerAgent;
        application.State<ServerAgentLink>().SendForBytes = SendToServerAgentForBytes;
        application.State<ProjectResourceServices>().Transfer = transfer;
        application.State<AgentStatusRows>().Store = statusRows;
        RegisterTableEventDispatch(application, *engine);
    };
    // The server agent's other services and the terminal agent's client side.
    RegisterAgentServiceFamilies(appl);
    RegisterAdministration(appl, agents->engine);
    // The user actions of the server agent and the password change that calls them.
    RegisterUserActionServices(appl);
    RegisterRelatedRecords();
    // The login and logout actions, with the session tokens of this process's server.
    RegisterLoginServices(&agents->remote.Tokens());
    s.SendLogin = [](TZThread& context, const QStringList& arguments) { return SendLoginRequest(context, arguments); };
    s.ForgetLogin = [](TZThread& context) { ForgetLoginToken(context); };
    return agents;
}

AgentServicesPtr RegisterAllServices(TDAppl& appl, TSessionPool& sessions, std::unique_ptr<FormsScriptHost> host)
{
    RegisterApplicationServices(appl);
    WireBuiltinPorts(appl);
    RegisterSessionServices(appl, &sessions);
    RegisterStoragePorts(appl);
    AgentServicesPtr agents = RegisterAgentServices(appl, &sessions, std::move(host));
    RegisterStartUpSession(appl, sessions);
    return agents;
}

QString MissingServicesMessage(const TDAppl& appl)
{
    const QStringList missing = appl.Services.MissingRequired();
    if (missing.isEmpty())
        return {};
    return QStringLiteral("the start cannot go on: no implementation is registered for the required service%1 %2")
        .arg(missing.size() == 1 ? QString() : QStringLiteral("s"), missing.join(QStringLiteral(", ")));
}

int StartApplication(const QStringList& arguments)
{
    // Widgets only where somebody can see and answer them: without a display (the
    // offscreen platform) dialogs would wait for ever, so the model runs bare.
    const QString platform = QGuiApplication::platformName();
    // The start-up benchmark's probe wants the windows a user would see, on any platform.
    ui::SetInteractive(IsGuiMode()
                       && ((platform != u"offscreen" && platform != u"minimal") || FirstWindowProbeAsked()));
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    if (const QString missing = MissingServicesMessage(appl); !missing.isEmpty()) {
        appl.ReportStartError(missing);
        return kMissingServicesExitCode;
    }
    // The shared dialogs translate their texts with the main session's table, once login
    // has loaded it; before that they show the codes.
    appl.State<SharedDialogPorts>().MainMessages = [&appl]() -> TUMessagesPtr {
        const TZThread* main = appl.MainContext;
        return main && main->Translations ? main->Translations->Get() : nullptr;
    };
    const int exitCode = appl.Start(arguments);
    appl.State<MainThreadPosts>().Close();  // threads still running may no longer post to the window
    return exitCode;
}

}  // namespace zentra
