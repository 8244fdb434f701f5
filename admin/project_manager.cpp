/*
 * Shows the installed applications in a list and carries out the menu's actions on the selected
 * one. Each action gets its project from selection(), does its folder and flag work through the
 * project folder functions and its settings through writeServerSettings, and reports failures as a
 * message. Running sessions, servers and the settings wizard is left to the callbacks in
 * m_actions, and an empty callback is skipped. The rows are rebuilt from the ProcessContext's
 * servers, while m_selected, m_serverStarted and m_kernelRefreshFailed carry state from one action
 * to the next.
 */
#include "admin/project_manager.h"

#include "admin/installation_settings.h"
#include "admin/platform_database.h"
#include "admin/project_folders.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/path_resolver.h"

#include <QAction>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace zentra {

namespace {

// Ends in a backslash because deleteProject appends the project's RegistryKeyName directly.
const QString kProjectKeys = QStringLiteral("Software\\zentravel\\");

void tell(const QString& text)
{
    UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), text);
}

// A server's sessions are this machine's when it names no other.
bool isServedHere(const TZServer& application)
{
    return application.Local;
}

// The application's own session, made on first use and kept in ServerContext, so later calls get
// the same one. The application owns it; callers only borrow the reference.
TZThread& contextOf(TZServer& application)
{
    if (!application.ServerContext) {
        application.ServerContext = std::make_unique<TZThread>();
        application.ServerContext->Application = &application;
    }
    return *application.ServerContext;
}

// The dialog of a new project or database: its name, its connection and the kind of its
// database, checked on OK (a refusal keeps the dialog open).
struct NewProjectDialog : QDialog {
    // `platformDatabase`: the connection must name a database the program makes itself (no
    // kernel folder brings the platform's files).
    NewProjectDialog(QWidget* parent, const QString& caption, const QString& name, bool platformDatabase = false)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("ProjectManagerNew"));
        setWindowTitle(caption);
        auto* form = new QFormLayout(this);
        nameEdit = new QLineEdit(name, this);
        nameEdit->setObjectName(QStringLiteral("Edit1"));
        // newDatabase passes the selected project's name, which must not change; newProject passes
        // an empty one, which leaves the field open for typing.
        nameEdit->setReadOnly(!name.isEmpty());
        connectionEdit = new QLineEdit(this);
        connectionEdit->setObjectName(QStringLiteral("edit21"));
        form->addRow(QStringLiteral("Project Name"), nameEdit);
        form->addRow(QStringLiteral("Database Connection String"), connectionEdit);
        auto* kinds = new QHBoxLayout;
        // No kind is checked at the start, so OK is refused until the user picks one.
        for (const char* kind : {"MS Access", "MS SQL Server", "Oracle"}) {
            auto* button = new QRadioButton(QString::fromLatin1(kind), this);
            kind_.addButton(button);
            kinds->addWidget(button);
        }
        form->addRow(QStringLiteral("Database Preference"), kinds);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        form->addRow(ok);
        connect(ok, &QPushButton::clicked, this, [this, platformDatabase] {
            // checkedButton() is null while nothing is chosen and converts to false for
            // databaseTypeChosen. platformDatabase is captured by value because the constructor's
            // parameter is gone by the time OK is clicked.
            const QString refusal = NewProjectRefusal(nameEdit->text().trimmed(), connectionEdit->text().trimmed(),
                                                      kind_.checkedButton(), platformDatabase);
            if (refusal.isEmpty())
                accept();
            else
                tell(refusal);
        });
    }
    QLineEdit* nameEdit = nullptr;
    QLineEdit* connectionEdit = nullptr;
    QButtonGroup kind_;
};

}  // namespace

// The first failing check gives the message, in the order of the dialog's fields. The database
// check comes last because it needs a connection text and looks at the disk.
QString NewProjectRefusal(const QString& name, const QString& connection, bool databaseTypeChosen,
                          bool platformDatabase)
{
    if (name.isEmpty())
        return QStringLiteral("Give the name of the project!");
    if (const QString refusal = ProjectNameRefusal(name); !refusal.isEmpty())
        return refusal;
    if (connection.isEmpty())
        return QStringLiteral("Give a Connection to a database!");
    if (!databaseTypeChosen)
        return QStringLiteral("Select database type!");
    if (platformDatabase)
        return PlatformDatabaseRefusal(connection);
    return {};
}

