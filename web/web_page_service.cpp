/*
 * Answers the requests for the web pages and starts the daemon that receives them. Handle screens
 * the target, the host and the method, then passes the request on to the assets, the login or the
 * page. A page leases a session of the named application, puts the logged-in user on it, and reads
 * the menu, a form or a template through it. A login leaves a token in m_tokens, against which the
 * cookie of later requests is checked. The services and addresses are settled before the daemon
 * starts, because requests read them without a lock.
 */
#include "web/web_page_service.h"

#include "comm/remote_server.h"
#include "core/context/local_ip.h"
#include "core/context/process_context.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/password_hash.h"
#include "core/users/user_rights.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "remote/appl_remote_settings.h"
#include "remote/session_tokens.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/html_template.h"
#include "script/procedure.h"
#include "script/script_file.h"
#include "storage/query/service_queries.h"
#include "storage/resources/project_folders.h"
#include "web/web_assets.h"
#include "web/web_page_menu.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace zentra {

namespace {

constexpr int kTemplateParameters = 15;
constexpr int kMaxPathCharacters = 1000;

THttpReply emptyReply(int status)
{
    THttpReply reply;
    reply.status = status;
    return reply;
}

THttpReply htmlReply(const QStringList& lines)
{
    THttpReply reply;
    reply.headers.push_back("Content-type: Text/Html");
    // Each line is written as UTF-8 and ends in CR LF. The status keeps its default; callers that
    // need another set it on the finished reply.
    for (const QString& line : lines)
        reply.body += line.toStdString() + "\r\n";
    return reply;
}

// A short page that says something to the reader, with a way back to the menu.
QStringList notePage(const QString& note, const QString& application)
{
    // The name can arrive with a query still attached, as in "SHOP?x", which must not end up in
    // the middle of the link.
    const QString menu = u'/' + HtmlText(application.section(u'?', 0, 0)) + QStringLiteral("/MAINMENU");
    return {QStringLiteral("<!DOCTYPE HTML>"),
            QStringLiteral("<html>"),
            QStringLiteral("<head><meta charset=\"utf-8\"><title>%1</title>").arg(HtmlText(note)),
            QStringLiteral("<link rel=\"stylesheet\" href=\"/zentraweb/stylesheet.css\"></head>"),
            QStringLiteral("<body>"),
            QStringLiteral("<p class=\"web-note\">%1</p>").arg(HtmlText(note)),
            QStringLiteral("<p><a href=\"%1\">Back to the menu</a></p>").arg(menu),
            QStringLiteral("</body>"),
            QStringLiteral("</html>")};
}

// Sends the browser on to `target`, a path of this daemon.
THttpReply redirectReply(const QString& target)
{
    // The link in the body serves a client that does not follow the Location header by itself.
    THttpReply reply =
        htmlReply({QStringLiteral("<!DOCTYPE HTML>"),
                   QStringLiteral("<html><body><a href=\"%1\">%1</a></body></html>").arg(HtmlText(target))});
    reply.status = 302;
    reply.headers.insert(reply.headers.begin(), "Location: " + target.toStdString());
    return reply;
}

// The value of a form field or query item: "+" a blank, "%XX" the byte, read as UTF-8.
QString formValue(const QString& encoded, const QString& name)
{
    // The plus signs are replaced before the decoding: done afterwards, an encoded plus would
    // become a blank as well. So "a%2Bb+c" gives "a+b c". A name that is not there gives an empty
    // text.
    QString text = encoded;
    text.replace(u'+', u' ');
    return QUrlQuery(text).queryItemValue(name, QUrl::FullyDecoded);
}

// The form posts to the address Handle routes to login(), which reads the fields by the names
// "user" and "password" given here.
QStringList loginPage(const QString& application, const QString& message)
{
    const QString action = u'/' + HtmlText(application) + QStringLiteral("/LOGIN");
    return {QStringLiteral("<!DOCTYPE HTML>"),
            QStringLiteral("<html>"),
            QStringLiteral("<head><meta charset=\"utf-8\"><title>%1</title></head>").arg(HtmlText(application)),
            QStringLiteral("<body>"),
            QStringLiteral("<form method=\"post\" action=\"%1\">").arg(action),
            QStringLiteral("<p>%1</p>").arg(HtmlText(message)),
            QStringLiteral("<p><input type=\"text\" name=\"user\" autocomplete=\"username\"></p>"),
            QStringLiteral("<p><input type=\"password\" name=\"password\" autocomplete=\"current-password\"></p>"),
            QStringLiteral("<p><input type=\"submit\" value=\"Login\"></p>"),
            QStringLiteral("</form>"),
            QStringLiteral("</body>"),
            QStringLiteral("</html>")};
}

// The name and the port of a Host header's value ("[::1]:8092" keeps its brackets).
void splitHost(const QString& host, QString& name, QString& port)
{
    // A closing bracket after the last colon means that the colon belongs to an IPv6 address:
    // "[::1]" is all name, "[::1]:8092" has the port 8092. Without a colon the port stays empty.
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon < 0 || host.indexOf(u']', colon) >= 0) {
        name = host;
        port.clear();
        return;
    }
    name = host.left(colon);
    port = host.mid(colon + 1);
}

