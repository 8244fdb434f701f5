#include "devtools/developer_commands.h"

#include "agents/agent.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "cube/mis_query_page.h"
#include "cube/mis_visual_query.h"
#include "designer/form_design.h"
#include "designer/translate_mode.h"
#include "devtools/action_catalogue.h"
#include "devtools/agent_debug_run.h"
#include "devtools/code_editor.h"
#include "devtools/code_window.h"
#include "devtools/control_panel.h"
#include "devtools/data_frame_wizard.h"
#include "devtools/debugger.h"
#include "devtools/field_description.h"
#include "devtools/form_wizards.h"
#include "devtools/language_expression.h"
#include "devtools/library_utilities.h"
#include "devtools/sql_executor.h"
#include "documents/document_client.h"
#include "documents/document_store.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "platform/base/codepage.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/db/connection.h"
#include "platform/ui/peer.h"
#include "platform/ui/window_placement.h"
#include "reports/default_forms.h"
#include "script/builtin_signature.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "storage/resources/project_folders.h"
#include "storage/resources/project_resources.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_rewrite.h"
#include "storage/sql/transaction_file_replay.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>

namespace zentra {

namespace {

const QString kMessage = QStringLiteral("A_USERS_MESSAGE");

// The developer right, checked where the command runs: anyone else is told and refused.
bool allowed(const CommandCall& call)
{
    if (MayDevelop(call.session))
        return true;
    UserAtScreen().ShowMessage(kMessage, QStringLiteral("You must have the \"Developer\" role!"));
    return false;
}

TZServer& applicationOf(const CommandCall& call)
{
    if (!call.session || !call.session->Application)
        throw EScriptError(QStringLiteral("The command %1 needs the session of an application").arg(call.name));
    return *call.session->Application;
}

// Windows need the program's widgets (a client, or an offscreen one); a server has none.
void needScreen(const CommandCall& call)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EScriptError(QStringLiteral("The command %1 opens a window, which needs the screen").arg(call.name));
}

QStringList column(TZThread* session, const QString& sql, const QStringList& values = {})
{
    TZQuery query(session);
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    // A client's rows come through the server.
    query.UseClientMode();
    query.Activate(true);
    if (!query.IsOpen())
        throw std::runtime_error("the query was refused");
    QStringList read;
    for (query.First(); !query.Eof(); query.Next())
        read << query.Field(0).asString();
    return read;
}

// The project's files of a kind: those the database registers and those in the resource
// folder (and, for pages, its HTML folder), each name once, in order.
QStringList projectFiles(TZThread* session, const char* extension)
{
    QStringList names;
    try {
        names =
            column(session, QStringLiteral("SELECT FILE_NAME FROM OV_DOC WHERE (FILE_NAME LIKE :P) ORDER BY FILE_NAME"),
                   {u'%' + QLatin1String(extension)});
    } catch (const std::exception&) {
        // A database without the documents' table still has its folder.
    }
    if (session && session->Application && !session->Application->ResourceFolder.isEmpty()) {
        const QDir folder(ResolvePath(session->Application->ResourceFolder));
        const QStringList filter{u'*' + QLatin1String(extension)};
        names += folder.entryList(filter, QDir::Files, QDir::Name | QDir::IgnoreCase);
        if (qstrcmp(extension, ".HTM") == 0)
            for (const QString& page : QDir(folder.filePath(QStringLiteral("HTML")))
                                           .entryList(filter, QDir::Files, QDir::Name | QDir::IgnoreCase))
                names << QStringLiteral("HTML/") + page;
    }
    QStringList unique;
    for (const QString& name : names)
        if (!unique.contains(name, Qt::CaseInsensitive))
            unique << name;
    unique.sort(Qt::CaseInsensitive);
    return unique;
}

QStringList listOf(TZThread* session, int kind)
{
    const auto files = [session](const char* extension) { return projectFiles(session, extension); };
    switch (kind) {
    case panel::Menus: return files(".MN");
    case panel::Forms: return files(".FM");
    case panel::Scripts: return files(".CD");
    case panel::Html: return files(".HTM");
    case panel::AgentPrototypes:
        return column(session, QStringLiteral("SELECT AG_NAME FROM OV_AGENT WHERE ((AG_ID IS NULL) OR (AG_ID = '')) "
                                              "ORDER BY AG_NAME"));
    case panel::Packages: return column(session, QStringLiteral("SELECT PTITLE FROM OV_PACKAGE ORDER BY PTITLE"));
    case panel::Tables: {
        QStringList names;
        if (session && session->Application && session->Application->Schema)
            for (const auto& table : session->Application->Schema->tables)
                names << table->name;
        names.sort(Qt::CaseInsensitive);
        return names;
    }
    default: return {};
    }
}

QString varReader(TAgent& agent, const QString& name, int element)
{
    return agent.GetVar(name, element);
}

// The panel open now, whose tree a published file changes.
QPointer<ControlPanel> g_openPanel;

// A file is sent to the server as the application's resource from the project's server
// folder; the server takes it from developers and administrators only.
void publishResourceFile(CodeWindow& window, TZThread* session)
{
    if (!session || !session->Application)
        return;
    const QFileInfo file(window.filePath());
    if (window.filePath().isEmpty() || QDir(file.absolutePath()) != QDir(ResolvePath(ServerCopyFolderOf(*session)))) {
        UserAtScreen().ShowMessage(kMessage, QStringLiteral("Only a saved file of the project's server folder (%1) is "
                                                            "published")
                                                 .arg(ResolvePath(ServerCopyFolderOf(*session))));
        return;
    }
    if (!UserAtScreen().Confirm(QStringLiteral("It's ok to publish?")))
        return;
    SaveResourceToServer(file.fileName(), QString(), *session);
    if (g_openPanel)
        g_openPanel->buildTree();
}

// Every file of the project's server folder sent to the server as a resource.
QString importResourceFiles(TZThread* session)
{
    if (!session || !session->Application)
        return {};
    // The files live with the server, which registers them where they are: this program when
    // it hosts the application (an offline set-up has no server to ask), else the server.
    const QString count =
        session->Application->HostedHere
            ? QString::number(ImportResourceDocuments(*session))
            : SendDocumentAction(*session, QStringLiteral("import_res_files"), {}).value(1, QStringLiteral("0"));
    return QStringLiteral("%1 resource files were registered as documents").arg(count);
}

// A project file as the server has it: fetched, with the session's rights, into the
// project's copy of the server's files (a developer's copy there is kept as it is), where
// a save keeps it and "Publish Resource File" sends it back. Empty when the server has no
// such file for this session (a file of the project's own folder, not published yet, or a
// page of its HTML folder).
QString serverCopyOf(TZThread* session, const QString& name)
{
    if (!session || !session->Application || !IsPlainFileName(name))
        return {};
    QString bare = name;
    if (!ResourceFileExists(bare, *session))
        return {};
    const QString path = ResolvePath(JoinStoredPath(ServerCopyFolderOf(*session), bare));
    return QFileInfo(path).isFile() ? path : QString();
}

// The code window on a file of the project, or on a new text.
void openCodeEditor(ScriptEngine& engine, TZThread* session, const QString& name)
{
    auto* window = new CodeWindow(engine, UserAtScreen());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->frame()->setSession(session);
    if (session && session->Application)
        window->setProjectFolder(ResolvePath(session->Application->ResourceFolder));
    if (!name.isEmpty()) {
        const QString fetched = serverCopyOf(session, name);
        if (!(fetched.isEmpty() ? window->openProjectFile(name) : window->loadFile(fetched))) {
            delete window;
            return;
        }
    }
    window->frame()->onPublishResource = [window, session] { publishResourceFile(*window, session); };
    ShowToolWindow(window);
}

// The texts of agent code read from a file, as the editor shows them.
AgentCodeParts agentPartsFromFile(ScriptEngine& engine, const QString& path, TZThread* session)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EScriptError(QStringLiteral("%1 cannot be read").arg(path));
    TAgent parsed(engine);
    parsed.SetVar(QStringLiteral("__code"), 0, session, cp1253::decode(file.readAll()));
    parsed.ParseAgentInfo(session);
    return SplitAgentCode([&parsed](const QString& var, int element) { return parsed.GetVar(var, element); });
}

