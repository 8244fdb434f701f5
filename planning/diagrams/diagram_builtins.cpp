/*
 * Registers the script commands that open and reload diagram windows, and opens those windows for
 * other code too. Each opener fills a setup with session data and callbacks, moves it into a new
 * window, enters the window in a shared table and shows it. Scripts refer to a window by its
 * handle, a key of that table. The callbacks hold the session and the runtime by reference, so
 * both must outlive the windows. RegisterDiagramBuiltins also stores the hooks that the scheduler
 * browser picks up when it opens.
 */
#include "planning/diagrams/diagram_builtins.h"

#include "core/command_text.h"
#include "core/context/gui_mode.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "forms/form_runtime.h"
#include "planning/diagrams/organogram_window.h"
#include "planning/diagrams/project_events.h"
#include "planning/diagrams/scheduler_browser.h"
#include "planning/diagrams/tree_diagram_window.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/window_placement.h"
#include "script/builtin_args.h"
#include "script/builtin_signature_up_to.h"
#include "script/call_session.h"
#include "script/engine.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <map>
#include <memory>

namespace zentra::diagrams {

namespace {

// The open diagram windows by handle: a handle from a script is looked up, never
// taken for an address.
std::map<quintptr, QPointer<QWidget>>& openWindows()
{
    static std::map<quintptr, QPointer<QWidget>> windows;
    return windows;
}

// Closing a window deletes it, and its destroyed signal then removes the table entry. The key is
// captured as a number because the window is already being torn down when the signal arrives. A
// window that skips this step cannot be found by its handle.
void keep(QWidget* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    openWindows()[quintptr(window)] = window;
    QObject::connect(window, &QObject::destroyed, [key = quintptr(window)] { openWindows().erase(key); });
}

DiagramHooks& hooks()
{
    static DiagramHooks value;
    return value;
}

QString addressOf(const TZThread& session)
{
    // Takes everything after the first semicolon: "a;b;c" gives "b;c", and a key without a
    // semicolon gives an empty address.
    return session.SessionKey.section(u';', 1);
}

void showMessage(const QString& text)
{
    UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), text);
}

// RunCommandText of OpenFormTop for a window, which the form names by its handle; the
// window exists only after its setup, so the handle is filled in then.
std::function<void(const QString&, const QString&, const QString&)>
formOpener(TZThread& session, FormRuntime& runtime, std::shared_ptr<QPointer<QWidget>> window)
{
    // The shared holder is read when a form is opened, not when this function is made. While it is
    // empty, or once the window is gone, the handle passed on is "0".
    return [&session, &runtime, window](const QString& form, const QString& group, const QString& filter) {
        runtime.Engine().RunCommandText(
            CallCommandText(QStringLiteral("OpenFormTop"), {QStringLiteral("ptEdit"), form, group, QStringLiteral("1"),
                                                            filter, WindowHandle(window->data())}),
            nullptr, &session);
    };
}

template <typename Window>
Window* findOpen(const char* name)
{
    // Name and type must both match. The table is sorted by handle, so with several matches the
    // one with the lowest handle is returned, not the latest opened.
    for (const auto& [key, window] : openWindows())
        if (window && window->objectName() == QLatin1String(name))
            if (auto* found = dynamic_cast<Window*>(window.data()))
                return found;
    return nullptr;
}

TreeDiagramWindow* openTree(TZThread& session, FormRuntime& runtime, TreeKind kind, const QString& mode,
                            const QString& code)
{
    TreeDiagramSetup setup;
    setup.kind = kind;
    setup.mode = mode;
    setup.code = code;
    setup.caption = TranslateText(&session, TreeDiagramCaption(kind, mode, code));
    setup.data = SessionDiagramData(session);
    setup.user = session.UserName;
    setup.address = addressOf(session);
    setup.showMessage = showMessage;
    setup.openTaskList = [&session, &runtime](const QString& projectCode) {
        OpenSchedulerBrowser(session, runtime, projectCode);
    };
    // The setup is moved into the window's constructor, so the callback needs a holder made
    // beforehand and filled right after. A form opened from inside the constructor would still get
    // the handle "0".
    auto handle = std::make_shared<QPointer<QWidget>>();
    setup.openForm = formOpener(session, runtime, handle);
    auto* window = new TreeDiagramWindow(std::move(setup));
    *handle = window;
    // Entered before it is shown, so the handle already resolves for anything that showing the
    // window sets off.
    keep(window);
    window->resize(820, 520);
    ShowToolWindow(window);
    return window;
}

}  // namespace