// The file of the template a page names: a page file (".html", ".htm") of the folder of
// the server's address or of the "HTML" folder; empty when there is none.
QString templateFile(ScriptEngine& engine, TZThread& session, const QString& name)
{
    // Checks only the ending, so the caller must make sure that the name holds no folder;
    // templatePage does so with IsPlainFileName.
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix != u"html" && suffix != u"htm")
        return {};
    const QString resources = engine.host().ResourcesFolder(&session);
    QStringList folders;
    // The folder of the server's address comes first, so a page there wins over one of the same
    // name in "HTML". The address is used as a folder only when it is a plain name.
    if (const QString server = engine.host().ServerAddress(); !server.isEmpty() && IsPlainFileName(server))
        folders << JoinPath(resources, server);
    folders << JoinPath(resources, QStringLiteral("HTML"));
    for (const QString& folder : folders) {
        const QString path = ResolvePath(JoinPath(folder, name));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

// The pooled context serves this request as the logged-in user, or as nobody.
void actAs(TZThread& session, const TSessionIdentity* user)
{
    // All five are set even without a user: the context comes from a pool, and whatever is not
    // overwritten would remain from the request before.
    session.UserName = user ? user->userName : QString();
    session.LoginName = user ? user->loginName : QString();
    session.UserKey = user ? user->userKey : QString();
    session.State<UserRights>().Administrator = user && user->isAdmin;
    session.State<UserRights>().Developer = user && user->isDeveloper;
}

}  // namespace

TWebPages::TWebPages(TWebPageServices services)
    : m_services(std::move(services)), m_tokens(std::make_unique<TSessionTokens>())
{}

// Defined here, where TSessionTokens is a complete type, as the unique_ptr needs to delete it.
TWebPages::~TWebPages() = default;

// Takes no lock, so it must be called before requests arrive; StartWebPageDaemon calls it before
// it starts the daemon.
void TWebPages::SetAddresses(const QString& self, const QString& assets)
{
    m_services.selfAddress = self;
    m_services.assetsAddress = assets;
}