// An agent prototype's code in agent mode; Save parses it and stores the changed
// variables on the server, which takes them from developers and administrators only.
void openAgentEditor(ScriptEngine& engine, TZThread* session, const QString& name)
{
    if (!session || !session->Application)
        return;
    auto* window = new CodeWindow(engine, UserAtScreen());
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto agent = std::make_shared<TAgent>(engine);
    agent->Name = name;
    if (!name.isEmpty()) {
        FetchAllVars(*agent, name, *session);
        // Opened without its variables, the editor would show the default blocks, and a
        // save would put them in place of the prototype's code.
        if (agent->Store().VarCount() == 0) {
            delete window;
            UserAtScreen().ShowMessage(
                kMessage, QStringLiteral("The agent prototype %1 could not be read from the server").arg(name));
            return;
        }
    }
    const QString table = agent->GetVar(QStringLiteral("PR_TNAME"), 0);
    QString key = table;
    if (const TRdb* schema = session->Application->Schema.get())
        if (const TSTable* t = schema->FindTable(table); t && !t->ufname.isEmpty())
            key = t->ufname;
    window->frame()->loadAgent(
        SplitAgentCode([agent](const QString& var, int element) { return varReader(*agent, var, element); }),
        agent->GetVar(QStringLiteral("PR_FNAME"), 0), table, key);
    QStringList prototypes;
    try {
        prototypes = listOf(session, panel::AgentPrototypes);
    } catch (const std::exception&) {
        // Without the list the picker stays empty; the agent's own code is still there.
    }
    window->frame()->setPrototypes(prototypes);
    // Another prototype's code in place of this agent's, which keeps its name and
    // description; a Save then stores it.
    window->frame()->onSelectPrototype = [window, agent, session, table, key](const QString& prototype) {
        if (!UserAtScreen().Confirm(QStringLiteral("Are you sure?\nThe Agent will be overridden!")))
            return;
        const QString ownName = agent->Name;
        const QString description = agent->GetVar(QStringLiteral("AgentDescr"), 0);
        FetchAllVars(*agent, prototype, *session);
        agent->Name = ownName;
        agent->SetVar(QStringLiteral("AgentDescr"), 0, session, description);
        window->frame()->loadAgent(
            SplitAgentCode([agent](const QString& var, int element) { return varReader(*agent, var, element); }),
            agent->GetVar(QStringLiteral("PR_FNAME"), 0), table, key);
        window->editor()->document()->setModified(true);
    };
    window->setWindowTitle(QStringLiteral("%1 - %2").arg(name, QStringLiteral("OrvoScript")));
    window->frame()->onSave = [window, agent, session] {
        agent->SetVar(QStringLiteral("__code"), 0, session, window->frame()->storeAgentCode());
        agent->ParseAgentInfo(session);
        SendUpdateInfo(*agent, *session);
        window->editor()->document()->setModified(false);
    };
    window->frame()->onRunAgent = [&engine, window, agent, session] {
        if (!RunAgentUnderDebugger(engine, *agent, window->frame()->storeAgentCode(), session))
            UserAtScreen().ShowMessage(kMessage, QStringLiteral("An agent is being debugged already, or this screen "
                                                                "has no debugger"));
    };
    window->frame()->onLoadFromFile = [&engine, window, session,
                                       processForm = agent->GetVar(QStringLiteral("PR_FNAME"), 0), table, key] {
        FileQuestion question;
        question.Title = QStringLiteral("Load from file");
        question.Filter = QStringLiteral("OrvoScript (*.cd)|*.cd|All files (*.*)|*.*");
        const std::optional<QString> path = UserAtScreen().ChooseFile(question);
        if (!path)
            return;
        try {
            window->frame()->loadAgent(agentPartsFromFile(engine, *path, session), processForm, table, key);
            window->editor()->document()->setModified(true);
        } catch (const std::exception& e) {
            UserAtScreen().ShowMessage(kMessage, QString::fromUtf8(e.what()));
        }
    };
    // The catalogue entry starts the agent by its name, described as the agent is (by
    // its name when it has no description).
    window->frame()->onPublishAgent = [agent, session] {
        const QString description = agent->GetVar(QStringLiteral("AgentDescr"), 0).trimmed();
        const QString refusal = PublishToActionMap(*session, description.isEmpty() ? agent->Name : description,
                                                   AgentStartCommand(agent->Name));
        if (!refusal.isEmpty())
            UserAtScreen().ShowMessage(kMessage, refusal);
    };
    ShowToolWindow(window);
}

