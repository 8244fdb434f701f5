#include "admin/docs/documentor_window.h"

#include "builtins/forms/form_access.h"
#include "controls/element_nav.h"
#include "core/command_text.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "forms/command_button.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/application.h"
#include "platform/ui/control.h"
#include "platform/ui/window_placement.h"
#include "script/engine.h"
#include "script/rule_text.h"
#include "script/script_error.h"
#include "storage/query/service_queries.h"
#include "storage/resources/project_folders.h"
#include "storage/schema/schema_model.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace zentra {

namespace {

const char kBrowserName[] = "HelpBrowser";

// The pause of a form page: the form paints itself before its picture is taken.
constexpr int kFormPaintPause = 800;

QImage pictureOf(TDForm& form)
{
    QWidget* widget = form.Peer() ? form.Peer()->Widget() : nullptr;
    return widget ? widget->grab().toImage() : QImage();
}

// The tool bars, buttons and fields of a form, in the order they were made: a form owns
// its bars and buttons, its panels own their fields.
void readElements(const TComponent& owner, HelpForm& facts)
{
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        TComponent* component = owner.Components(i);
        if (auto* nav = dynamic_cast<TNav*>(component)) {
            HelpForm::Navigator bar{nav->Hint(), {}};
            for (const TNav::Slot& slot : nav->Slots)
                bar.buttons.push_back({slot.Visible == 1, slot.Command});
            facts.navigators.push_back(std::move(bar));
        } else if (auto* button = dynamic_cast<TCommandBtn*>(component)) {
            facts.buttons.push_back({button->DesignCaption(), button->ComStr});
        } else if (auto* field = dynamic_cast<TEdit1*>(component)) {
            const TDSource& source = field->Source();
            facts.fields.push_back(
                {field->PromptText(), source.FieldName, source.TableName, source.VariableName, source.LineNumber});
        }
        readElements(*component, facts);
    }
}

// The open forms of `name` (letter case ignored).
QList<TDForm*> formsNamed(const QString& name)
{
    QList<TDForm*> forms;
    for (int i = 0; Screen() && i < Screen()->FormCount(); ++i)
        if (auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i));
            form && form->ResourceName().compare(name, Qt::CaseInsensitive) == 0)
            forms << form;
    return forms;
}

std::optional<HelpForm> openForHelp(TZThread& session, ScriptEngine& engine, const QString& name,
                                    const QStringList& texts)
{
    // The Documentor pictures a copy of its own: a form of the same file the user has open
    // is neither pictured nor closed.
    const QList<TDForm*> usersOwn = formsNamed(name);
    // The form opens as a command of the session would open it: not modal, not on top.
    try {
        engine.RunCommandText(CallCommandText(QStringLiteral("OpenForm"), texts), nullptr, &session);
    } catch (const std::exception& error) {
        throw Exception(QStringLiteral("%1 could not be opened: %2").arg(name, ExceptionMessage(error)));
    }
    FormRuntime* runtime = OpenFormsRuntime();
    TDForm* form = nullptr;
    for (TDForm* opened : formsNamed(name))
        if (!usersOwn.contains(opened))
            form = opened;
    // A form closed by its own start (or refused) is not there: the page says so.
    if (!form || !runtime)
        return std::nullopt;
    HelpForm facts;
    facts.title = form->Title();
    facts.helpLines = form->Desc.HelpToDeveloper;
    facts.script = form->Desc.CodeLines;
    readElements(*form, facts);
    // The form stays open through the pause; the user may close it meanwhile, and then
    // there is nothing to picture or close.
    facts.pictureAndClose = [opened = TRef<TDForm>(form), runtime] {
        TDForm* live = opened.get();
        if (!live)
            return QImage();
        const QImage picture = pictureOf(*live);
        FormCloseRequest close;
        close.Save = false;
        close.Ask = false;
        runtime->CloseForm(live, close);
        return picture;
    };
    return facts;
}

}  // namespace

