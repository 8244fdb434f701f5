#include "tools/verbs/script_run_session.h"

#include "app/start_application.h"
#include "application/appl.h"
#include "builtins/system/user_messages.h"
#include "core/config/message_text.h"
#include "core/config/run_server_port.h"
#include "core/context/gui_mode.h"
#include "core/context/hosted_here.h"
#include "core/context/local_ip.h"
#include "core/context/posting.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/registry.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/script_error.h"
#include "tools/dev_verb.h"

#include <QApplication>
#include <QDialog>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <span>

namespace zentra {

// The person at the screen of a run nobody watches: what the program would show is
// printed as the script's own messages are; every question, and every message box, is
// printed on standard error at the script's line with the answer the run took (the one
// --answer chose); the login dialog is answered once with the name and password given to
// the run.
class ScriptRunUser final : public UserInteraction {
public:
    ScriptRunUser(TDAppl& appl, HeadlessAnswers answers) : m_appl(appl), m_answers(std::move(answers)) {}

    void SetLogin(QString user, QString password)
    {
        m_user = std::move(user);
        m_password = std::move(password);
    }

    bool Ask(const QString& titleCode, const QString& bodyCode, const QStringList& args, const QString& yesCode,
             const QString& noCode) override
    {
        Q_UNUSED(titleCode);
        QString text = UserMessageText(m_appl.MainContext, bodyCode, args);
        // A code nobody has words for: its arguments say it, as in the message box.
        if (!args.isEmpty() && IsMessageCode(bodyCode) && text.startsWith(bodyCode + u' '))
            text = args.join(u' ');
        // Without two buttons to choose from it is a message box: it informs, and its one
        // button (if any) is the answer.
        if (yesCode.isEmpty() || noCode.isEmpty()) {
            tell(QStringLiteral("message \"%1\"").arg(text));
            return !yesCode.isEmpty();
        }
        return answer(text);
    }
    bool Confirm(const QString& text) override { return answer(text); }
    UnsavedChanges AskSaveChanges(const QString& formName) override
    {
        // "No" keeps the form open, as the box's default does.
        return answer(QStringLiteral("Save the changes of %1?").arg(formName)) ? UnsavedChanges::Save
                                                                               : UnsavedChanges::Cancel;
    }
    void ShowMessage(const QString& bodyCode, const QString& text) override
    {
        dev::out(text.isEmpty() ? bodyCode : QStringLiteral("%1: %2").arg(bodyCode, text));
    }
    QString InputText(const QString& caption, const QString& prompt, const QString& defaultText) override
    {
        Q_UNUSED(caption);
        Q_UNUSED(defaultText);
        tell(QStringLiteral("input \"%1\" cancelled").arg(prompt));
        return {};
    }
    std::optional<QString> ChooseFile(const FileQuestion& question) override
    {
        tell(QStringLiteral("file dialog \"%1\" cancelled").arg(question.Title));
        return std::nullopt;
    }

    // A box of the program's own (a script's MsgBox among them): one button informs and is
    // the answer; of more, the first that agrees or the first that declines, as --answer says.
    int AnswerBox(const TMessageRequest& request)
    {
        static const TMsgDlgBtn agreeing[] = {mbYes, mbOK, mbRetry, mbYesToAll, mbAll};
        static const TMsgDlgBtn declining[] = {mbNo, mbCancel, mbAbort, mbIgnore, mbNoToAll, mbClose};
        int buttons = 0;
        for (int b = 0; b <= mbClose; ++b)
            buttons += (request.Buttons & MsgButton(TMsgDlgBtn(b))) ? 1 : 0;
        if (buttons <= 1) {
            tell(QStringLiteral("message \"%1\"").arg(request.Text));
            for (int b = 0; b <= mbClose; ++b)
                if (request.Buttons & MsgButton(TMsgDlgBtn(b)))
                    return ModalResultOf(TMsgDlgBtn(b));
            return mrOk;
        }
        const bool yes = answer(request.Text);
        for (TMsgDlgBtn b : yes ? std::span<const TMsgDlgBtn>(agreeing) : std::span<const TMsgDlgBtn>(declining))
            if (request.Buttons & MsgButton(b))
                return ModalResultOf(b);
        return yes ? mrOk : mrCancel;
    }
    // A common dialog (a file to open or save, a font, a colour) is cancelled.
    bool AnswerDialog(TCommonDialog& dialog)
    {
        const char* kind = dynamic_cast<TOpenDialog*>(&dialog)   ? "file dialog"
                           : dynamic_cast<TFontDialog*>(&dialog) ? "font dialog"
                                                                 : "colour dialog";
        tell(QStringLiteral("%1 \"%2\" cancelled").arg(QString::fromLatin1(kind), dialog.Title()));
        return false;
    }
    // A form shown modally waits for a user who is not there: it is cancelled.
    TModalResult AnswerModalForm(TCustomForm& form)
    {
        tell(QStringLiteral("window \"%1\" cancelled").arg(form.Caption().isEmpty() ? form.Name() : form.Caption()));
        return mrCancel;
    }
    // A window of its own the program waits on (one no handler above plays) is refused:
    // the run's mistake, at the line that opened it.
    void RefuseWindow(const QString& title)
    {
        ++m_refused;
        tell(QStringLiteral("error: window \"%1\" waits for a user, whom a headless run does not have: refused")
                 .arg(title));
    }
    int Refused() const { return m_refused; }
    // The same name and password would only be refused again (and the server makes
    // repeated failures wait): a second ask after a refusal is cancelled.
    bool Login(TZThread& context) override
    {
        if (m_asked || m_user.isEmpty())
            return false;
        m_asked = true;
        context.LoginName = m_user;
        context.Password = m_password;
        return true;
    }

private:
    TDAppl& m_appl;
    HeadlessAnswers m_answers;
    QString m_user;
    QString m_password;
    bool m_asked = false;
    int m_refused = 0;