// The library utilities over the session's server: its rows come through the server, and
// its documents and rights are made by the server's document actions, which check who
// asks.
void openLibraryUtilities(TZThread* session)
{
    LibraryUtilitiesPort port;
    port.users = [session] { return column(session, QStringLiteral("SELECT UNAME FROM OV_USER")); };
    port.positions = [session] { return column(session, QStringLiteral("SELECT POS_D FROM OV_POS")); };
    port.select = [session](const QString& sql) {
        TZQuery query(session);
        query.SQL = TextLines(sql);
        query.UseClientMode();
        query.Activate(true);
        if (!query.IsOpen())
            throw EScriptError(query.LastError.isEmpty() ? QStringLiteral("The query was refused") : query.LastError);
        LibraryRows rows;
        for (int i = 0; i < query.fieldCount(); ++i)
            rows.columns << query.field(i).fieldName();
        for (query.First(); !query.Eof(); query.Next()) {
            QStringList row;
            for (int i = 0; i < query.fieldCount(); ++i)
                row << query.field(i).asString();
            rows.rows.push_back(row);
        }
        return rows;
    };
    port.documentFromRecord = [session](const QString& table, const QString& key, const QString& form,
                                        const QString& description) {
        return SendDocumentAction(*session, QStringLiteral("document_from_rec"),
                                  {table, key, form, description, QString(), QString()})
            .value(0);
    };
    port.grant = [session](const QString& document, const QString& user, const QString& position,
                           const QStringList& flags) {
        SendDocumentAction(*session, QStringLiteral("set_document_perm"),
                           QStringList{document, user, position} + flags);
    };
    auto* window = new LibraryUtilitiesWindow(std::move(port), UserAtScreen());
    window->setAttribute(Qt::WA_DeleteOnClose);
    ShowToolWindow(window);
}