HelpSources SessionHelpSources(TZThread& session, ScriptEngine& engine, const std::function<void(const QString&)>& log)
{
    HelpSources s;
    s.resourcesShown = ResourceFolderOf(session);
    s.resourcesFolder = ResolvePath(s.resourcesShown);
    s.outputFolder = QDir(s.resourcesFolder).filePath(QStringLiteral("Documentor"));
    s.projectName = session.Application->RegistryKeyName;
    s.actions = [&session] {
        std::vector<HelpAction> actions;
        for (const ServiceRow& row : QueryRows(&session, QStringLiteral("SELECT * FROM OV_ACTMAP")))
            actions.push_back({row.value(QStringLiteral("OV_ACTMAP")), row.value(QStringLiteral("ADESCR")),
                               row.value(QStringLiteral("ACOMMAND"))});
        return actions;
    };
    s.tables = [&session] {
        std::vector<HelpTable> tables;
        const TRdb* schema = session.Application->Schema.get();
        for (int t = 0; schema && t < schema->tablecount; ++t) {
            const TSTable* table = schema->Table(t);
            HelpTable out{table->name, {}, {}};
            for (int f = 0; f < table->fldcount; ++f)
                if (const TSField* field = table->FieldAt(f))
                    out.fields.push_back({field->name, field->dtype, field->width});
            for (int i = 0; i < table->indcount; ++i)
                if (const TSIndex* index = table->IndexAt(i))
                    out.indexes.push_back({index->name, index->fields});
            tables.push_back(std::move(out));
        }
        return tables;
    };
    s.openForm = [&session, &engine](const QString& form, const QStringList& texts) {
        return openForHelp(session, engine, form, texts);
    };
    s.split = [&engine](const QString& line) { return SplitLineTokens(engine, line); };
    s.log = log;
    s.trace = [](const QString&) {};
    return s;
}

DocumentorWindow::DocumentorWindow(TZThread& session, ScriptEngine& engine, QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(session), m_engine(engine), m_log(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("DocumentorForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Documentor"));
    m_resourcesFolder = ResolvePath(ResourceFolderOf(session));
    m_outputFolder = QDir(m_resourcesFolder).filePath(QStringLiteral("Documentor"));
    m_projectName = session.Application->RegistryKeyName;
    QDir().mkpath(QDir(m_outputFolder).filePath(m_projectName));
    m_log->setObjectName(QStringLiteral("Memo1"));
    m_log->setReadOnly(true);

    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("File"));
    // Documentor projects have no content of their own: the project is the application.
    file->addAction(QStringLiteral("New Project"));
    file->addAction(QStringLiteral("Open Project"));
    file->addAction(QStringLiteral("Save Project"));
    m_compile = menuBar->addAction(QStringLiteral("Compile!"), this, &DocumentorWindow::Compile);
    m_compile->setObjectName(QStringLiteral("Compile1"));
    m_cancel = menuBar->addAction(QStringLiteral("Cancel Compile"), this, &DocumentorWindow::CancelCompile);
    m_cancel->setObjectName(QStringLiteral("CancelCompile1"));
    m_cancel->setEnabled(false);
    menuBar->addAction(QStringLiteral("View Help File"), this, &DocumentorWindow::ViewHelpFile);
    // A compile's output comes in bursts, with minutes between them, and a scan's forms each
    // take a second: the bar shows either runs.
    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("CompileProgress"));
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(true);
    m_busy->hide();
    m_nextStep = new QTimer(this);
    m_nextStep->setSingleShot(true);
    connect(m_nextStep, &QTimer::timeout, this, &DocumentorWindow::scanStep);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_log);
    layout->addWidget(m_busy);
    resize(640, 480);
}

DocumentorWindow::~DocumentorWindow()
{
    // A window destroyed with the program, unclosed, during a scan only closes the form in
    // hand: what would finish the files may already be gone. One destroyed during a compile
    // stops it, and its end reaches no half-destroyed window.
    m_scan.reset();
    if (m_compiler) {
        m_compiler->disconnect(this);
        delete m_compiler;
    }
}

void DocumentorWindow::closeEvent(QCloseEvent* event)
{
    if (m_scan)
        CancelCompile();
    QWidget::closeEvent(event);
}