    bool answer(const QString& question)
    {
        tell(QStringLiteral("question \"%1\" answered %2")
                 .arg(question, m_answers.Yes ? QStringLiteral("yes") : QStringLiteral("no")));
        return m_answers.Yes;
    }
    void tell(const QString& what)
    {
        const QString where = m_answers.ScriptLine ? m_answers.ScriptLine() : QString();
        std::fflush(stdout);  // after what the script printed before it
        dev::err(where.isEmpty() ? what : QStringLiteral("%1: %2").arg(where, what));
    }
};

namespace {

const QString kYes = QStringLiteral("YES");

bool HasWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QtMessageHandler g_qtHandler = nullptr;

// Qt ends the process when a window is built without the widgets' application; what
// reaches this handler then is said as the run's mistake, and the run ends with 1.
void refuseWindowWithoutScreen(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg || qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (g_qtHandler)
            g_qtHandler(type, context, message);
        return;
    }
    QString where;
    if (const TProcedure* procedure = RunState().CurrentProcedure)
        where = QStringLiteral("%1 line %2: ")
                    .arg(procedure->name())
                    .arg(procedure->code().HeaderLine + procedure->activeLine() + 1);
    std::fflush(stdout);
    dev::err(QStringLiteral("script-run: %1error: a window opens here, which needs --session APP (the application "
                            "started headless)")
                 .arg(where));
    std::fflush(stderr);
    std::_Exit(1);
}

// The port a headless run hosts on: the installation's when it is free, else one of its own,
// so that it runs beside the client of the same installation that holds the installation's
// port (the two then share the database, not the remote service). Empty: the installation's.
QString portOfThisRun(const RegistryKey& key, const QString& localIP)
{
    const QString address = key.ReadString(QStringLiteral("DovaRuzirServer")).trimmed();
    // As the start judges it: a host on this machine's loopback is another process, whose
    // port the run's login must reach.
    const bool hostedHere = HostedByThisComputer(address, localIP);
    const int port = key.ReadString(QStringLiteral("DovaRuzirServerPort")).trimmed().toInt();
    if (!hostedHere || port <= 0)
        return {};  // a client of another computer hosts nothing
    QTcpServer probe;
    if (probe.listen(QHostAddress::Any, quint16(port)))
        return {};
    QTcpServer free;
    if (!free.listen(QHostAddress::Any, 0))
        return {};
    return QString::number(free.serverPort());
}

}  // namespace

// Every window that would wait for its user (a dialog run with exec, a box a routine made
// of its own) is refused once it shows: its loop ends as if cancelled, and the run says so.
class ModalWindowRefusal : public QObject {
public:
    explicit ModalWindowRefusal(ScriptRunUser& user) : m_user(user) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = event->type() == QEvent::Show ? qobject_cast<QWidget*>(watched) : nullptr;
        if (!window || !window->isWindow() || !window->isModal())
            return false;
        m_user.RefuseWindow(window->windowTitle());
        // Its loop starts after the show: the refusal is taken inside it.
        QTimer::singleShot(0, window, [refused = QPointer<QWidget>(window)] {
            if (auto* dialog = qobject_cast<QDialog*>(refused.data()))
                dialog->reject();
            else if (refused)
                refused->close();
        });
        return false;
    }

private:
    ScriptRunUser& m_user;
};

HeadlessSession::HeadlessSession(TDAppl& appl, HeadlessAnswers answers) : m_appl(appl)
{
    m_user = std::make_shared<ScriptRunUser>(appl, std::move(answers));
    m_appl.User = m_user;
    // The program's boxes, common dialogs and modal forms ask this run's user.
    ui::SetMessageHandler([user = m_user](const TMessageRequest& request) { return user->AnswerBox(request); });
    ui::SetDialogHandler([user = m_user](TCommonDialog* dialog) { return user->AnswerDialog(*dialog); });
    ui::SetModalHandler([user = m_user](TCustomForm* form) { return user->AnswerModalForm(*form); });
    if (HasWidgets())
        m_refusal = std::make_unique<ModalWindowRefusal>(*m_user);
}

