// LoginUser: the server login of the main session context. The server agent answers the
// "UserLoggedIn" action with the user's identity, rights and settings as agent
// variables; up to four requests are sent while the answer is a refusal. A password typed
// into the login dialog is the user's try: after a refusal the user reads why and types
// again, and a cancelled dialog lets the refusal stand.

#include "application/appl.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"

#include "core/config/parameters.h"
#include "core/config/parameters_row_source.h"
#include "core/config/translations.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/format/number_text.h"

#include <QDir>

namespace zentra {

namespace {

constexpr int kLoginTries = 4;

}  // namespace

void TDAppl::LoginUser(bool clientRole, TZThread& context)
{
    WriteTrace(QStringLiteral("LoginUser 1"));
    TZServer& application = *context.Application;
    // The user's texts and parameters; the session goes on without them.
    const auto loadLists = [&] {
        if (!HasService(Services.MakeRowSource, "LoginUser", "the query rows"))
            return;
        try {
            const std::unique_ptr<RowSource> rows = Services.MakeRowSource(context);
            if (!context.Translations)
                context.Translations = std::make_shared<TUMessagesHolder>();
            context.Translations->Reload(*rows, context.Language, application.ResourceFolder);
            application.Parameters.Reload(*rows, context.LoginName);
        } catch (...) {
            LogCurrentError();  // the session goes on without them, and the log says why
        }
    };
    if (!Login.OfflineMode) {
        // A server elsewhere answers queries only once the login's token is there: its
        // client loads the lists after a successful login.
        if (application.HostedHere)
            loadLists();

        // A password typed into the dialog is checked; the dialog-free login and the
        // server role's own login bring none, which the server accepts only where its
        // installation allows logins without a password.
        const bool checkPassword = clientRole && context.DialogFreeLogin != u"YES";
        QStringList arguments = {context.SessionKey,
                                 QStringLiteral("UserLoggedIn"),
                                 QStringLiteral("synch"),
                                 context.LoginName,
                                 context.Password,
                                 LocalIP,
                                 checkPassword ? QStringLiteral("1") : QStringLiteral("0"),
                                 QString::number(ApplVersion)};
        QHash<QString, QString> reply;
        Login.Result = 0;
        Login.RequestCount = 0;
        bool refusalShown = false;
        const auto showRefusal = [&] {
            if (HasService(Services.ShowUserMessage, "LoginUser", "the user message"))
                Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"),
                                         reply.value(QStringLiteral("error_message")));
            refusalShown = true;
        };
        if (HasService(Services.SendLogin, "LoginUser", "the command transport")) {
            for (int attempt = 0; attempt < kLoginTries; ++attempt) {
                ++Login.RequestCount;
                try {
                    reply = Services.SendLogin(context, arguments);
                } catch (...) {
                    // The server can't be reached or gave no answer: counts as refused, and
                    // is asked again. The reason is traced, as a retried login is otherwise
                    // invisible (the arguments hold the password: never traced).
                    WriteTrace(QStringLiteral("LoginUser: request %1 of %2 got no answer: %3")
                                   .arg(attempt + 1)
                                   .arg(kLoginTries)
                                   .arg(CurrentExceptionMessage()));
                    reply.clear();
                }
                Login.Result = int(StrToInt64Safe(reply.value(QStringLiteral("login1_flag")), 0));
                if (Login.Result != 0)
                    break;
                // A refused password is typed again: the same one would only be refused
                // again (and the server makes repeated failures wait).
                if (checkPassword && !reply.isEmpty() && attempt + 1 < kLoginTries) {
                    showRefusal();
                    if (!UserAtScreen().Login(context))
                        break;
                    refusalShown = false;
                    context.SessionKey = context.LoginName + u';' + LocalIP;
                    arguments[0] = context.SessionKey;
                    arguments[3] = context.LoginName;
                    arguments[4] = context.Password;
                }
            }
        }
        const auto value = [&reply](const char* name) { return reply.value(QString::fromLatin1(name)); };

        if (Login.Result == 0) {
            if (!refusalShown)
                showRefusal();
            if (clientRole) {
                if (FormOpenedLast && Services.CloseForm)
                    Services.CloseForm(FormOpenedLast);
                FormOpenedLast = nullptr;
                Terminate();
            }
        } else if (Login.Result == 1) {
            if (!application.HostedHere)
                loadLists();
            FormOpenedLast = nullptr;
            if (HasService(Services.CheckForUnreadItems, "LoginUser", "the unread-items check")) {
                try {
                    Services.CheckForUnreadItems(context);
                } catch (...) {
                    LogCurrentException();
                }
            }
        }

        if (!value("sqlflavor").isEmpty())
            context.SqlFlavour = value("sqlflavor");
        UserMenuFileName = value("umenu");
        context.UserKey = value("userid");
        const auto right = [&value](const char* name) { return value(name) == u"1"; };
        UserRights& rights = context.State<UserRights>();
        rights.Administrator = right("isadmin");
        if (!rights.Administrator)
            ResourceSavePermission = false;
        rights.Developer = right("isdeveloper");
        rights.DepartmentHead = right("isdephead");
        rights.CalendarUser = right("gen_cal");
        rights.CalendarViewer = right("gen_cal_viewer");
        context.UserName = value("username");
        rights.CeoDashboard = right("CEO_DASHBOARD");
        rights.B2BInterface = right("B2B_INTERFACE");
        rights.CompanyScorecard = right("COMPANY_BSC");
        application.ServerProjectName = value("ServerProjectName");
        DemoApplication = right("IsDemoApplication");

        const qint64 lowestVersion = StrToInt64Safe(value("version1"), 0);
        if (!application.HostedHere && lowestVersion > ApplVersion)
            ShowUpdateOffer(QString::number(lowestVersion), QStringLiteral("1"), value("ClientDownloadURL"),
                            value("ClientDownloadPath"), value("ServerDownloadURL"));
    }
    // The local copies of the server's resource files live here.
    if (!application.ResourceFolder.isEmpty())
        QDir().mkpath(ResolvePath(JoinPath(application.ResourceFolder, application.ServerAddress)));
    WriteTrace(QStringLiteral("LoginUser 2"));
}

}  // namespace zentra