THttpReply TWebPages::Handle(const THttpRequest& request, const std::string& peerAddress)
{
    // Has to come first: fields[1] is read below without a check, so a target without a "/" must
    // not get past this point.
    if (!IsAcceptableTarget(request.target))
        return emptyReply(404);
    // Asked before anything is served, so a request that names a foreign host gets neither a page
    // nor an asset nor a login.
    if (!namesThisHost(request))
        return emptyReply(403);
    const QString target = QString::fromUtf8(request.target);
    // The leading "/" makes the first field empty: "/SHOP/MAINMENUITEM/7" gives "", "SHOP",
    // "MAINMENUITEM" and "7".
    const QStringList fields = target.split(u'/');
    // Assets are served without a session or a login. In a GET these three names therefore never
    // reach an application that bears one of them.
    if (request.method == "GET" && (fields[1] == u"ajax" || fields[1] == u"bootstrap" || fields[1] == u"zentraweb"))
        return asset(target);
    // Without required logins a POST falls through to the 504 below, as does any other method but
    // GET.
    if (request.method == "POST" && m_services.loginRequired && fields.value(2).toUpper() == u"LOGIN")
        return login(fields[1], request, peerAddress);
    if (request.method != "GET")
        return emptyReply(504);
    // This shortened form, without the leading "/", is only for templates; the menu and form pages
    // work from the uncut fields.
    QString path = target.mid(1).left(kMaxPathCharacters);
    path.replace(QLatin1String("%20"), QLatin1String(" "));
    try {
        return page(fields, path, request, peerAddress);
    } catch (...) {
        // The page tells only that it failed; the log has the reason.
        LogCurrentError();
        THttpReply reply = htmlReply(notePage(QStringLiteral("The page could not be made."), fields.value(1)));
        reply.status = 500;
        return reply;
    }
}

THttpReply TWebPages::page(const QStringList& fields, const QString& path, const THttpRequest& request,
                           const std::string& peer)
{
    // The name ends at a query, and an empty one stands for the main application.
    const QString named = fields.value(1).section(u'?', 0, 0);
    const QString applicationName = named.isEmpty() ? m_services.mainApplication : named;
    TSessionLease session(*m_services.sessions, applicationName, QStringLiteral("web"));
    // An unknown application and one not hosted here get the same answer.
    if (!session || !session->Application || !session->Application->HostedHere)
        return emptyReply(404);
    std::optional<TSessionIdentity> user;
    if (m_services.loginRequired) {
        // A missing or refused token leads to the login page instead of an error, before any data
        // of the application is read.
        user = loggedIn(applicationName, request);
        if (!user)
            return htmlReply(
                loginPage(applicationName, QStringLiteral("Log in to see the pages of %1").arg(applicationName)));
    }
    // Must come before the menu and the forms are read, since they work with the user found on the
    // session.
    actAs(*session.get(), user ? &*user : nullptr);
    // The scope is given the address of `user`, so it is declared after it and ends before it.
    std::optional<RequestIdentityScope> scope;
    if (user)
        scope.emplace(&*user, QString::fromStdString(peer));
    // The menu of the user's rights: his positions' actions, every item for an administrator.
    const auto menuOfUser = [&] {
        // The filtered menu keeps the numbers of the full one, so a link means the same item for
        // each user.
        std::vector<TWebMenuItem> menu = m_services.menu(*session.get());
        if (!user || user->isAdmin)
            return menu;
        return WebMenuOfCommands(menu, ReadUserActionCommands(*session.get(), user->userKey));
    };

    const TWebPageAddresses addresses{m_services.selfAddress, m_services.assetsAddress, applicationName};
    // Upper case makes the command match however the address is typed.
    const QString command = fields.value(2).section(u'?', 0, 0).toUpper();
    // The address of the host or of an application alone: its menu.
    if (command.isEmpty())
        return redirectReply(u'/' + applicationName + QStringLiteral("/MAINMENU"));
    QStringList lines;
    if (command == u"MAINMENU") {
        BuildWebMainMenu(lines, menuOfUser(), addresses);
        return htmlReply(lines);
    }
    if (command == u"MAINMENUITEM") {
        // The item is looked up in the user's own menu: a number typed by hand for an action he
        // does not hold finds nothing and gets 404. The list must stay alive while `item` points
        // into it.
        const std::vector<TWebMenuItem> menu = menuOfUser();
        const bool search = fields.value(3).toUpper() == u"SEARCHFIELD";
        // The search names its form's item after the field: ".../SEARCHFIELD/<F>/<item>?title=";
        // a page of the form's rows after the first: ".../<item>?from=<n>".
        const QString itemField = search ? fields.value(5) : fields.value(3);
        // "7?title=ab" splits into the item "7" and the query "title=ab".
        const QString itemText = itemField.section(u'?', 0, 0);
        const QString query = itemField.section(u'?', 1);
        bool ok = false;
        const TWebMenuItem* item = FindWebMenuItem(menu, itemText.toInt(&ok));
        // Both are tested because toInt gives 0 for a text that is no number, and 0 could be the
        // key of an action.
        if (!ok || !item)
            return emptyReply(404);
        const TWebFormOpen form = FormOfMenuCommand(*m_services.engine, item->command);
        if (form.form.isEmpty())
            return htmlReply(notePage(
                QStringLiteral("\u201c%1\u201d works in the desktop program; it has no web page.").arg(item->caption),
                applicationName));
        if (search) {
            // A search always starts at the first match and so shows at most the first 20; the
            // page hides its pager meanwhile.
            const TWebRowWindow window{fields.value(4), formValue(query, QStringLiteral("title")), 0};
            BuildWebSearchRows(lines, ReadWebFormPage(*m_services.forms, *session.get(), form, window));
        } else {
            // A missing or unreadable "from" becomes 0, the first page; ReadWebFormPage brings
            // other values into range.
            const TWebRowWindow window{{}, {}, formValue(query, QStringLiteral("from")).toInt()};
            TWebFormPage formPage = ReadWebFormPage(*m_services.forms, *session.get(), form, window);
            // ReadWebFormPage does not know the item, and without it the pager and the search
            // would ask for item 0.
            formPage.item = item->number;
            BuildWebFormPage(lines, formPage, addresses);
        }
        return htmlReply(lines);
    }
    // Any other second field is taken as the name of a template.
    return templatePage(path, *session.get());
}

