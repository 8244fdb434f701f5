/*
 * Does the application's work between user inputs and holds a few calls on run-time forms and the
 * station's user. ApplicationIdle measures how long the user has been idle and hands that on; the
 * handler then polls the server, looks at the Print Screen key and shows a pending message, in
 * that order. Polled messages go through ExecuteServerCommand like other received commands. Poll,
 * screenshot and refresh log their standard exceptions and carry on, while SupportUser lets them
 * reach its caller.
 */
#include "application/appl_idle.h"

#include "application/appl.h"
#include "application/appl_commands.h"
#include "application/station.h"
#include "builtins/system/os_builtins.h"
#include "core/config/parameters_row_source.h"
#include "core/config/translations.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "forms/hook_ports.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/application.h"

#include <QDir>

namespace zentra {

namespace {

// Compared with whole seconds, rounded down: 4999 ms of idling count as 4 and do not poll, 5000 ms
// count as 5 and do.
constexpr int kPollIdleSeconds = 5;

// The client's pending server messages, run as received commands.
void pollServerMessages(TDAppl& appl, TZThread& context)
{
    if (!appl.Services.SendAgentRequest) {
        appl.WriteTrace(QStringLiteral("ApplicationIdle: the server agent is not available"));
        return;
    }
    try {
        std::shared_ptr<TCommand> reply =
            appl.Services.SendAgentRequest(context, QStringLiteral("SERVER_AG"), QStringLiteral("get_client_messages"),
                                           {context.LoginName}, context.Application->ServerAddress);
        // Going through ExecuteServerCommand puts polled messages under the maintenance flag and
        // its logging. No reply is wanted, so the result is dropped.
        if (reply)
            ExecuteServerCommand(appl, *reply, false, context);
    } catch (const std::exception& e) {
        appl.LogException(e);  // tried again at the next idle moment
    }
}

// The first free Screenshot<n>.jpg (n from 1 to 1000) of the user's My Edits folder.
QString freeScreenshotName(const TZServer& application)
{
    return FindFreeNumberedFileName(QDir::cleanPath(ResolvePath(application.MyEditsFolder)) + u'/',
                                    QStringLiteral("Screenshot"), QStringLiteral(".jpg"));
}

// One picture per press of the key, however many idle moments it is held through.
bool g_screenshotTaken = false;

void saveScreenshot(TDAppl& appl, const TZServer& application)
{
    // Seeing the key up is what arms the next picture: down saves one, still down saves none, up
    // and down again saves another.
    if (!AppHook::IsKeyDown(VK_SNAPSHOT)) {
        g_screenshotTaken = false;
        return;
    }
    if (g_screenshotTaken
        || GetAppParam(&application, QStringLiteral("OV_SAVEPRINTSCREENTOFILE")) != QLatin1String("TRUE"))
        return;
    // Set before the name is sought and the file written, so a failed picture is not tried again
    // at each idle moment while the key stays down.
    g_screenshotTaken = true;
    const QString path = freeScreenshotName(application);
    // An empty path means no free number was found; nothing is saved then, and no existing picture
    // is overwritten.
    if (path.isEmpty() || !appl.HasService(appl.Services.SaveScreenshotJpeg, "ApplicationIdle", "the screenshot"))
        return;
    try {
        appl.Services.SaveScreenshotJpeg(path);
    } catch (const std::exception& e) {
        appl.LogException(e);
    }
}

void showPendingMessage(TDAppl& appl)
{
    // The text is taken out before the dialog opens, so an idle call arriving while it is open
    // finds nothing and does not show it twice.
    const QString text = appl.TakePendingUserMessage();
    if (text.isEmpty())
        return;
    UserAtScreen().Ask(QStringLiteral("DLG_ATTENTION"), QStringLiteral("A_USERS_MESSAGE"),
                       {TranslateText(appl.MainContext, text)}, QStringLiteral("DLG_CONTINUE"), QString());
    // Reached only when there was a message, and only after Ask has returned, so the playback does
    // not run on behind the question.
    if (appl.HasService(appl.Services.ResumeDemoPlayback, "ApplicationIdle", "the demo playback"))
        appl.Services.ResumeDemoPlayback();
}

// The run-time form a refresh is for: the target itself, or the live form whose address a
// refresh timer's tag holds (a tag naming a form that is gone finds nothing).
HookFormPort* refreshedForm(TComponent* target)
{
    if (!target)
        return nullptr;
    if (auto* form = dynamic_cast<HookFormPort*>(target))
        return form;
    const qint64 tag = target->Tag();
    if (!tag)
        return nullptr;
    // The tag is only compared as a number with the addresses of forms the screen still lists. It
    // must not be cast back and used directly, since its form may have been destroyed.
    TScreen* screen = Screen();
    for (int i = 0; i < screen->FormCount(); ++i) {
        TCustomForm* form = screen->Forms(i);
        if (qint64(reinterpret_cast<quintptr>(form)) == tag)
            return dynamic_cast<HookFormPort*>(form);
    }
    return nullptr;
}

}  // namespace

void TDAppl::SetPendingUserMessage(const QString& text)
{
    std::lock_guard<std::mutex> guard(m_pendingMessageMutex);
    m_pendingUserMessage = text;
}

QString TDAppl::TakePendingUserMessage()
{
    // Reading and emptying happen under one lock, so a text set by another thread meanwhile is
    // either taken now or kept for the next call.
    std::lock_guard<std::mutex> guard(m_pendingMessageMutex);
    return std::exchange(m_pendingUserMessage, QString());
}

int GetIdleSeconds(const TDAppl& appl)
{
    // A negative value stands for no measurement, as when there is no main form; 0 is a real one
    // and is used, meaning input within the last second.
    const int watched = appl.MainForm ? appl.MainForm->IdleSeconds() : -1;
    return watched >= 0 ? watched : int(AppHook::IdleMilliseconds() / 1000);
}

void ApplicationIdle(TDAppl& appl)
{
    ApplicationIdleAfter(appl, GetIdleSeconds(appl));
}

void ApplicationIdleAfter(TDAppl& appl, int idleSeconds)
{
    TZThread* context = appl.MainContext;
    TZServer* application = context ? context->Application : nullptr;
    // A client that hosts the application polls too: what the server parks for its own user
    // (a chat line, a refresh of the job lists) is fetched from its own mailbox in process.
    if (application && idleSeconds >= kPollIdleSeconds && appl.ClientRole)
        pollServerMessages(appl, *context);
    if (application)
        saveScreenshot(appl, *application);
    // Needs no context of its own, so a pending message is shown even before the main context is
    // set.
    showPendingMessage(appl);
}

void Refresh(TDAppl& appl, TComponent* target)
{
    HookFormPort* form = refreshedForm(target);
    if (!form)
        return;
    try {
        // Either condition is enough: a form in another mode is still refreshed if it has a data
        // list, and a browse form needs none.
        if (form->Mode() != hook_mode::Browse && !form->HasDataList())
            return;
        if (appl.HasService(appl.Services.BrowseFilter, "Refresh", "the browse filter"))
            appl.Services.BrowseFilter(form->RunForm(), QString(), 4);
    } catch (const std::exception& e) {
        appl.LogException(e);
    }
}

TDForm* FByTableName(const QString& table)
{
    TApplication* application = Application();
    // Runs from the end because later components stand later in the list, which makes the first
    // match the newest form.
    for (int i = application->ComponentCount() - 1; i >= 0; --i) {
        auto* form = dynamic_cast<HookFormPort*>(application->Components(i));
        // The test for an empty source keeps a call with an empty table name from matching a form
        // that has no source.
        if (form && !form->FirstGroupSourceName().isEmpty() && form->FirstGroupSourceName() == table)
            return form->RunForm();
    }
    return nullptr;
}

void SupportUser(TDAppl& appl, const QString& userName)
{
    TZThread* context = appl.MainContext;
    if (!context)
        return;
    // An empty saved name selects the hand-over; otherwise the call goes back to the saved user
    // and userName is not read.
    if (context->SavedUserName.isEmpty()) {
        if (!appl.Services.SelectRows) {
            appl.WriteTrace(QStringLiteral("SupportUser: the database is not available"));
            return;
        }
        // The name stands inside a quoted SQL literal, so it goes through SqlQuotedBody; put in
        // raw, a name holding a quote would end the literal early.
        const QList<ResultRow> rows =
            appl.Services.SelectRows(*context, {QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME='")
                                                + SqlQuotedBody(userName) + QStringLiteral("')")});
        const QString key = rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("OV_USER"));
        ChangeTerminalUser(appl, *context, key, QString(), QString());  // no such user raises
        return;
    }
    // Each exchange restores a value and empties its saved copy in one step, so the next call
    // takes the hand-over branch again. The message and the window title below read the restored
    // name and must stay after this.
    context->UserName = std::exchange(context->SavedUserName, QString());
    context->UserKey = std::exchange(context->SavedUserKey, QString());
    const QString text = QStringLiteral("User Station returned to User : ") + context->UserName;
    if (appl.Services.ShowUserMessage)
        appl.Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), text);
    else
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), text);
    if (appl.MainForm)
        appl.MainForm->SetCaption(MainWindowTitle(*context));
}

}  // namespace zentra
