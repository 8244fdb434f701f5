#include "application/station.h"

#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/ui/application.h"

namespace zentra {

namespace {

// The user name of an OV_USER key; raises when the key is no number or names no user.
QString userNameOf(TDAppl& appl, TZThread& context, const QString& userKey)
{
    bool numeric = false;
    const qlonglong key = userKey.trimmed().toLongLong(&numeric);
    if (!numeric)
        throw Exception(QStringLiteral("ChangeTerminalUser: \"%1\" is not a user key").arg(userKey));
    if (!appl.Services.SelectRows)
        throw Exception(QStringLiteral("ChangeTerminalUser: the database is not available"));
    const QList<ResultRow> rows =
        appl.Services.SelectRows(context, {QStringLiteral("SELECT UNAME FROM OV_USER WHERE (OV_USER=%1)").arg(key)});
    const QString name = rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("UNAME"));
    if (name.isEmpty())
        throw Exception(QStringLiteral("ChangeTerminalUser: no user has the key %1").arg(key));
    return name;
}

// The screen-update bracket: the service when one is registered, else the window's own
// redraw lock.
void screenUpdate(TDAppl& appl, bool begin)
{
    if (appl.Services.ScreenUpdate)
        appl.Services.ScreenUpdate(appl, begin);
    else if (appl.MainForm)
        appl.MainForm->LockRedraw(begin);
}

// Frees the main pager's pages, each with its form, first to last; a failure stops the
// loop and leaves the rest. Then the right pager's one page lets its form go (the page
// itself stays: every form docked on the right reuses it).
void closeDockedForms(TDAppl& appl, MainFormPort& window)
{
    try {
        while (window.MainPagerPageCount() > 0)
            window.FreeFirstMainPage();
    } catch (const std::exception& e) {
        appl.LogException(e);
    }
    window.RightPagerClosePage();
}

}  // namespace

QString MainWindowTitle(const TZThread& context, const QString& stationTitle)
{
    const QString application = context.Application ? context.Application->Name : QString();
    QString title = application + QStringLiteral(" / ") + context.UserName;
    if (!stationTitle.trimmed().isEmpty())
        title += QStringLiteral(" (") + stationTitle.trimmed() + QLatin1Char(')');
    return title;
}

void ChangeTerminalUser(TDAppl& appl, TZThread& context, const QString& userKey, const QString& title,
                        const QString& closePages)
{
    const QString name = userNameOf(appl, context, userKey);

    if (context.SavedUserName.isEmpty()) {
        context.SavedUserName = context.UserName;
        context.SavedUserKey = context.UserKey;
    }
    context.UserKey = userKey.trimmed();
    context.UserName = name;

    QString message;
    if (name != context.SavedUserName) {
        message = QStringLiteral("User Station is now for User : ") + name;
    } else {
        context.SavedUserName.clear();
        context.SavedUserKey.clear();
        message = QStringLiteral("User Station returned to User : ") + name;
    }
    if (appl.Services.ShowUserMessage)
        appl.Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), message);
    else
        appl.WriteTrace(message);

    if (appl.MainForm)
        appl.MainForm->SetCaption(MainWindowTitle(context, title));

    if (appl.MainForm)
        appl.MainForm->FoldNavigationBar();
    if (appl.HasService(appl.Services.PrepareToolbars, "ChangeTerminalUser", "the tool bars"))
        appl.Services.PrepareToolbars(appl);
    if (IsGuiMode())
        Application()->ProcessMessages();

    if (closePages != u"1")
        return;
    if (appl.MainForm) {
        screenUpdate(appl, true);
        try {
            closeDockedForms(appl, *appl.MainForm);
        } catch (...) {
            screenUpdate(appl, false);
            throw;
        }
        screenUpdate(appl, false);
    }
    if (appl.HasService(appl.Services.RunMenuAction, "ChangeTerminalUser", "the menu actions"))
        appl.Services.RunMenuAction(appl, QStringLiteral("OV_MN_MYSEC_TASKS"));
}

}  // namespace zentra