void DocumentorWindow::appendToLog(const QString& text, bool lineBreak)
{
    m_log->moveCursor(QTextCursor::End);
    m_log->insertPlainText(lineBreak ? text + u'\n' : text);
}

void DocumentorWindow::Compile()
{
    if (m_scan || m_compiler)
        return;  // one run at a time: its action is disabled meanwhile
    m_cancelWanted = false;
    m_log->clear();
    appendToLog(QStringLiteral("zentra installation scanning starts"), true);
    appendToLog(QString(), true);
    m_scan = std::make_unique<HelpProjectRun>(
        SessionHelpSources(m_session, m_engine, [this](const QString& line) { appendToLog(line, true); }));
    showBusy(QStringLiteral("Scanning the application..."));
    // The scan goes a page at a time on the event loop, holding nothing between pages: the
    // host serves its users and the scheduler ticks meanwhile.
    m_nextStep->start(0);
}

void DocumentorWindow::scanStep()
{
    HelpProjectRun::Step step = HelpProjectRun::Step::Done;
    m_stepping = true;
    try {
        // What would stop the scan with a box goes to the log; every question is answered no.
        const UserMessagesToLog quiet([this](const QString& line) { appendToLog(line, true); });
        step = m_scan->Next();
        m_stepping = false;
    } catch (const std::exception& error) {
        m_stepping = false;
        m_scan.reset();
        appendToLog(QStringLiteral("Check for errors : ") + ExceptionMessage(error), true);
        showBusy(QString());
        ViewHelpFile();
        return;
    }
    if (m_cancelWanted) {
        CancelCompile();
        return;
    }
    if (step != HelpProjectRun::Step::Done) {
        m_nextStep->start(step == HelpProjectRun::Step::FormToPaint ? kFormPaintPause : 0);
        return;
    }
    m_scan.reset();
    appendToLog(QString(), true);
    appendToLog(QStringLiteral("zentra installation scanning endded successfuly"), true);
    // The compile runs beside the event loop and views the help when it ends.
    if (!startHelpCompiler()) {
        showBusy(QString());
        ViewHelpFile();
    }
}

bool DocumentorWindow::startHelpCompiler()
{
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    if (compiler.isEmpty()) {
        appendToLog(QStringLiteral("No help compiler (chmcmd) is installed: the help is not compiled"), true);
        return false;
    }
    m_compiler = new QProcess(this);
    m_compiler->setWorkingDirectory(m_outputFolder);
    m_compiler->setProcessChannelMode(QProcess::MergedChannels);
    m_cancelled = false;
    connect(m_compiler, &QProcess::readyRead, this,
            [this] { appendToLog(QString::fromLocal8Bit(m_compiler->readAll()), false); });
    connect(m_compiler, &QProcess::finished, this, &DocumentorWindow::helpCompilerEnded);
    m_compiler->start(compiler, {m_projectName + QStringLiteral(".hhp")});
    if (!m_compiler->waitForStarted()) {
        appendToLog(QStringLiteral("Help Compiler Failed : ") + m_compiler->errorString(), true);
        delete m_compiler;
        m_compiler = nullptr;
        return false;
    }
    showBusy(QStringLiteral("Compiling the help..."));
    return true;
}

void DocumentorWindow::CancelCompile()
{
    if (m_scan && m_stepping) {
        m_cancelWanted = true;
        return;
    }
    if (m_scan) {
        m_nextStep->stop();
        {
            const UserMessagesToLog quiet([this](const QString& line) { appendToLog(line, true); });
            try {
                m_scan->Stop();
            } catch (const std::exception& error) {
                appendToLog(QStringLiteral("Check for errors : ") + ExceptionMessage(error), true);
            }
        }
        m_scan.reset();
        appendToLog(QString(), true);
        appendToLog(QStringLiteral("zentra installation scanning cancelled"), true);
        showBusy(QString());
        return;
    }
    if (!m_compiler)
        return;
    m_cancelled = true;
    m_compiler->kill();
}