THttpReply TWebPages::templatePage(const QString& path, TZThread& session)
{
    // A template of the application: its name after the application's, its parameters the
    // query's texts, shown as texts wherever the template puts them.
    const QString name = path.section(u'?', 0, 0).section(u'/', 1);
    // A template is one page file of the pages' folders: a name with a folder in it, or of
    // any other file, names no page.
    const QString file = IsPlainFileName(name) ? templateFile(*m_services.engine, session, name) : QString();
    if (file.isEmpty())
        return emptyReply(404);
    // The template gets exactly 15 parameters: "SHOP/list.html?a&b" gives "a", "b" and 13 empty
    // texts, and a sixteenth is dropped.
    QStringList parameters = path.section(u'?', 1, 1).split(u'&');
    parameters = parameters.mid(0, kTemplateParameters);
    while (parameters.size() < kTemplateParameters)
        parameters << QString();
    // Escaped only after the split: done earlier, the entities would bring in new ampersands and
    // cut a parameter apart.
    for (QString& parameter : parameters)
        parameter = HtmlText(parameter);
    QStringList lines;
    // A failure is caught here and not in Handle, so the lines written so far are dropped for one
    // line of text and the reply keeps its default status instead of 500.
    try {
        TProcedure caller(*m_services.engine);
        RunHtmlTemplate(*m_services.engine, &caller, name, ReadScriptFile(file), parameters, &session, &lines, nullptr);
    } catch (const std::exception& e) {
        // The page tells no path, statement or value; the log has them.
        LogNotice(QStringLiteral("Web page %1 failed: %2").arg(name, ExceptionMessage(e)));
        lines = QStringList{QStringLiteral("error : the page could not be made")};
    }
    return htmlReply(lines);
}

bool TWebPages::namesThisHost(const THttpRequest& request) const
{
    // Turned to lower case, as host names have no case; an entry of allowedHosts therefore matches
    // only when it is in lower case itself. A request without the header is refused.
    const QString host = QString::fromLatin1(request.Header("Host")).toLower();
    if (host.isEmpty())
        return false;
    QString name, port;
    splitHost(host, name, port);
    // An entry without a port allows the host on any port, one with a port only that one:
    // "localhost" covers "localhost:8092".
    if (m_services.allowedHosts.contains(host) || m_services.allowedHosts.contains(name))
        return true;
    const QUrl self(m_services.selfAddress);
    if (self.host().isEmpty() || name != self.host().toLower())
        return false;
    // Browsers leave out the scheme's usual port. A daemon on 8092 thus needs "8092" in the
    // header, while one on port 80 over http accepts either no port or "80".
    const int defaultPort = self.scheme() == u"https" ? 443 : 80;
    return port.isEmpty() ? self.port(defaultPort) == defaultPort : port == QString::number(self.port(defaultPort));
}