// The query builder of the MIS designer in a dialog: its SQL, or none when cancelled.
std::optional<QString> designQueryOn(TZThread* session, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Design Query"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* page = new cube::MisQueryPage(&dialog);
    const TRdb* schema = session && session->Application ? session->Application->Schema.get() : nullptr;
    page->SetView(cube::MisSchemaView(schema, true));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(page);
    layout->addWidget(buttons);
    dialog.resize(820, 560);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return cube::DesignedSql(page->Query(), page->View());
}

// The SQL executor over the session: every statement runs on it in client mode, so a
// client's go through the server under its statement rules.
SqlExecutorWindow* openSqlExecutor(FormRuntime& forms, const DeveloperHost& host, TZThread* session)
{
    SqlExecutorPort port;
    port.select = [session](const QString& sql) {
        TZQuery query(session);
        query.SQL = TextLines(sql);
        query.Silent = true;
        query.FetchRowCount = kExecutorRowLimit;
        query.UseClientMode();
        query.Activate(true);
        if (!query.LastError.isEmpty() || !query.IsOpen())
            throw EScriptError(query.LastError.isEmpty() ? QStringLiteral("The query was refused") : query.LastError);
        SqlRows rows;
        for (int i = 0; i < query.fieldCount(); ++i)
            rows.columns << query.field(i).fieldName();
        rows.recordCount = query.RecordCount();
        for (query.First(); !query.Eof() && int(rows.rows.size()) < kExecutorRowLimit; query.Next()) {
            QStringList row;
            for (int i = 0; i < query.fieldCount(); ++i)
                row << query.field(i).asString();
            rows.rows.push_back(row);
        }
        return rows;
    };
    port.execute = [session, write = host.writeTransaction](const QString& sql) {
        TZQuery query(session);
        query.SQL = TextLines(sql);
        query.Silent = true;
        query.UseClientMode();
        qint64 changed = -1;
        // The application hosted here runs it on the session's own connection, which
        // counts the rows; the server does not say how many its statement changed.
        if (!query.InClientMode() && session->Connection)
            changed = session->Connection->execute(sql::RewriteForExecute(query.Dialect, query.SQL).join(u'\n'));
        else
            query.Execute();
        if (write)
            write(sql);
        return changed;
    };
    port.createBrowser = [&forms, session](const QString& table, const QStringList& lines) {
        reports::DefaultFormQuery query;
        if (table.isEmpty()) {
            query.sql = lines;
        } else {
            const QString name = reports::SchemaTable(*session, table).name;
            query.table = name;
            query.formFile = QStringLiteral("_BROWSE.FM");
            query.editFormFile = QStringLiteral("_EDIT.FM");
            query.sql = QStringList{QStringLiteral("select * from [%1]").arg(name)};
            query.caption = name;
        }
        reports::GenerateBrowseForm(forms, *session, query, table.isEmpty());
        if (!table.isEmpty()) {
            // The record form the double click opens, made new beside the browse.
            reports::CreateEditForm(forms, *session, query.table, query.editFormFile);
            forms.Engine().RunCommandText(QStringLiteral("call OpenFormTop(\"ptBrowse\",\"_BROWSE.FM\",\"QRY.DATA\")"),
                                          nullptr, session);
        }
    };
    port.createReport = [&forms, session](const QStringList& lines) {
        reports::DefaultFormQuery query;
        query.sql = lines;
        reports::GenerateReportForm(forms, *session, query, true);
    };
    port.runTransactionFile = [session, folder = host.backupFolder] {
        RunTransactionFile(folder ? folder() : QString(), *session);
    };
    port.updateRecords = [session](const QString& table, const QString& sql) {
        SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("update_records"), {table, sql}, QString(),
                         session->SessionKey, false, false, *session);
    };
    port.designQuery = [session](QWidget* parent) { return designQueryOn(session, parent); };
    auto* window = new SqlExecutorWindow(std::move(port), UserAtScreen());
    window->setAttribute(Qt::WA_DeleteOnClose);
    ShowToolWindow(window);
    return window;
}