// `process` and `ports` are kept as references and must outlive the window; `base` and `actions`
// are moved into it.
ProjectManagerWindow::ProjectManagerWindow(ProcessContext& process, AdminPorts& ports, QString base,
                                           ProjectManagerActions actions, QWidget* parent)
    : QMainWindow(parent), m_process(process), m_ports(ports), m_base(std::move(base)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ProjectManagerForm"));
    setWindowTitle(QStringLiteral("Project Manager"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("AdvListView1"));
    m_list->setHeaderLabels({QStringLiteral("Project"), QStringLiteral("Role")});
    m_list->setRootIsDecorated(false);
    setCentralWidget(m_list);
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        m_selected = item->text(0);
        setWindowTitle(QStringLiteral("Project Manager : ") + m_selected);
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { openSelected(); });
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Actions"));
    // The caption is also the key by which Action() finds the entry, so changing one here changes
    // what callers of Action() must ask for.
    const auto add = [&](const char* caption, void (ProjectManagerWindow::*slot)()) {
        connect(menu->addAction(QString::fromLatin1(caption)), &QAction::triggered, this, slot);
    };
    add("Open Selected Project", &ProjectManagerWindow::openSelected);
    add("Settings", &ProjectManagerWindow::settings);
    add("Refresh Kernel", &ProjectManagerWindow::refreshKernel);
    add("New Project", &ProjectManagerWindow::newProject);
    add("New unprepared Database", &ProjectManagerWindow::newDatabase);
    add("Delete Project", &ProjectManagerWindow::deleteProject);
    add("Start Server", &ProjectManagerWindow::startServer);
    RefreshProjectList();
    resize(560, 420);
}

QAction* ProjectManagerWindow::Action(const QString& caption) const
{
    // Expects each entry of the menu bar to carry a menu, as the one added by the constructor
    // does; top->menu() is null for a plain action.
    for (QAction* top : menuBar()->actions())
        for (QAction* action : top->menu()->actions())
            if (action->text() == caption)
                return action;
    return nullptr;
}

void ProjectManagerWindow::RefreshProjectList()
{
    // Clearing deletes the items and with them the selection, so the user has to choose a row
    // again before the next action. m_selected keeps its old text.
    m_list->clear();
    for (int i = 0; i < m_process.ServerCount(); ++i) {
        const TZServer& application = *m_process.Server(i);
        new QTreeWidgetItem(m_list,
                            {application.Name.toUpper(),
                             isServedHere(application) ? QStringLiteral("Is Server") : QStringLiteral("Is Client")});
    }
}

bool ProjectManagerWindow::event(QEvent* event)
{
    // Every activation: the kernel copied into every project when the kernel asks for it.
    // A refresh that failed is not tried again on each activation, where its message
    // would come back after every dismissal; "Refresh Kernel" tries it on request.
    if (event->type() == QEvent::WindowActivate && !m_kernelRefreshFailed) {
        QStringList projects;
        // The registry key name is also the folder name under m_base, unlike the upper-cased Name
        // shown in the list.
        for (int i = 0; i < m_process.ServerCount(); ++i)
            projects << m_process.Server(i)->RegistryKeyName;
        // Qt does not support exceptions leaving an event handler, so a failed copy has to be
        // caught here.
        try {
            BusyCursorScope busy;
            RefreshKernelIntoProjects(m_base, projects);
        } catch (const std::exception& error) {
            // Set before the message is shown: closing the message activates this window again,
            // which would otherwise start the same copy once more.
            m_kernelRefreshFailed = true;
            tell(QStringLiteral("The kernel could not be copied into the projects: ") + ExceptionMessage(error));
        }
    }
    return QMainWindow::event(event);
}

// The parameter is not called `tell` as in the header, because that name would hide the tell()
// function used below.
TZServer* ProjectManagerWindow::selection(bool tellWhenNone)
{
    // The item the user clicked, not the one the list makes current on its own.
    const QTreeWidgetItem* item = m_list->selectedItems().value(0);
    TZServer* project = item ? m_process.FindServer(item->text(0)) : nullptr;
    if (!project && tellWhenNone)
        tell(QStringLiteral("You must select a Project!"));
    // Arrow keys move the selection without an itemClicked signal, so m_selected is brought up to
    // date here for the dialogs and questions that show it.
    if (project)
        m_selected = item->text(0);
    return project;
}

void ProjectManagerWindow::openSelected()
{
    TZServer* project = selection(true);
    if (!project)
        return;
    // Once startServer has run, this window opens no more client sessions; nothing in the class
    // resets the flag.
    if (m_serverStarted) {
        tell(QStringLiteral("A Server has been started!"));
        return;
    }
    if (m_actions.openProject)
        m_actions.openProject(*project);
}

void ProjectManagerWindow::settings()
{
    TZServer* project = selection(true);
    if (!project)
        return;
    if (m_actions.openSettings)
        m_actions.openSettings(*project, isServedHere(*project) ? QStringLiteral("SETUP_SERVER")
                                                                : QStringLiteral("SETUP_CLIENT"));
    // The settings can change where the application is served, so the role column is built again.
    RefreshProjectList();
}

void ProjectManagerWindow::refreshKernel()
{
    TZServer* project = selection(true);
    if (!project)
        return;
    try {
        // Lives only inside the try block, so the normal cursor is back before either message
        // appears.
        BusyCursorScope busy;
        RefreshKernel(m_base, project->RegistryKeyName);
    } catch (const std::exception& error) {
        tell(ExceptionMessage(error));
        return;
    }
    tell(QStringLiteral("Done!"));
}