int HeadlessSession::RefusedWindows() const
{
    return m_user->Refused();
}

HeadlessSession::~HeadlessSession()
{
    // As the program's end: the session's closing script, its forms and agents, then no
    // thread posts to the main one any more.
    if (m_started && m_appl.MainContext)
        m_appl.TerminateSession(*m_appl.MainContext);
    if (m_started)
        m_appl.State<MainThreadPosts>().Close();
    m_refusal.reset();
    ui::SetMessageHandler(nullptr);
    ui::SetDialogHandler(nullptr);
    ui::SetModalHandler(nullptr);
}

QString HeadlessSession::Open(const QString& applicationName, const QString& user)
{
    if (!HasWidgets())
        return QStringLiteral("the session's forms need the widgets' application");
    RegistryKey key(m_appl.Registry, QStringLiteral("Software\\zentravel\\%1\\").arg(applicationName), false);
    if (!key.IsOpen())
        return QStringLiteral("no application \"%1\" is installed").arg(applicationName);
    const bool dialogFree = key.ReadString(QStringLiteral("ACTIVE_DIRECTORY")) == kYes;
    const QString ownUser = key.ReadString(QStringLiteral("NUSERNAME"));
    m_appl.State<RunServerPort>().Port = portOfThisRun(key, m_appl.LocalIP.isEmpty() ? LocalIPText() : m_appl.LocalIP);
    key.Close();
    if (dialogFree && !user.isEmpty() && user.compare(ownUser, Qt::CaseInsensitive) != 0)
        return QStringLiteral("\"%1\" logs in as \"%2\" without the login dialog; --user names the user of a "
                              "login through the dialog")
            .arg(applicationName, ownUser);
    if (!dialogFree && user.isEmpty())
        return QStringLiteral("\"%1\" logs in through the login dialog, which nobody answers here: give --user NAME, "
                              "and its password in the environment variable %2")
            .arg(applicationName, QString::fromLatin1(kScriptRunPasswordVariable));
    if (const QString missing = MissingServicesMessage(m_appl); !missing.isEmpty())
        return missing;

    // The program's own start on the offscreen platform: interactive mark on, widget peers
    // off (nobody can see or answer them).
    SetGuiMode(true);
    m_user->SetLogin(user, qEnvironmentVariable(kScriptRunPasswordVariable));
    m_appl.User = m_user;
    // The script runs where the message loop would: the start returns once the main
    // window has shown and the start script has run.
    m_appl.Services.RunMessageLoop = [] { return 0; };
    // A script's run is not the application's scheduler: the scheduled agents belong to the
    // instance that serves the application day to day, a second scheduler would run them
    // twice, and its first tick's writes would lock the script's own out of the database.
    m_appl.Services.StartSchedulerTimer = [](TZServer&) {};
    // Nor does it serve the web pages, which are that instance's too: their port is the
    // installation's, held by the client open beside the run.
    m_appl.Services.CreateHttpDaemon = [](TDAppl&) {};
    m_started = true;
    // The start sets the application's settings to their start values: how the run's
    // errors are reported stays as the caller set it.
    const qint32 showErrors = m_appl.Settings.ShowErrorHistory;
    const int status = m_appl.Start({applicationName});
    if (status != 0 || m_appl.Terminated() || !m_appl.MainContext || !m_appl.Login.Result)
        return QStringLiteral("\"%1\" did not start (its start ended with %2)").arg(applicationName).arg(status);
    m_appl.Settings.ShowErrorHistory = showErrors;
    m_context = m_appl.MainContext;
    return {};
}

std::optional<bool> ParseHeadlessAnswer(const QString& text)
{
    if (text == u"yes")
        return true;
    if (text == u"no")
        return false;
    return std::nullopt;
}

bool ScriptRunOpensWindows(const QStringList& args)
{
    for (qsizetype i = 0; i < args.size() && args[i].startsWith(u"--"); ++i) {
        if (args[i] == u"--session")
            return true;
        if (args[i] != u"--explain")
            ++i;  // the option's value
    }
    return false;
}

void RefuseWindowsWithoutSession(ScriptEngine& engine)
{
    if (HasWidgets())
        return;
    for (const char* name : {"OpenForm", "OpenFormTop", "OpenFormRight", "OpenFormModal"}) {
        const QString command = QString::fromLatin1(name);
        CommandHandler refuse = [command](CommandCall&) {
            throw EScriptError(
                QStringLiteral("%1: opening a form needs --session APP (the application started headless)")
                    .arg(command));
        };
        if (const std::optional<Signature> signature = engine.commands().signature(command))
            engine.commands().add(command, *signature, std::move(refuse));
        else
            engine.commands().add(command, std::move(refuse));
    }
    g_qtHandler = qInstallMessageHandler(refuseWindowWithoutScreen);
}

}  // namespace zentra