void openControlPanel(ScriptEngine& engine, ProcessContext& appl, TZThread* session)
{
    // One panel at a time, over the session that opened it last.
    QPointer<ControlPanel>& open = g_openPanel;
    if (open)
        open->close();
    ControlPanelPort port;
    port.list = [session](int kind) { return listOf(session, kind); };
    port.runCommand = [&engine, session](const QString& command) {
        try {
            engine.RunCommandText(command, nullptr, session);
        } catch (const std::exception& e) {
            UserAtScreen().ShowMessage(kMessage, QString::fromUtf8(e.what()));
        }
    };
    port.hasCommand = [&engine](const QString& command) { return engine.commands().contains(command); };
    port.importResFiles = [session] { return importResourceFiles(session); };
    port.openCodeEditor = [&engine, session](const QString& file) { openCodeEditor(engine, session, file); };
    port.openAgent = [&engine, session](const QString& agent) { openAgentEditor(engine, session, agent); };
    port.deleteAgent = [session](const QString& name) {
        const CommandReply reply =
            SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("delete_agent_prototype"), {name}, QString(),
                             session->SessionKey, true, false, *session);
        return reply && GetCommandString(*reply, 1) != u"error";
    };
    ControlPanelFlags flags;
    flags.applicationName = session->Application->Name;
    flags.demoApplication = appl.DemoApplication;
    open = new ControlPanel(std::move(port), flags, UserAtScreen());
    open->setAttribute(Qt::WA_DeleteOnClose);
    open->resize(820, 600);
    ShowToolWindow(open);
}

}  // namespace