void ProjectManagerWindow::writeServerSettings(TZServer& project, const QString& connection, bool newProject)
{
    TZThread& session = contextOf(project);
    // Starts from the stored settings, so values not set below are written back as they were read.
    // A new database for an existing project thus keeps its port and language.
    InstallationSettings values = ReadInstallationSettings(m_process, session, true);
    values.dbConnection = connection;
    values.serverMachine.clear();  // this computer
    if (newProject) {
        values.dbPrepared = QStringLiteral("YES");
        values.port = QStringLiteral("8091");
        values.language = QStringLiteral("ENGLISH");
        // Built from RegistryKeyName, which newProject therefore has to fill in before calling
        // this.
        values.installed = JoinPath(m_base, project.RegistryKeyName);
    }
    WriteInstallationSettings(m_process, session, values, true);
}

void ProjectManagerWindow::newProject()
{
    // Without the kernel folder the platform's table files are not there to upgrade the new
    // database from: the program makes its tables itself, and the dialog asks for a
    // database it can make.
    const bool withKernel = KernelFolderExists(m_base);
    NewProjectDialog dialog(this, QStringLiteral("Define New Project"), QString(), !withKernel);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.nameEdit->text().trimmed();
    try {
        BusyCursorScope busy;
        // Comes before AddApplication: a refused name or an existing folder raises here, before
        // the application is added.
        const QString installed = CreateProjectFolders(m_base, name);
        TZServer* project = m_ports.AddApplication(name);
        // These fields have to be set before writeServerSettings, which takes the installation
        // path from the key name and the session from the project.
        project->RegistryKeyName = name;
        project->Local = true;
        project->ResourceFolder = JoinPath(installed, QStringLiteral("RESOURCES"));
        writeServerSettings(*project, dialog.connectionEdit->text().trimmed(), true);
        if (m_actions.openSettings)
            m_actions.openSettings(*project, QStringLiteral("SETUP_SERVER"));
        // Read back instead of taken from the dialog, because the settings wizard just shown may
        // have changed or emptied the connection.
        const QString connection =
            m_process.ReadRegistryConfig(name, QStringLiteral("DBCONNECTION"), true, &contextOf(*project));
        if (connection.isEmpty()) {
            tell(QStringLiteral("You cannot enter the %1 application server unless you define a valid database "
                                "connection!")
                     .arg(name));
        } else if (!withKernel) {
            // The settings may have named another database since the dialog.
            if (const QString refusal = PlatformDatabaseRefusal(connection); !refusal.isEmpty())
                throw Exception(refusal);
            // CreatePlatformDatabase deletes the named file when it fails. The refusal above lets
            // no existing file through, so it has to stay in front of this call.
            CreatePlatformDatabase(connection, project->ResourceFolder);
            // Reached only when the database was made. After a failure the flags stay as
            // CreateProjectFolders wrote them, with a System Upgrade due. With a kernel folder
            // they stay so too, since the tables are still to come.
            MarkPreparedDatabase(installed);
        }
    } catch (const std::exception& error) {
        tell(ExceptionMessage(error));
    }
    // Runs after a failure as well, since the application may have been added before the
    // exception.
    RefreshProjectList();
}

void ProjectManagerWindow::newDatabase()
{
    TZServer* project = selection(true);
    if (!project)
        return;
    // m_selected was just set by selection(), so the dialog shows the right project.
    // platformDatabase stays false: the connection only has to be non-empty, and no database file
    // is made here.
    NewProjectDialog dialog(this, QStringLiteral("Define New unprepared Database"), m_selected);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        writeServerSettings(*project, dialog.connectionEdit->text().trimmed(), false);
        // Follows the settings, so a failed write does not mark the project as having a new
        // database.
        MarkNewDatabase(JoinPath(m_base, project->RegistryKeyName));
    } catch (const std::exception& error) {
        tell(ExceptionMessage(error));
    }
}

void ProjectManagerWindow::deleteProject()
{
    TZServer* project = selection(true);
    if (!project)
        return;
    const QString question = QStringLiteral("Are you sure? Delete %1?").arg(m_selected);
    // The same question is put twice on purpose of a second consent; the first "no" ends it
    // without asking again.
    if (!UserAtScreen().Confirm(question) || !UserAtScreen().Confirm(question))
        return;
    try {
        BusyCursorScope busy;
        // The folder goes first: if that raises, the registry key stays and the deletion can be
        // tried again.
        DeleteProjectFolder(m_base, project->RegistryKeyName);
        m_process.Registry.DeleteKey(kProjectKeys + project->RegistryKeyName);
    } catch (const std::exception& error) {
        tell(ExceptionMessage(error));
    }
    RefreshProjectList();  // the in-memory list: the project shows until the next start
}

void ProjectManagerWindow::startServer()
{
    // With nothing selected, or a project served elsewhere, the action ends without a message.
    TZServer* project = selection(false);
    if (!project || !isServedHere(*project))
        return;
    // Set before the callback, so openSelected already refuses while the server is being started.
    m_serverStarted = true;
    if (m_actions.startServer)
        m_actions.startServer(*project);
    // The item is looked up again after the callback, since a list rebuilt in the meantime would
    // have deleted the earlier one.
    if (QTreeWidgetItem* item = m_list->selectedItems().value(0))
        item->setText(1, QStringLiteral("Is Server (started)"));
}

}  // namespace zentra
