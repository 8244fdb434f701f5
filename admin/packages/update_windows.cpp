/*
 * Opens the two update windows: one that packs the running program into an update, and one that
 * installs a newer version and restarts into it. The builder is a free-standing window opened by a
 * script command, while the installer is a modal dialog that ShowUpdateWindow runs by button or,
 * when unattended, by itself. Both do their work on the GUI thread and show progress through
 * appendLine, which keeps the log repainting meanwhile.
 */
#include "admin/packages/update_windows.h"

#include "admin/admin_ports.h"
#include "admin/packages/package_builder_window.h"
#include "admin/packages/program_update.h"
#include "core/context/process_context.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "platform/base/path_resolver.h"
#include "remote/appl_remote.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/resources/project_folders.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zentra {

namespace {

const char kBuilderName[] = "UpdateBuilderForm";

// Gives 0 when no AdminPorts are registered or they have no ProgramVersion function.
int programVersion()
{
    AdminPorts* ports = ProcessPort<AdminPorts>();
    return ports && ports->ProgramVersion ? ports->ProgramVersion() : 0;
}

// The work blocks the event loop, so pending events are handled here to let the new line appear.
// User input is held back; otherwise a click could start the same job again, or close the window,
// in the middle of a run.
void appendLine(QPlainTextEdit* log, const QString& line)
{
    log->appendPlainText(line);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void openUpdateBuilder(TZThread& session)
{
    // One builder at a time: an open one is recognised by its object name and a second call does
    // nothing. Because the window deletes itself on close, the name is free again afterwards.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(kBuilderName))
            return;
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    window->setObjectName(QString::fromLatin1(kBuilderName));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Build Update"));
    auto* log = new QPlainTextEdit(window);
    log->setObjectName(QStringLiteral("memo"));
    log->setReadOnly(true);
    auto* menuBar = new QMenuBar(window);
    QMenu* actions = menuBar->addMenu(QStringLiteral("Actions"));
    // Read once and copied into the action below, which runs long after this function and its
    // session reference are gone. Changed settings take effect when the window is opened again.
    const PackageSettings settings = ReadPackageSettings(session);
    const QString resources = ResolvePath(ResourceFolderOf(session));
    actions->addAction(QStringLiteral("Build Update"), window, [log, settings, resources] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        log->clear();
        // Fields are filled in declaration order; the empty third-from-last one is pivotLibrary,
        // so this builder makes no DLL.CAB.
        const UpdateBuild build{resources, programVersion(),     QCoreApplication::applicationFilePath(),
                                QString(), settings.siteAddress, settings.signingKeyFile};
        BuildProgramUpdate(build, [log](const QString& line) { appendLine(log, line); });
        QApplication::restoreOverrideCursor();
    });
    auto* layout = new QVBoxLayout(window);
    layout->setMenuBar(menuBar);
    layout->addWidget(log);
    window->resize(520, 360);
    window->show();
}

}  // namespace

void RegisterUpdateCommands(ScriptEngine& engine)
{
    engine.commands().add(QStringLiteral("OpenUpdateBuilder"), [](CommandCall& call) {
        if (!MayDevelop(call.session)) {
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                       QStringLiteral("You must have the \"Developer\" role!"));
            return;
        }
        if (!call.session->Application)
            throw EScriptError(QStringLiteral("OpenUpdateBuilder needs the session of an application"));
        // A process with just a QCoreApplication can't create widgets, so the command raises a
        // script error before trying.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw EScriptError(QStringLiteral("OpenUpdateBuilder opens a window, which needs the screen"));
        openUpdateBuilder(*call.session);
    });
}

// Over verified TLS the server's word is enough and no question is asked; otherwise the person at
// the screen decides, and a refusal means no update.
bool ForcedUpdateMayStart(bool serverOverVerifiedTls, const QString& version)
{
    return serverOverVerifiedTls
           || UserAtScreen().Confirm(
               QStringLiteral("The server asks to install version %1 now, but it was not reached over verified TLS. "
                              "Install it?")
                   .arg(version));
}

void ShowUpdateWindow(TZThread& session, const QString& version, bool unattended, const QString& webAddress,
                      const QString& shareFolder)
{
    // The client's calls to its server go over TLS, its certificate checked, only with this.
    const TApplRemote* remote = TApplRemote::Current();
    // Without a current remote the connection counts as unverified, so the question is asked. An
    // update the user starts by hand skips this check, as pressing the button is the consent.
    if (unattended && !ForcedUpdateMayStart(remote && remote->ClientTls, version))
        return;
    QDialog window;
    window.setObjectName(QStringLiteral("UpdateApplForm"));
    window.setWindowTitle(QStringLiteral("Install Newer Version"));
    auto* dialogs = new QCheckBox(QStringLiteral("Show status dialogs"), &window);
    dialogs->setObjectName(QStringLiteral("Dlgs"));
    dialogs->setChecked(true);
    auto* progress = new QProgressBar(&window);
    auto* log = new QPlainTextEdit(&window);
    log->setObjectName(QStringLiteral("Memo1"));
    log->setReadOnly(true);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(dialogs);
    layout->addWidget(progress);
    layout->addWidget(log);
    window.resize(480, 320);

    const PackageSettings settings = ReadPackageSettings(session);
    // Captures the locals by reference, which holds because window.exec() at the end keeps this
    // function alive for as long as the handler can run.
    const auto run = [&] {
        const UpdateSource source = ChooseUpdateSource(webAddress, shareFolder, version);
        // Both a file share and no source at all end here, each with its own line in the log.
        if (source.kind != UpdateSource::Http) {
            appendLine(log, source.kind == UpdateSource::File
                                ? QStringLiteral("The update is on a file share, which is not taken for code: the "
                                                 "server must name a web address")
                                : QStringLiteral("No new version available"));
            return;
        }
        const UpdateInstall install{source.url, settings.publicKeyFile, settings.certificateAuthorities,
                                    QCoreApplication::applicationFilePath(), programVersion()};
        // Unticking the box drops the installer's lines, including its reason for failing; the
        // lines this handler writes itself still appear.
        if (!InstallProgramUpdate(install, [&](const QString& line) {
                if (dialogs->isChecked())
                    appendLine(log, line);
            }))
            return;
        // The program file has already been replaced at this point. Declining just leaves the old
        // program running, and the new one is used at the next start.
        if (!unattended
            && !UserAtScreen().Confirm(QStringLiteral("Shutting down application to update executable files ?")))
            return;
        // Returns only when the start failed, so reaching the next line is itself the error case.
        RestartProgram(QCoreApplication::applicationFilePath(), RestartArguments(QCoreApplication::arguments()));
        appendLine(log, QStringLiteral("The new program could not be started"));
    };
    if (unattended) {
        window.setWindowFlags(window.windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
        dialogs->hide();
        // A zero timer fires once exec() below has started its event loop, so the window is up
        // before the installation begins without a click.
        QTimer::singleShot(0, &window, run);
    } else {
        auto* start = new QPushButton(QStringLiteral("Update"), &window);
        layout->addWidget(start);
        QObject::connect(start, &QPushButton::clicked, &window, run);
    }
    window.exec();
}

}  // namespace zentra