QString PathInsideApplication(const TZServer& application, const QString& name)
{
    QStringList folders;
    for (const QString& folder : {application.ResourceFolder, application.MyEditsFolder})
        if (!folder.isEmpty())
            folders << ResolvePath(folder);
    return name.isEmpty() ? QString() : PathInsideFolders(name, folders);
}

void RegisterDeveloperTools(ScriptEngine& engine, ProcessContext& appl, FormRuntime& forms, DeveloperHost host)
{
    RegisterActionCatalogueActions();
    RegisterFieldDescriptionAction();
    RegisterLanguageExpressionAction();
    auto& commands = engine.commands();
    commands.add(QStringLiteral("show_developer"), [&appl](CommandCall& call) {
        if (!allowed(call))
            return;
        needScreen(call);
        applicationOf(call);
        openControlPanel(call.engine, appl, call.session);
    });
    commands.add(QStringLiteral("OpenCodeEditor"), [](CommandCall& call) {
        if (!allowed(call))
            return;
        needScreen(call);
        openCodeEditor(call.engine, call.session, call.args.at(0));
    });
    commands.add(QStringLiteral("ExportAgentCode"), [](CommandCall& call) {
        if (!allowed(call))
            return;
        const QString path = PathInsideApplication(applicationOf(call), call.args.at(1));
        if (path.isEmpty())
            throw EScriptError(QStringLiteral("%1 is not a file of the application's folders").arg(call.args.at(1)));
        TAgent agent(call.engine);
        // Without the server's copy there is no code to write: an empty file would pass for it.
        if (!FetchAllVars(agent, call.args.at(0), *call.session) || agent.Store().VarCount() == 0)
            throw EScriptError(QStringLiteral("The agent %1 could not be read from the server").arg(call.args.at(0)));
        agent.SaveCodeToFile(path);
    });
    commands.add(QStringLiteral("ReplaceAgentPrototype"), [](CommandCall& call) {
        if (!allowed(call))
            return;
        TZServer& application = applicationOf(call);
        TZThread& session = *call.session;
        const QString name = call.args.at(0);
        const QString path = PathInsideApplication(application, call.args.at(1));
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            throw EScriptError(QStringLiteral("The code of %1 cannot be read from %2").arg(name, call.args.at(1)));
        const QString code = cp1253::decode(file.readAll());
        // The prototype is created when the server has none; an existing one keeps its
        // row and gets the new code, so a refused or failed store leaves the old code.
        const QStringList existing = column(
            &session,
            QStringLiteral("SELECT AG_NAME FROM OV_AGENT WHERE (AG_NAME = :N) AND ((AG_ID IS NULL) OR (AG_ID = ''))"),
            {name});
        if (existing.isEmpty()) {
            const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("create_agent"),
                                                        {name, QString(), application.ServerAddress, session.UserName,
                                                         QStringLiteral("TERMINAL_AG.") + session.LoginName, QString(),
                                                         session.UserName, QString()},
                                                        QString(), session.SessionKey, true, false, session);
            if (!reply || GetCommandString(*reply, 1) == u"error") {
                UserAtScreen().ShowMessage(
                    kMessage, QStringLiteral("The server refused to create the agent prototype %1").arg(name));
                return;
            }
        }
        TAgent agent(call.engine);
        agent.Name = name;
        agent.SetVar(QStringLiteral("__code"), 0, &session, code);
        agent.ParseAgentInfo(&session);
        agent.Name = name;
        SendUpdateInfo(agent, session);
    });
    // The script's name and the control panel's for the same window.
    for (const char* name : {"ExecuteQuery", "OpenRemoteSqlExecutor"})
        commands.add(QString::fromLatin1(name), Takes(), [&forms, host](CommandCall& call) {
            if (!allowed(call))
                return;
            needScreen(call);
            applicationOf(call);
            openSqlExecutor(forms, host, call.session);
        });
    commands.add(QStringLiteral("DesignQuery"), Takes(), [&forms, host](CommandCall& call) {
        if (!allowed(call))
            return;
        needScreen(call);
        applicationOf(call);
        openSqlExecutor(forms, host, call.session)->designQuery();
    });
    using namespace builtin_kinds;
    commands.add(QStringLiteral("CreateEditForm"), Takes(Text, Text), [&forms](CommandCall& call) {
        if (!allowed(call))
            return;
        applicationOf(call);
        reports::CreateEditForm(forms, *call.session, call.args.at(0), call.args.at(1));
    });
    RegisterFormWizardCommands(engine, forms, [](const CommandCall& call) { return allowed(call); });
    RegisterFieldDescriptionCommand(engine, forms, [](const CommandCall& call) { return allowed(call); });
    // The designer's translation mode edits the pressed text's translation.
    design::SetLanguageExpressionEditor([](TControl& element) { EditLanguageExpression(element); });
    // The designer's insert of a data frame opens the wizard over the form's schema.
    design::SetDataFrameWizard([](int kind, TDForm& form, TControl* first) -> TControl* {
        TZThread* session = form.Session();
        const TRdb* schema = session && session->Application ? session->Application->Schema.get() : nullptr;
        return RunDataFrameWizard(kind, form, first, schema);
    });
    // The inspector's "OrvoScript": the form's code lines in the code editor; what the
    // developer leaves there when the window closes is the form's code, written with it.
    design::SetFormCodeEditor([&engine](TDForm& form) {
        CodeWindow window(engine, UserAtScreen(), QApplication::activeWindow());
        window.setWindowTitle(QStringLiteral("OrvoScript : ") + form.ResourceName());
        const QString before = form.Desc.CodeLines.join(u'\n');
        window.editor()->setPlainText(before);
        window.exec();
        const QString after = window.editor()->toPlainText();
        if (after == before)
            return false;
        form.Desc.CodeLines = after.split(u'\n');
        return true;
    });
    // What the control panel's "Import Res Files" does, for the scripts that set up a project.
    commands.add(QStringLiteral("ImportResFiles"), [](CommandCall& call) {
        if (!allowed(call))
            return;
        applicationOf(call);
        LogTrace(importResourceFiles(call.session));
    });
    commands.add(QStringLiteral("OpenLibraryUtilities"), [](CommandCall& call) {
        if (!allowed(call))
            return;
        needScreen(call);
        applicationOf(call);
        openLibraryUtilities(call.session);
    });
    // The debugger holds the runs of the screen's thread for the developers among its
    // sessions; only where someone sees the screen, since a held run waits for a key.
    if (ui::IsInteractive()) {
        // One per program: a new registration (a new engine) replaces the last.
        static std::unique_ptr<DeveloperDebugger> debugger;
        debugger.reset();
        debugger = std::make_unique<DeveloperDebugger>(engine);
        debugger->Install();
    }
}

}  // namespace zentra