QString WindowHandle(const QWidget* window)
{
    // The handle is the window's address as decimal text, and a null window gives "0".
    return QString::number(quintptr(window));
}

QWidget* WindowOfHandle(const QString& handle)
{
    bool ok = false;
    // Spaces around the number are allowed. Empty text, text that is no number, and the handle of
    // a closed window all give null, so callers must check the result.
    const quintptr key = handle.trimmed().toULongLong(&ok);
    if (!ok)
        return nullptr;
    const auto it = openWindows().find(key);
    return it == openWindows().end() ? nullptr : it->second.data();
}

TreeDiagramWindow* OpenProjectDiagram(TZThread& session, FormRuntime& runtime, const QString& mode, const QString& code)
{
    TreeDiagramWindow* window = openTree(session, runtime, TreeKind::Project, mode, code);
    return window;
}

SchedulerBrowser* OpenSchedulerBrowser(TZThread& session, FormRuntime& runtime, const QString& code)
{
    SchedulerBrowserSetup setup;
    // "0" and blank text both reach the browser as an empty code.
    setup.code = code.trimmed() == u"0" ? QString() : code.trimmed();
    setup.data = SessionDiagramData(session);
    setup.user = session.UserName;
    setup.address = addressOf(session);
    setup.showMessage = showMessage;
    setup.drawProject = [&session, &runtime](const QString& projectCode) {
        // An open project diagram is reused, and projectCode counts only when a new one has to be
        // made. Either way the diagram is reloaded and shown again.
        auto* diagram = findOpen<TreeDiagramWindow>("ProjectDrawForm");
        if (!diagram)
            diagram = OpenProjectDiagram(session, runtime, QStringLiteral("setup"), projectCode);
        diagram->Reload();
        ShowToolWindow(diagram);
    };
    // Set only when the hook exists, because calling an empty std::function throws. The lambda
    // looks the hook up again at each call, whereas configureDashboard below is taken over now and
    // may be empty.
    if (hooks().projectDashboard)
        setup.dashboard = [&session](QWidget* parent) { return hooks().projectDashboard(session, parent); };
    setup.configureDashboard = hooks().configureProjectDashboard;
    auto handle = std::make_shared<QPointer<QWidget>>();
    setup.openForm = formOpener(session, runtime, handle);
    auto* browser = new SchedulerBrowser(std::move(setup));
    *handle = browser;
    keep(browser);
    browser->resize(1180, 520);
    ShowToolWindow(browser);
    return browser;
}

