#pragma once
// The web pages of a hosting instance: the HTTP daemon's request handler and its start.
//
//   GET /APP/MAINMENU                              the main menu
//   GET /APP/MAINMENUITEM/<item>                   the page of the form the item opens
//   GET /APP/MAINMENUITEM/SEARCHFIELD/<F>/<item>?title=<text>
//                                                  the rows of that form whose field F
//                                                  holds the text (the live search)
//   GET /APP/<template>?a&b...                     an HTML template of the application run
//                                                  with up to 15 parameters
//   GET /ajax/libs/jquery/..., /bootstrap/..., /zentraweb/...
//                                                  the pages' script libraries and style
//                                                  sheet, from the system's packages
//   POST /APP/LOGIN                                the login form (pages that need one)
//
// Any other method is answered 504 with an empty body. Each request takes a session
// context of the named application ("web"), with the logged-in user's identity and rights
// or none, and gives it back. The commands are compared without regard to case; "%20" in a
// template's path and parameters is a blank. Paths with "..", encoded slashes, dots or NUL
// bytes, and applications this host does not serve, are answered 404 with an empty body.
//
// A request must name this host in its Host header: the address the pages are served on,
// or a name the installation allows; any other is answered 403 unread, so a page of
// another site whose name was made to point here (DNS rebinding) reads nothing.
//
// Templates come only from the resources folder's "HTML" folder and the folder of the
// server's address, and only files ending in ".html" or ".htm". Unlike a script's
// templates, never from the resources folder itself: it holds the schema, the forms, the
// menus, the application file and the database, none of which is a page.
//
// A logged-in user sees the menu items of the actions of his positions (an administrator
// every item), and reaches the forms only through them. What failed while a page was made
// is in the log; the page says only that it failed.
//
// The settings are the application key's (remote/appl_remote_settings.h): the pages listen
// on this machine only unless WEB_LISTEN_ADDRESS opens them, and then every page needs a
// logged-in user and, unless WEB_CLEAR_TEXT allows clear text, HTTPS with the remote
// service's certificate. A logged-in user is one whose browser holds the session cookie
// issued by the login form (checked against the user table's password hash, with the
// login back-off of the remote service); the cookie carries a token of the pages' own,
// which the remote service does not know, HttpOnly, SameSite=Strict, and Secure over
// HTTPS.

#include "comm/http_daemon.h"
#include "remote/session_tokens.h"
#include "web/web_page_data.h"

#include <QString>

#include <memory>
#include <optional>

namespace zentra {

class ProcessContext;
class TLoginThrottle;
class TSessionPool;
class TZServer;
class TZThread;

struct TWebPageServices {
    TSessionPool* sessions = nullptr;
    ScriptEngine* engine = nullptr;
    FormRuntime* forms = nullptr;
    // The back-off of failed logins, shared with the remote service's; none: no login,
    // so only this machine is served.
    TLoginThrottle* logins = nullptr;
    TWebMenuSource menu = ReadActionMapMenu;
    QString mainApplication;  // the application of a path without one
    bool loginRequired = false;
    // Where the pages point: this daemon, and the host of their libraries (the same).
    QString selfAddress;
    QString assetsAddress;
    // Host names (lower case, "name" or "name:port") a request may give besides the one
    // of selfAddress.
    QStringList allowedHosts;
    // The folder of the system's script packages (jQuery).
    QString javascriptFolder = QStringLiteral("/usr/share/javascript");
};

// The cookie that carries the session token.
inline constexpr const char* kWebSessionCookie = "zentra_session";

class TWebPages {
public:
    explicit TWebPages(TWebPageServices services);
    ~TWebPages();

    // Where the pages' links and libraries point ("http://127.0.0.1:8092").
    void SetAddresses(const QString& self, const QString& assets);
    THttpReply Handle(const THttpRequest& request, const std::string& peerAddress);

private:
    THttpReply page(const QStringList& fields, const QString& path, const THttpRequest& request,
                    const std::string& peer);
    THttpReply templatePage(const QString& path, TZThread& session);
    THttpReply login(const QString& application, const THttpRequest& request, const std::string& peer);
    THttpReply asset(const QString& path) const;
    std::optional<TSessionIdentity> loggedIn(const QString& application, const THttpRequest& request) const;
    bool namesThisHost(const THttpRequest& request) const;

    TWebPageServices m_services;
    // The pages' own sessions: a cookie opens pages and nothing else.
    std::unique_ptr<TSessionTokens> m_tokens;
};

// The daemon of a hosting instance with its pages; stops when freed.
struct TWebPageDaemon {
    std::unique_ptr<TWebPages> pages;
    THttpDaemon daemon;
};

// Starts the daemon with the pages of the main session's application (`main`, the hosted
// application's session; none raises); raises when the port cannot be opened, or when the
// settings open the pages to the network without a login or in clear text unallowed.
std::unique_ptr<TWebPageDaemon> StartWebPageDaemon(ProcessContext& process, TZThread* main, TWebPageServices services);

}  // namespace zentra