std::optional<TSessionIdentity> TWebPages::loggedIn(const QString& application, const THttpRequest& request) const
{
    const QString cookies = QString::fromUtf8(request.Header("Cookie"));
    // With the "=" included, a cookie whose longer name merely begins the same is not taken for
    // this one.
    const QString prefix = QString::fromLatin1(kWebSessionCookie) + u'=';
    for (const QString& cookie : cookies.split(u';')) {
        const QString trimmed = cookie.trimmed();
        // The first cookie of that name decides, even when its token is refused. The application
        // goes along with the token into the check.
        if (trimmed.startsWith(prefix))
            return m_tokens->Check(trimmed.mid(prefix.size()), application);
    }
    return std::nullopt;
}

// Works in a fixed order: the throttle, the user's row, the password, and only then the token.
// Each refusal returns the login page again with a message; 404 is for an application not hosted
// here or a service without logins.
THttpReply TWebPages::login(const QString& application, const THttpRequest& request, const std::string& peer)
{
    TSessionLease session(*m_services.sessions, application, QStringLiteral("web"));
    if (!session || !session->Application || !session->Application->HostedHere || !m_services.logins)
        return emptyReply(404);
    const QString body = QString::fromUtf8(request.body);
    const QString user = formValue(body, QStringLiteral("user"));
    const QString password = formValue(body, QStringLiteral("password"));
    const QString address = QString::fromStdString(peer);
    TLoginThrottle& throttle = *m_services.logins;
    // Asked before the database and the password, so during the wait even the right password is
    // not tried.
    if (const qint64 wait = throttle.SecondsToWait(user, address); wait > 0) {
        throttle.LogRefusal(QStringLiteral("Web login of \"%1\" from %2 refused: %3 s to wait after failed logins")
                                .arg(ShownLoginName(user), address)
                                .arg(wait));
        return htmlReply(
            loginPage(application, QStringLiteral("Too many failed logins: try again in %1 seconds").arg(wait)));
    }
    const QList<ServiceRow> rows = QueryRows(
        session.get(),
        QStringLiteral("SELECT UNAME, UPASSWORD, ISADMIN, ISDEVELOPER, OV_USER FROM OV_USER WHERE NUNAME = :NUNAME"),
        {user});
    // Only a stored hash is checked here: a clear-text password of an older database is
    // replaced by the client's login first.
    const bool match = !user.isEmpty() && !rows.isEmpty()
                       && MatchStoredPassword(rows.first().value(QStringLiteral("UPASSWORD")), password)
                              == StoredPasswordMatch::Hashed;
    if (!match) {
        if (rows.isEmpty())
            VerifyPassword(HashPassword(QStringLiteral("-")), password);  // an unknown name costs the same
        // An unknown name counts as a failure like a wrong password, and both get the same
        // message, so the answer does not tell whether the name exists.
        throttle.RecordFailure(user, address);
        throttle.LogRefusal(QStringLiteral("Web login of \"%1\" from %2 refused").arg(ShownLoginName(user), address));
        return htmlReply(loginPage(application, QStringLiteral("Invalid user name or password")));
    }
    throttle.RecordSuccess(user, address);
    const ServiceRow& row = rows.first();
    // userName is the stored UNAME, loginName the name as it was typed. The two rights hold only
    // for a stored "1"; an empty or other value means no.
    TSessionIdentity identity;
    identity.application = session->Application->Name;
    identity.userName = row.value(QStringLiteral("UNAME"));
    identity.loginName = user;
    identity.isAdmin = row.value(QStringLiteral("ISADMIN")) == u"1";
    identity.isDeveloper = row.value(QStringLiteral("ISDEVELOPER")) == u"1";
    identity.userKey = row.value(QStringLiteral("OV_USER"));
    const QString token = m_tokens->Issue(identity);
    const QString menu = u'/' + application + QStringLiteral("/MAINMENU");
    // The reply has to carry the cookie, so it is a page of its own that moves on to the menu at
    // once, with a link in case the browser does not.
    THttpReply reply = htmlReply(
        {QStringLiteral("<!DOCTYPE HTML>"),
         QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"0; url=%1\"></head>").arg(HtmlText(menu)),
         QStringLiteral("<body><a href=\"%1\">%1</a></body></html>").arg(HtmlText(menu))});
    // Over HTTPS the browser never sends the cookie in clear text.
    const bool secure = m_services.selfAddress.startsWith(QLatin1String("https:"));
    // HttpOnly keeps the token from scripts on the page, and SameSite=Strict keeps the browser
    // from sending it along with requests that come from other sites.
    reply.headers.insert(reply.headers.begin(), QStringLiteral("Set-Cookie: %1=%2; Path=/; HttpOnly; SameSite=Strict%3")
                                                    .arg(QString::fromLatin1(kWebSessionCookie), token,
                                                         secure ? QStringLiteral("; Secure") : QString())
                                                    .toStdString());
    return reply;
}