OrganogramWindow* OpenOrganogram(TZThread& session, FormRuntime& runtime, const QString& mode, const QString& head)
{
    OrganogramSetup setup;
    setup.mode = mode;
    // The reverse of the scheduler browser's rule: here blank text becomes "0".
    setup.headKey = head.trimmed().isEmpty() ? QStringLiteral("0") : head.trimmed();
    setup.data = SessionDiagramData(session);
    setup.user = session.UserName;
    setup.address = addressOf(session);
    // The right is read once, as the chart opens.
    setup.administrator = session.State<UserRights>().Administrator;
    // A session may have no application, and the edits folder then stays unset. Otherwise the
    // setup keeps the path as configured, and only the call that creates the folder resolves it.
    if (session.Application) {
        setup.myEditsFolder = session.Application->MyEditsFolder;
        // A folder the installation lacks is made, as its first save needs it.
        QDir().mkpath(ResolvePath(setup.myEditsFolder));
    }
    setup.showMessage = showMessage;
    setup.ask = [](const QString& question) { return UserAtScreen().Confirm(question); };
    setup.chooseFile = [](const QString& title, const QString& filter) {
        FileQuestion question;
        question.Title = title;
        question.Filter = filter;
        question.DefaultExt = QStringLiteral("dgr");
        // When no file is chosen, the window gets an empty name.
        return UserAtScreen().ChooseFile(question).value_or(QString());
    };
    setup.runCommand = [&session, &runtime](const QString& command, const QStringList& arguments) {
        runtime.Engine().RunCommandText(CallCommandText(command, arguments), nullptr, &session);
    };
    // This setup has no openForm callback, so no handle holder is needed; the chart reaches
    // scripts through runCommand instead.
    auto* window = new OrganogramWindow(std::move(setup));
    keep(window);
    window->resize(900, 620);
    ShowToolWindow(window);
    return window;
}

void RegisterDiagramBuiltins(FormRuntime& runtime, DiagramHooks given)
{
    using namespace builtin_kinds;
    // The hooks are replaced as a whole before any command is added, so registering again drops
    // the earlier ones. The commands hold the runtime by reference.
    hooks() = std::move(given);
    auto& commands = runtime.Engine().commands();
    commands.add(QStringLiteral("OpenProjectDraw"), Takes(Text, Text), [&runtime](CommandCall& call) {
        TZThread& session = CallSession(call);
        // Without a GUI the opening commands do nothing and raise no error for it, so scripts can
        // run unchanged there.
        if (IsGuiMode())
            OpenProjectDiagram(session, runtime, call.args.at(0), call.args.at(1));
    });
    commands.add(QStringLiteral("OpenTopoDraw"), Takes(Text), [&runtime](CommandCall& call) {
        TZThread& session = CallSession(call);
        if (IsGuiMode())
            openTree(session, runtime, TreeKind::Topology, call.args.at(0), QString());
    });
    commands.add(QStringLiteral("OpenCategoryDraw"), Takes(Text, Text), [&runtime](CommandCall& call) {
        TZThread& session = CallSession(call);
        if (IsGuiMode())
            openTree(session, runtime, TreeKind::Category, call.args.at(0), call.args.at(1));
    });
    // Builds one handler for each kind, so both reload commands share the same checks. An unknown
    // handle, a window of another type or a tree of another kind is silently passed over;
    // ReloadTopo given a project's handle, for example, reloads nothing.
    const auto reload = [](TreeKind kind) {
        return [kind](CommandCall& call) {
            auto* window = dynamic_cast<TreeDiagramWindow*>(WindowOfHandle(call.args.at(0)));
            if (window && window->Kind() == kind)
                window->Reload();
        };
    };
    commands.add(QStringLiteral("ReloadProject"), Takes().Optional({Text}), reload(TreeKind::Project));
    commands.add(QStringLiteral("ReloadTopo"), Takes().Optional({Text}), reload(TreeKind::Topology));
    commands.add(QStringLiteral("OpenAPScheduler"), Takes(Text), [&runtime](CommandCall& call) {
        TZThread& session = CallSession(call);
        if (IsGuiMode())
            OpenSchedulerBrowser(session, runtime, call.args.at(0));
    });
    commands.add(QStringLiteral("OpenOrganogramme"), Takes(Text, Text), [&runtime](CommandCall& call) {
        TZThread& session = CallSession(call);
        if (!IsGuiMode())
            return;
        // A chart that cannot open is logged, and the script goes on.
        try {
            OpenOrganogram(session, runtime, call.args.at(0), call.args.at(1));
        } catch (const Exception& e) {
            // Only Exception and types derived from it are caught here; others still reach the
            // caller. The other opening commands have no such catch, so their errors end up with
            // the script.
            LogTrace(QStringLiteral("OpenOrganogramme: ") + e.message());
        }
    });
}

}  // namespace zentra::diagrams