void DocumentorWindow::helpCompilerEnded()
{
    appendToLog(QString::fromLocal8Bit(m_compiler->readAll()), false);
    if (m_cancelled)
        appendToLog(QStringLiteral("Help Compiler Failed : the compile was cancelled"), true);
    else if (m_compiler->exitStatus() != QProcess::NormalExit || m_compiler->exitCode() != 0)
        appendToLog(QStringLiteral("Help Compiler Failed : the compiler ended with %1").arg(m_compiler->exitCode()),
                    true);
    m_compiler->deleteLater();
    m_compiler = nullptr;
    showBusy(QString());
    if (!m_cancelled)
        ViewHelpFile();
}

void DocumentorWindow::showBusy(const QString& what)
{
    const bool running = !what.isEmpty();
    m_busy->setFormat(what);
    m_busy->setVisible(running);
    m_compile->setEnabled(!running);
    m_cancel->setEnabled(running);
}

void DocumentorWindow::ViewHelpFile()
{
    // The compiled help in the desktop's viewer when it has one; otherwise (or when the
    // help was not compiled) the generated pages in the program's own help browser.
    const QString compiled = QDir(m_outputFolder).filePath(m_projectName + QStringLiteral(".chm"));
    if (QFileInfo::exists(compiled)) {
        for (const char* name : {"xchm", "kchmviewer"}) {
            const QString viewer = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (viewer.isEmpty())
                continue;
            if (QProcess::startDetached(viewer, {compiled}))
                return;
            appendToLog(QStringLiteral("Help Viewer Failed : %1 did not start").arg(viewer), true);
        }
    }
    const QString start = QDir(m_outputFolder).filePath(m_projectName + QStringLiteral("start.htm"));
    if (QFileInfo::exists(start))
        ShowHelpPage(start);
}

void ShowHelpPage(const QString& page)
{
    QTextBrowser* browser = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(kBrowserName))
            browser = qobject_cast<QTextBrowser*>(widget);
    if (!browser) {
        browser = new QTextBrowser;
        browser->setObjectName(QString::fromLatin1(kBrowserName));
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->setWindowTitle(QStringLiteral("Help"));
        browser->resize(720, 540);
    }
    browser->setSource(QUrl::fromLocalFile(page));
    ShowToolWindow(browser);
}

void ShowHelpKeyword(TZThread& session, const QString& keyword)
{
    const QDir folder(QDir(ResolvePath(ResourceFolderOf(session))).filePath(QStringLiteral("Documentor")));
    const QString start = session.Application->RegistryKeyName + QStringLiteral("start.htm");
    for (const QString& page : {keyword + QStringLiteral(".htm"), start}) {
        if (!IsPlainFileName(page))
            continue;
        const QStringList found = folder.entryList({page}, QDir::Files);
        if (!found.isEmpty()) {
            ShowHelpPage(folder.filePath(found.first()));
            return;
        }
    }
    UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                               QStringLiteral("No help has been generated for this application yet: the Documentor's "
                                              "\"Compile!\" makes it"));
}

void RegisterDocumentorCommands(ScriptEngine& engine)
{
    // "OpenDocumentor" and the older "Documentor", whose window stays on top of the others.
    const auto open = [](CommandCall& call, const QString& name, bool onTop) {
        if (!MayDevelop(call.session)) {
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                       QStringLiteral("You must have the \"Developer\" role!"));
            return;
        }
        if (!call.session->Application)
            throw EScriptError(name + QStringLiteral(" needs the session of an application"));
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw EScriptError(name + QStringLiteral(" opens a window, which needs the screen"));
        auto* window = new DocumentorWindow(*call.session, call.engine);
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        ShowToolWindow(window);
    };
    engine.commands().add(QStringLiteral("OpenDocumentor"),
                          [open](CommandCall& call) { open(call, QStringLiteral("OpenDocumentor"), false); });
    engine.commands().add(QStringLiteral("Documentor"),
                          [open](CommandCall& call) { open(call, QStringLiteral("Documentor"), true); });
}

}  // namespace zentra
