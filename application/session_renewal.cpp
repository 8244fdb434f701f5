// A client's session the host no longer knows, renewed by a new login of the same user.

#include "application/session_renewal.h"

#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/log_sink.h"

#include <QScopeGuard>

namespace zentra {

namespace {

// Offers up to this many logins to a user whose session has ended, and succeeds only when the
// reply names the same user. RenewSession and SessionEndingScope meet in the SessionRenewal state
// kept by the application: either flag there makes RenewSession return false before anything is
// asked.
constexpr int kLoginTries = 4;

}  // namespace

bool RenewSession(TDAppl& appl, TZThread& context)
{
    TZServer* application = context.Application;
    SessionRenewal& renewal = appl.State<SessionRenewal>();
    // The null test comes first because the next one reads through the pointer; a refusal here
    // leaves the context untouched.
    if (!application || application->HostedHere || appl.Login.OfflineMode || appl.Terminated() || renewal.ending
        || renewal.asking || !appl.HasService(appl.Services.SendLogin, "RenewSession", "the command transport"))
        return false;
    // One question at a time: the requests the question's own events send are not asked again.
    renewal.asking = true;
    // Clears the flag on each way out, an exception from a dialog included; left set, it would
    // block later renewals.
    const auto done = qScopeGuard([&renewal] { renewal.asking = false; });
    appl.WriteTrace(QStringLiteral("RenewSession: the server ended the session of %1").arg(context.UserName));
    if (!UserAtScreen().Ask(QStringLiteral("Warning"),
                            QStringLiteral("Your session on the server has ended.\r\nLog in again? Your open windows "
                                           "and what you typed stay as they are."),
                            {}, QStringLiteral("DLG_YES"), QStringLiteral("DLG_NO")))
        return false;
    // Copied before the login dialog, which gets the context itself: one is compared with the
    // reply, the other is put back after a failed try.
    const QString userName = context.UserName;
    const QString loginName = context.LoginName;
    for (int attempt = 0; attempt < kLoginTries; ++attempt) {
        if (!UserAtScreen().Login(context))
            break;
        // Made anew for each try, so a SendLogin that throws leaves it empty and the try counts as
        // refused.
        QHash<QString, QString> reply;
        try {
            context.SessionKey = context.LoginName + u';' + appl.LocalIP;
            reply = appl.Services.SendLogin(context,
                                            {context.SessionKey, QStringLiteral("UserLoggedIn"),
                                             QStringLiteral("synch"), context.LoginName, context.Password, appl.LocalIP,
                                             QStringLiteral("1"), QString::number(appl.ApplVersion)});
        } catch (...) {
            LogCurrentError();
        }
        if (reply.value(QStringLiteral("login1_flag")) == u"1") {
            if (reply.value(QStringLiteral("username")) == userName)
                return true;
            // The windows open here are this user's: another user's session may not take them.
            if (appl.HasService(appl.Services.SendAgentMessage, "RenewSession", "the command transport"))
                appl.Services.SendAgentMessage(context, QStringLiteral("SERVER_AG"), application->ServerAddress,
                                               {context.SessionKey, QStringLiteral("UserLoggedOut"),
                                                QStringLiteral("synch"), context.LoginName, appl.LocalIP});
            // Done while the context still carries the other user's login name and key; the old
            // name returns only at the end of the pass.
            if (appl.Services.ForgetLogin)
                appl.Services.ForgetLogin(context);
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                       QStringLiteral("Log in as %1 to go on with this session").arg(userName));
        } else if (appl.HasService(appl.Services.ShowUserMessage, "RenewSession", "the user message")) {
            appl.Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"),
                                          reply.value(QStringLiteral("error_message")));
        }
        context.LoginName = loginName;
    }
    // Reached when the user cancels or the tries run out. Cancelling skips the reset in the loop,
    // and an earlier try may have replaced the key, so both are set again.
    context.LoginName = loginName;
    context.SessionKey = loginName + u';' + appl.LocalIP;
    return false;
}

// Keeps a reference into the application's state, so the application must outlive the scope.
SessionEndingScope::SessionEndingScope(TDAppl& appl) : m_renewal(appl.State<SessionRenewal>())
{
    m_renewal.ending = true;
}

SessionEndingScope::~SessionEndingScope()
{
    m_renewal.ending = false;
}

}  // namespace zentra
