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
//   POST /APP/LOGIN                                the login form (open pages only)
//
// Any other method is answered 504 with an empty body. Each request takes a session
// context of the named application ("web") and gives it back. The commands are compared
// without regard to case; "%20" in a template's path and parameters is a blank. Paths
// with "..", encoded slashes, dots or NUL bytes, and applications this host does not serve,
// are answered 404 with an empty body.
//
// The daemon listens on this machine only unless the application's registry opens it:
//   WEB_PORT                 the port (default 8092)
//   WEB_LISTEN_ADDRESS       the address (default 127.0.0.1); any other address makes
//                            every page need a logged-in user
//   WEB_MAX_CONNECTIONS, WEB_IDLE_SECONDS, WEB_REQUEST_SECONDS
//                            the daemon's bounds
// A logged-in user is one whose browser holds the session cookie issued by the login form
// (checked against the user table's password hash); the cookie carries a session token of
// the remote service, HttpOnly and SameSite=Strict.

#include "agents/web_page_data.h"
#include "comm/http_daemon.h"

#include <QString>

#include <memory>

namespace zentra {

class TDAppl;
class TSessionPool;
class TSessionTokens;
class TZServer;

struct TWebPageServices {
    TSessionPool* sessions = nullptr;
    ScriptEngine* engine = nullptr;
    FormRuntime* forms = nullptr;
    TSessionTokens* tokens = nullptr;  // none: no login, so only this machine is served
    TWebMenuSource menu = ReadActionMapMenu;
    QString mainApplication;  // the application of a path without one
    bool loginRequired = false;
    // Where the pages point: this daemon, and the host of their libraries (the same).
    QString selfAddress;
    QString assetsAddress;
    // The folder of the system's script packages (jQuery).
    QString javascriptFolder = QStringLiteral("/usr/share/javascript");
};

// The daemon's settings from the hosted application's registry key (see above).
THttpDaemonOptions ReadWebPageSettings(TDAppl& appl, const TZServer& application);

// The cookie that carries the session token.
inline constexpr const char* kWebSessionCookie = "zentra_session";

class TWebPages {
public:
    explicit TWebPages(TWebPageServices services);

    // Where the pages' links and libraries point ("http://127.0.0.1:8092").
    void SetAddresses(const QString& self, const QString& assets);
    THttpReply Handle(const THttpRequest& request, const std::string& peerAddress);

private:
    THttpReply page(const QStringList& fields, const QString& path, const THttpRequest& request,
                    const std::string& peer);
    THttpReply login(const QString& application, const THttpRequest& request, const std::string& peer);
    THttpReply asset(const QString& path) const;
    bool loggedIn(const QString& application, const THttpRequest& request) const;

    TWebPageServices m_services;
};

// The daemon of a hosting instance with its pages; stops when freed.
struct TWebPageDaemon {
    std::unique_ptr<TWebPages> pages;
    THttpDaemon daemon;
};

// Starts the daemon with the pages of the application object's main application; raises
// when the port cannot be opened.
std::unique_ptr<TWebPageDaemon> StartWebPageDaemon(TDAppl& appl, TWebPageServices services);

}  // namespace zentra