THttpReply TWebPages::asset(const QString& path) const
{
    const std::optional<TWebAsset> asset = ReadWebAsset(path, m_services.javascriptFolder);
    if (!asset)
        return emptyReply(404);
    THttpReply reply;
    // Added as a whole header line, so contentType has to include the header's name.
    reply.headers.push_back(asset->contentType.toStdString());
    // Copied by length, so zero bytes in a file do not cut it short.
    reply.body.assign(asset->bytes.constData(), std::size_t(asset->bytes.size()));
    return reply;
}

// Raises when the pages may not open or the daemon cannot be set up; the caller gets an object
// only once Start has returned. Everything the pages need is put into `services` before it is
// moved into them.
std::unique_ptr<TWebPageDaemon> StartWebPageDaemon(ProcessContext& process, TZThread* main, TWebPageServices services)
{
    if (!main || !main->Application)
        throw Exception(QStringLiteral("The web pages need the hosted application"));
    const TWebPageSettings settings = ReadWebPageSettings(process, *main->Application);
    QString why, warning;
    if (!WebPagesMayOpen(settings, why, warning)) {
        LogNotice(why);  // the start-up goes on without the pages: the log says why
        throw Exception(why);
    }
    if (!warning.isEmpty())
        LogNotice(warning);
    const THttpDaemonOptions& options = settings.daemon;
    const bool loopback = IsLoopbackAddress(options.listenAddress);
    services.mainApplication = main->Application->Name;
    // Any address but loopback requires logins, whatever the setting says; on loopback the setting
    // decides.
    services.loginRequired = !loopback || settings.loginOnLoopback;
    if (services.loginRequired && !services.logins)
        throw Exception(QStringLiteral("The web pages cannot be opened to the network without logins"));
    services.allowedHosts = settings.allowedHosts;
    // On the machine itself a browser may name the daemon either way, and namesThisHost would
    // otherwise accept only the name in the self address.
    if (loopback)
        services.allowedHosts << QStringLiteral("localhost") << QStringLiteral("127.0.0.1");
    const QString host = options.listenAddress == u"0.0.0.0" ? LocalIPText() : options.listenAddress;
    auto started = std::make_unique<TWebPageDaemon>();
    started->pages = std::make_unique<TWebPages>(std::move(services));
    TWebPages* pages = started->pages.get();
    const QString self = QStringLiteral("%1://%2:%3")
                             .arg(options.Tls() ? QStringLiteral("https") : QStringLiteral("http"),
                                  host.isEmpty() ? QStringLiteral("127.0.0.1") : host)
                             .arg(options.port);
    // The daemon serves the libraries too, so both addresses are the same. This comes before
    // Start, as the first request may arrive at once.
    pages->SetAddresses(self, self);
    // The handler holds a plain pointer to the pages, so they must stay alive until the daemon has
    // stopped; `started` owns both.
    started->daemon.Start(options, [pages](const THttpRequest& request, const std::string& peer) {
        return pages->Handle(request, peer);
    });
    LogTrace(QStringLiteral("Web pages served on %1").arg(self));
    return started;
}

}  // namespace zentra
