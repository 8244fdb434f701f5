// The web pages of a hosting instance answered from a real application: its menu, the page
// of a form a menu item opens with its rows read from the database, the live search, the
// answers to what names no page, the Host a request must name, the templates and the
// folders they come from, and the login that guards pages opened to the network with its
// own sessions and the rights of its user.

#include "core/users/password_hash.h"
#include "remote/appl_remote_settings.h"
#include "remote/session_tokens.h"
#include "tests/forms/form_fixture.h"
#include "web/web_page_service.h"

#include "application/appl.h"
#include "platform/base/log_sink.h"
#include "platform/base/registry.h"
#include "platform/ui/application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace zentra::test {
namespace {

// The menu and the rights table of a later test both use this text, so that the item and the
// action match. It holds double quotes only, which lets it stand inside a single-quoted SQL text.
const QString kOpenCustomers =
    QStringLiteral("call OpenFormTop(\"ptBrowse\",\"CUSTOMER_B.FM;CP=Customers\",\"WORK.CUSTOMER\")");

// Each test takes services(), changes the fields it is about, builds its own TWebPages from them
// and passes requests straight to Handle(), without a socket. Database, engine and forms are the
// fixture's.
class WebPages : public FormFixture {
protected:
    void SetUp() override
    {
        // The base comes first: it makes the server, the form folder and the database that the
        // next lines use.
        FormFixture::SetUp();
        // Makes the application one this instance answers for; a name that is not hosted gets 404.
        server->HostedHere = true;
        writeForm(QStringLiteral("CUSTOMER_B.FM"), customerForm(TTask::ptBrowse, {}));
        // A name that is markup and a city in Greek, so the same row serves the tests of escaping,
        // of UTF-8 and of the search.
        exec(QStringLiteral(
            "INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('<script>alert(1)</script>', 'Λάρισα', 1)"));
    }
    // The services hold plain pointers to objects the fixture owns, so a TWebPages made from them
    // must not outlive the test. A login is not asked for unless a test sets loginRequired.
    TWebPageServices services()
    {
        TWebPageServices s;
        s.sessions = pool.get();
        s.engine = engine.get();
        s.forms = runtime.get();
        // The counting of failed logins is borrowed from the remote service's tokens, but the
        // sessions of the pages are kept apart from them.
        s.logins = &tokens.Throttle();
        s.mainApplication = QStringLiteral("DEMO");
        s.selfAddress = s.assetsAddress = QStringLiteral("http://127.0.0.1:8092");
        // One item that opens a form and one whose command does not, because the pages answer the
        // two differently.
        s.menu = [](TZThread&) {
            return std::vector<TWebMenuItem>{{5, QStringLiteral("Customers"), kOpenCustomers, {}},
                                             {6, QStringLiteral("A note"), QStringLiteral("call Note(\"x\")"), {}}};
        };
        return s;
    }
    static THttpRequest request(const std::string& method, const std::string& target)
    {
        THttpRequest made;
        made.method = method;
        made.target = target;
        made.protocol = "HTTP/1.1";
        // Without a Host header that names this address the answer would be 403, whatever the
        // target.
        made.headers.push_back("Host: 127.0.0.1:8092");
        return made;
    }
    THttpReply get(TWebPages& pages, const std::string& target, const std::string& cookie = {})
    {
        THttpRequest made = request("GET", target);
        if (!cookie.empty())
            made.headers.push_back("Cookie: " + cookie);
        // The second argument is the caller's address, here one that is not loopback.
        return pages.Handle(made, "192.0.2.7");
    }
    THttpReply login(TWebPages& pages, const std::string& form)
    {
        THttpRequest made = request("POST", "/DEMO/LOGIN");
        // The body is what a browser sends for the login form: name=value pairs joined by an
        // ampersand.
        made.body = form;
        return pages.Handle(made, "192.0.2.7");
    }
    // The cookie of a successful login ("zentra_session=..."), empty when refused.
    std::string loginCookie(TWebPages& pages, const std::string& form)
    {
        const THttpReply reply = login(pages, form);
        // A refused login also has a header, so the test is whether the first one starts with
        // Set-Cookie; rfind() with position 0 looks at the start only.
        if (reply.headers.empty() || reply.headers.front().rfind("Set-Cookie: ", 0) != 0)
            return {};
        const std::string& header = reply.headers.front();
        // "Set-Cookie: " is 12 characters long. For "Set-Cookie: zentra_session=abc; Path=/" the
        // semicolon is at 30, so 30 - 12 = 18 characters are taken: "zentra_session=abc", ready to
        // be sent back as a Cookie header.
        return header.substr(12, header.find(';') - 12);
    }
    // Anna has neither flag and so depends on her positions; Boss has ISADMIN set. The password
    // column receives a hash, and the logins send the plain text.
    void addUsers()
    {
        exec(QStringLiteral("CREATE TABLE OV_USER (OV_USER INTEGER, NUNAME TEXT, UNAME TEXT, UPASSWORD TEXT, "
                            "ISADMIN TEXT, ISDEVELOPER TEXT)"));
        exec(QStringLiteral("INSERT INTO OV_USER VALUES (1, 'anna', 'Anna', '%1', '0', '0')")
                 .arg(HashPassword(QStringLiteral("s3cret"), 1000)));
        exec(QStringLiteral("INSERT INTO OV_USER VALUES (2, 'boss', 'Boss', '%1', '1', '0')")
                 .arg(HashPassword(QStringLiteral("b0ss"), 1000)));
    }
    // Bodies are UTF-8 bytes; decoding them here lets the tests compare Greek and curly quotes as
    // text.
    static QString body(const THttpReply& reply) { return QString::fromUtf8(reply.body); }
    // Lives as long as the test, since services() hands out a pointer to its throttle.
    TSessionTokens tokens;
};

TEST_F(WebPages, TheMenuLinksItsItemsToTheirPages)
{
    TWebPages pages(services());
    pages.SetAddresses(QStringLiteral("http://127.0.0.1:8092"), QStringLiteral("http://127.0.0.1:8092"));
    // The application's name and the page's name are matched without regard to case, and an empty
    // application name stands for the main application, DEMO.
    for (const char* target : {"/DEMO/MAINMENU", "/demo/mainmenu", "//MAINMENU"}) {
        SCOPED_TRACE(target);
        const THttpReply reply = get(pages, target);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.headers, std::vector<std::string>{"Content-type: Text/Html"});
        // Lines are joined with carriage return and line feed, and the last line ends with them
        // too.
        EXPECT_TRUE(body(reply).contains(QStringLiteral("MAINMENUITEM/5\">Customers</a></li>\r\n")));
        EXPECT_TRUE(body(reply).endsWith(QStringLiteral("</html>\r\n")));
    }
}

TEST_F(WebPages, AMenuItemShowsItsFormsRowsAndTheSearchNarrowsThem)
{
    TWebPages pages(services());
    const QString page = body(get(pages, "/DEMO/MAINMENUITEM/5"));
    // The heading comes from the form: it reads "Customer", while both the menu item and the
    // command say "Customers".
    EXPECT_TRUE(page.contains(QStringLiteral("<p style=\"color:#ffa069; font-size:35px; \">Customer</p>")));
    // Name and City are the group's own fields; the country is shown through a link.
    EXPECT_TRUE(page.contains(QStringLiteral("id=\"NAME\" placeholder=\"Name\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("id=\"CITY\" placeholder=\"City\"")));
    EXPECT_FALSE(page.contains(QStringLiteral("id=\"CNAME\"")));
    for (const char* shown :
         {">Alpha</td>", ">Nicosia</td>", ">Λάρισα</td>", ">&lt;script&gt;alert(1)&lt;/script&gt;</td>"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_FALSE(page.contains(QStringLiteral("<script>alert")));

    // The escaped bytes are the UTF-8 form of the two Greek letters "Λά", with which one city
    // begins. The answer is the bare rows, without the page around them.
    const QString rows = body(get(pages, "/DEMO/MAINMENUITEM/SEARCHFIELD/CITY/5?title=%CE%9B%CE%AC"));
    EXPECT_EQ(rows.count(QStringLiteral("<tr>")), 1);
    EXPECT_TRUE(rows.contains(QStringLiteral(">Λάρισα</td>")));
    EXPECT_TRUE(rows.startsWith(QStringLiteral("              <tr>\r\n")));
    // The search ignores case and looks inside the text: "AL" finds "Alpha" at its start and
    // "alert" in the middle of the markup name.
    EXPECT_EQ(body(get(pages, "/DEMO/MAINMENUITEM/SEARCHFIELD/NAME/5?title=AL")).count(QStringLiteral("<tr>")),
              2);  // Alpha, alert
    // A field the form does not show is not searched: every row comes back.
    EXPECT_EQ(body(get(pages, "/DEMO/MAINMENUITEM/SEARCHFIELD/COUNTRY_ID/5?title=zz")).count(QStringLiteral("<tr>")),
              4);
}

// The log's notices, written from any thread.
class KeptNotices : public LogSink {
public:
    // Registered for exactly the lifetime of the object, so the log is not left with a pointer to
    // a sink that is gone.
    KeptNotices() { SetLogSink(this); }
    ~KeptNotices() override { ClearLogSink(this); }
    void Trace(const QString&) override {}
    void Notice(const QString& line) override
    {
        // Lines may come from the daemon's thread and the test's own. The tests read the list
        // without the lock, once the request has been answered or its thread joined.
        std::lock_guard guard(lock);
        notices << line;
    }
    void Error(const std::exception&) override {}
    int Level() const override { return 0; }
    std::mutex lock;
    QStringList notices;
};

// The page's form is built on the daemon's thread without a screen: its start events run
// in their order there, a failing one is logged and the page still answers, and nothing of
// it reaches the forms of the main thread.
TEST_F(WebPages, AFormPageRunsTheFormsStartEventsAndAnswersWhenOneFails)
{
    // Replaces the form written in SetUp() under the same name, so it has to happen before the
    // page is asked for. The call that fails stands between two notes, which shows whether the
    // rest of the procedure still runs.
    writeForm(QStringLiteral("CUSTOMER_B.FM"),
              customerForm(TTask::ptBrowse, {"lib", "proc Panels_Start()", "  call Note(\"panels\")",
                                             "  call design_form()", "  call Note(\"after the failure\")", "end",
                                             "proc Form_Start(ref)", "  call Note(\"form\")", "end"}));
    KeptNotices log;
    TWebPages pages(services());
    // Taken before the request, so that a form left behind by the page would show as a difference.
    const int formsBefore = Screen()->FormCount();
    THttpReply reply;
    // The reply is written through a reference, so it may be read only after the join.
    std::thread daemonThread([&] { reply = get(pages, "/DEMO/MAINMENUITEM/5"); });
    daemonThread.join();
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(body(reply).contains(QStringLiteral(">Alpha</td>")));
    // The engine skips the failing line; the page notes it in the log.
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("panels"), QStringLiteral("after the failure"), QStringLiteral("form")}));
    // Exactly one notice for one failing line; the size is asserted because the entry is indexed
    // next.
    ASSERT_EQ(log.notices.size(), 1) << log.notices.join(u'|').toStdString();
    EXPECT_TRUE(log.notices[0].contains(QStringLiteral("CUSTOMER_B.FM: Panels_Start failed")));
    EXPECT_TRUE(log.notices[0].contains(QStringLiteral("designer")));
    // The form built for the page must neither stay in the list of open forms nor become the one
    // opened last.
    EXPECT_EQ(Screen()->FormCount(), formsBefore);
    EXPECT_EQ(app.FormOpenedLast, nullptr);
}

TEST_F(WebPages, WhatNamesNoPageIsAnsweredWithoutOne)
{
    TWebPages pages(services());
    struct Case {
        const char* name;
        std::string method, target;
        int status;
        std::string body;
    };
    // The answer is a bare status with no text and no headers. "x5" is not read as item 5, an
    // encoded slash does not separate application and page, and a method other than GET gets 504
    // rather than 404.
    const std::vector<Case> cases = {
        {"an item the menu does not have", "GET", "/DEMO/MAINMENUITEM/99", 404, ""},
        {"an item that is no number", "GET", "/DEMO/MAINMENUITEM/x5", 404, ""},
        {"an application not hosted here", "GET", "/OTHER/MAINMENU", 404, ""},
        {"a path that climbs", "GET", "/DEMO/../MAINMENU", 404, ""},
        {"an encoded slash", "GET", "/DEMO%2FMAINMENU", 404, ""},
        {"any method but GET", "POST", "/DEMO/MAINMENU", 504, ""},
        {"a template name with a folder", "GET", "/DEMO/HTML/guide.htm?a=1", 404, ""},
        {"a template that is not there", "GET", "/DEMO/none%20at%20all.html?a=1&b=2", 404, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THttpReply reply = pages.Handle(request(c.method, c.target), "127.0.0.1");
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
        if (c.status != 200) {
            EXPECT_TRUE(reply.headers.empty());
        }
    }
}

TEST_F(WebPages, TheAddressAloneLeadsToTheMenuAndADesktopCommandSaysSo)
{
    TWebPages pages(services());
    // The address without a page redirects to the menu. The application's name is kept as it was
    // sent and the query is dropped: "/demo?x=1" leads to "/demo/MAINMENU".
    for (const char* target : {"/", "/DEMO", "/DEMO/", "/demo?x=1"}) {
        SCOPED_TRACE(target);
        const THttpReply reply = get(pages, target);
        EXPECT_EQ(reply.status, 302);
        ASSERT_FALSE(reply.headers.empty());
        // For "/" the character at index 1 is the terminating null, so the expected name is
        // "DEMO", the main application.
        EXPECT_EQ(reply.headers.front(),
                  std::string("Location: /") + (target[1] == 'd' ? "demo" : "DEMO") + "/MAINMENU");
    }
    // Item 6 exists but its command opens no form, so it is not a 404: the page explains this and
    // links back to the menu.
    const THttpReply note = get(pages, "/DEMO/MAINMENUITEM/6");
    EXPECT_EQ(note.status, 200);
    EXPECT_TRUE(body(note).contains(QStringLiteral("\u201cA note\u201d works in the desktop program")));
    EXPECT_TRUE(body(note).contains(QStringLiteral("<a href=\"/DEMO/MAINMENU\">")));
}

// The rows of a form page come 20 at a time, with links to the pages before and after.
TEST_F(WebPages, AFormPageShowsItsRowsPageByPage)
{
    // Together with the four rows already there this makes 45: two full pages and a third with 41
    // to 45. The number is padded to two digits, so that the names sort as text in the order of
    // their numbers.
    for (int i = 0; i < 41; ++i)
        exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Zeta %1', 'Z', 1)")
                 .arg(i, 2, 10, QChar(u'0')));
    // Counted in the database instead of fixed here; the two checks only make sure that there are
    // exactly three pages.
    const int total = value(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER")).toInt();
    ASSERT_GT(total, 40);
    ASSERT_LE(total, 60);
    TWebPages pages(services());
    struct Case {
        const char* target;
        QString shown;
        bool previous, next;
    };
    const QString last = QStringLiteral("Rows 41&ndash;%1").arg(total);
    // A negative start is treated as the first page. A start beyond the last row still gives a
    // page, which says "No rows" and offers the way back but not forward.
    const std::vector<Case> cases = {
        {"/DEMO/MAINMENUITEM/5", QStringLiteral("Rows 1&ndash;20"), false, true},
        {"/DEMO/MAINMENUITEM/5?from=20", QStringLiteral("Rows 21&ndash;40"), true, true},
        {"/DEMO/MAINMENUITEM/5?from=40", last, true, false},
        {"/DEMO/MAINMENUITEM/5?from=-7", QStringLiteral("Rows 1&ndash;20"), false, true},
        {"/DEMO/MAINMENUITEM/5?from=900", QStringLiteral("No rows"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const QString page = body(get(pages, c.target));
        EXPECT_TRUE(page.contains(QStringLiteral("<p id=\"pager\">"))) << page.toStdString();
        EXPECT_TRUE(page.contains(c.shown)) << page.toStdString();
        // Comparing with a flag checks both directions: the link must be missing where the case
        // says so.
        EXPECT_EQ(page.contains(QStringLiteral("Previous</a>")), c.previous);
        EXPECT_EQ(page.contains(QStringLiteral("Next &raquo;</a>")), c.next);
        EXPECT_LE(page.count(QStringLiteral("<tr>")) - 2, 20);  // two header rows
    }
    // The pages follow each other without a gap or a repeat.
    QStringList names;
    for (const char* target : {"/DEMO/MAINMENUITEM/5", "/DEMO/MAINMENUITEM/5?from=20", "/DEMO/MAINMENUITEM/5?from=40"})
        names << body(get(pages, target)).split(QStringLiteral("<tbody>")).value(1).split(QStringLiteral("<tr>"));
    // The piece before the first row holds no cell and would be counted as a row.
    names.removeIf([](const QString& row) { return !row.contains(QStringLiteral("<td")); });
    EXPECT_EQ(names.size(), total);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), total);
}

// A page that cannot be made says so, without its reason: the log has that.
TEST_F(WebPages, APageThatFailsSaysSoWithoutTellingWhy)
{
    KeptNotices log;
    TWebPageServices broken = services();
    // The command names a form file that was not written, so making the page fails at a name the
    // test can look for in the reply.
    broken.menu = [](TZThread&) {
        return std::vector<TWebMenuItem>{
            {7, QStringLiteral("Gone"), QStringLiteral("call OpenFormTop(\"ptBrowse\",\"SECRET_GONE.FM\",\"X\")"), {}}};
    };
    TWebPages pages(std::move(broken));
    const THttpReply reply = get(pages, "/DEMO/MAINMENUITEM/7");
    EXPECT_EQ(reply.status, 500);
    EXPECT_TRUE(body(reply).contains(QStringLiteral("The page could not be made.")));
    EXPECT_FALSE(body(reply).contains(QStringLiteral("SECRET_GONE"))) << reply.body;
    // The folder of the forms must not appear either, since a message about a missing file would
    // usually carry its path.
    EXPECT_FALSE(body(reply).contains(dir.path()));
}

// The pages' libraries come from this host: the system's packages for jQuery and Bootstrap
// (whatever version a page names), the program for the pages' own style sheet; nothing
// else of those folders is served.
TEST_F(WebPages, ThePagesLibrariesAreServedFromTheSystemsPackagesOnly)
{
    // Takes the place of the folder where the system's packages are installed.
    const QString packages = dir.filePath(QStringLiteral("javascript"));
    for (const char* file : {"jquery/jquery.min.js", "jquery/jquery.js", "bootstrap/css/bootstrap.min.css",
                             "bootstrap/js/bootstrap.min.js", "bootstrap/fonts/glyphicons-halflings-regular.woff2"}) {
        const QString path = packages + u'/' + QLatin1String(file);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Each file contains its own relative path, so a reply shows which file it was read from.
        out.write(QByteArray("content of ") + file);
    }
    TWebPageServices withPackages = services();
    withPackages.javascriptFolder = packages;
    TWebPages pages(std::move(withPackages));
    struct Case {
        const char* target;
        int status;
        const char* type;
        const char* content;  // "": the program's own
    };
    // The version in the address has to look like one but does not choose the file: 1.11.3 and
    // 1.9.1 give the same jQuery. The full jquery.js lies in the folder and is still refused,
    // because being there is not enough to be served; a path with ".." is refused even though it
    // points at a file that may be had.
    const std::vector<Case> cases = {
        {"/ajax/libs/jquery/1.11.3/jquery.min.js", 200, "Content-type: text/javascript",
         "content of jquery/jquery.min.js"},
        {"/ajax/libs/jquery/1.9.1/jquery.min.js", 200, "Content-type: text/javascript",
         "content of jquery/jquery.min.js"},
        {"/bootstrap/3.3.5/css/bootstrap.min.css", 200, "Content-type: text/css",
         "content of bootstrap/css/bootstrap.min.css"},
        {"/bootstrap/3.3.5/js/bootstrap.min.js", 200, "Content-type: text/javascript",
         "content of bootstrap/js/bootstrap.min.js"},
        {"/bootstrap/3.3.5/fonts/glyphicons-halflings-regular.woff2", 200, "Content-type: font/woff2",
         "content of bootstrap/fonts/glyphicons-halflings-regular.woff2"},
        {"/zentraweb/stylesheet.css", 200, "Content-type: text/css", ""},
        {"/ajax/libs/jquery/1.11.3/jquery.js", 404, nullptr, nullptr},
        {"/bootstrap/3.3.5/css/bootstrap.css", 404, nullptr, nullptr},
        {"/bootstrap/3.3.5/js/../../../jquery/jquery.min.js", 404, nullptr, nullptr},
        {"/bootstrap/x/css/bootstrap.min.css", 404, nullptr, nullptr},
        {"/zentraweb/other.css", 404, nullptr, nullptr},
        {"/bootstrap/3.3.5/fonts/glyphicons-halflings-regular.ttf", 404, nullptr, nullptr},  // not installed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const THttpReply reply = get(pages, c.target);
        EXPECT_EQ(reply.status, c.status);
        if (c.status != 200) {
            EXPECT_TRUE(reply.body.empty());
            // The refused cases have null for type and content, and neither may be turned into a
            // string below.
            continue;
        }
        EXPECT_EQ(reply.headers, std::vector<std::string>{c.type});
        // An empty content marks the program's own style sheet, which is recognised by a rule it
        // contains.
        if (*c.content)
            EXPECT_EQ(reply.body, c.content);
        else
            EXPECT_TRUE(body(reply).contains(QStringLiteral("#resultTable")));
    }
}

TEST_F(WebPages, PagesOpenToTheNetworkNeedALoginWithSessionsOfTheirOwn)
{
    addUsers();
    TWebPageServices s = services();
    s.loginRequired = true;
    TWebPages pages(s);
    // Without a session the reply is the login form in place of the menu, and not even an item's
    // caption may show through.
    const QString refused = body(get(pages, "/DEMO/MAINMENU"));
    EXPECT_TRUE(refused.contains(QStringLiteral("<form method=\"post\" action=\"/DEMO/LOGIN\">")));
    EXPECT_FALSE(refused.contains(QStringLiteral("Customers")));
    EXPECT_FALSE(body(get(pages, "/DEMO/MAINMENU", "zentra_session=forged")).contains(QStringLiteral("Customers")));

    const THttpReply wrong = login(pages, "user=anna&password=nope");
    EXPECT_TRUE(body(wrong).contains(QStringLiteral("Invalid user name or password")));
    // A successful login has two headers, the cookie first; a single one means that no cookie was
    // set.
    EXPECT_EQ(wrong.headers.size(), 1u);

    const THttpReply right = login(pages, "user=boss&password=b0ss");
    ASSERT_EQ(right.headers.size(), 2u);
    const std::string cookie = right.headers.front();
    ASSERT_EQ(cookie.rfind("Set-Cookie: zentra_session=", 0), 0u);
    // HttpOnly keeps the cookie from scripts in the page, and SameSite=Strict keeps browsers from
    // sending it with requests that come from other sites.
    EXPECT_NE(cookie.find("; Path=/; HttpOnly; SameSite=Strict"), std::string::npos);
    EXPECT_EQ(cookie.find("Secure"), std::string::npos) << "the pages are not on HTTPS";
    const std::string value = cookie.substr(12, cookie.find(';') - 12);
    // The session must be found when the browser sends other cookies before it.
    EXPECT_TRUE(body(get(pages, "/DEMO/MAINMENU", "other=1; " + value)).contains(QStringLiteral("Customers")));
    // The cookie opens pages and nothing else: the remote service's sessions do not know it.
    const QString token = QString::fromStdString(value.substr(value.find('=') + 1));
    EXPECT_FALSE(tokens.Holds(token));
    EXPECT_FALSE(tokens.Check(token, QStringLiteral("DEMO")).has_value());

    // Over HTTPS the cookie is never sent in clear text.
    pages.SetAddresses(QStringLiteral("https://127.0.0.1:8092"), QStringLiteral("https://127.0.0.1:8092"));
    EXPECT_NE(login(pages, "user=boss&password=b0ss").headers.front().find("; Secure"), std::string::npos);
}

// Rights come from the positions: an item whose action none of the user's positions holds
// is not shown, and its form is not reached by naming the item; an administrator sees all.
TEST_F(WebPages, ALoggedInUserSeesOnlyTheItemsAndFormsOfHisRights)
{
    addUsers();
    exec(QStringLiteral("CREATE TABLE OV_ACTMAP (OV_ACTMAP INTEGER, ADESCR TEXT, ACOMMAND TEXT, ACOMMAND1 TEXT)"));
    exec(QStringLiteral("CREATE TABLE OV_POS_ACTMAP (OV_POS INTEGER, OV_ACTMAP INTEGER)"));
    exec(QStringLiteral("CREATE TABLE OV_ORGAN (OV_ORGAN INTEGER, KUSER INTEGER, OV_POS INTEGER)"));
    // The stored command has spaces around it and the menu's has none; the item is still granted,
    // so outer spaces do not count in the comparison.
    exec(QStringLiteral("INSERT INTO OV_ACTMAP VALUES (1, 'Note', ' call Note(\"x\") ', '')"));
    exec(QStringLiteral("INSERT INTO OV_ACTMAP VALUES (2, 'Customers', '%1', '')").arg(kOpenCustomers));
    // Position 10 may run action 1, the note. With the row of OV_ORGAN below, which gives user 1
    // position 10, Anna reaches item 6 and not item 5.
    exec(QStringLiteral("INSERT INTO OV_POS_ACTMAP VALUES (10, 1)"));
    exec(QStringLiteral("INSERT INTO OV_POS_ACTMAP VALUES (20, 2)"));  // a position Anna does not hold
    exec(QStringLiteral("INSERT INTO OV_ORGAN VALUES (1, 1, 10)"));
    TWebPageServices s = services();
    s.loginRequired = true;
    TWebPages pages(s);
    const std::string anna = loginCookie(pages, "user=anna&password=s3cret");
    const std::string boss = loginCookie(pages, "user=boss&password=b0ss");
    ASSERT_FALSE(anna.empty());
    ASSERT_FALSE(boss.empty());

    const QString annasMenu = body(get(pages, "/DEMO/MAINMENU", anna));
    EXPECT_TRUE(annasMenu.contains(QStringLiteral("MAINMENUITEM/6\">A note</a>"))) << annasMenu.toStdString();
    EXPECT_FALSE(annasMenu.contains(QStringLiteral("Customers")));
    // Both ways to the rows are tried, the page and the live search. The status is the one for an
    // item the menu does not have, so it does not tell that the item exists.
    for (const char* target : {"/DEMO/MAINMENUITEM/5", "/DEMO/MAINMENUITEM/SEARCHFIELD/NAME/5?title=A"}) {
        SCOPED_TRACE(target);
        const THttpReply reply = get(pages, target, anna);
        EXPECT_EQ(reply.status, 404);
        EXPECT_FALSE(body(reply).contains(QStringLiteral("Alpha")));
    }
    // Boss holds no position at all; the administrator's flag is what opens everything to him.
    EXPECT_TRUE(body(get(pages, "/DEMO/MAINMENU", boss)).contains(QStringLiteral("Customers")));
    EXPECT_TRUE(body(get(pages, "/DEMO/MAINMENUITEM/5", boss)).contains(QStringLiteral(">Alpha</td>")));
}

// A page of another site whose name was made to point here sends its own name as Host.
TEST_F(WebPages, OnlyRequestsThatNameThisHostAreAnswered)
{
    TWebPageServices s = services();
    // An entry without a port accepts any port, one with a port needs exactly that port. The
    // pages' own address is accepted without being listed.
    s.allowedHosts = {QStringLiteral("localhost"), QStringLiteral("pages.example.com:8443")};
    TWebPages pages(s);
    // "localhost:3000" passes because its entry has no port, while "pages.example.com" fails
    // because its entry has one. The own address needs its port as well, and a longer name that
    // merely begins with it is refused.
    const struct {
        const char* host;  // null: no Host header
        int status;
    } cases[] = {
        {"127.0.0.1:8092", 200},
        {"LOCALHOST:8092", 200},
        {"localhost:3000", 200},
        {"pages.example.com:8443", 200},
        {"pages.example.com", 403},
        {"evil.example:8092", 403},
        {"127.0.0.1:8093", 403},
        {"127.0.0.1", 403},
        {"127.0.0.1:8092.evil", 403},
        {"", 403},
        {nullptr, 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host ? c.host : "no Host");
        THttpRequest made = request("GET", "/DEMO/MAINMENU");
        // request() has already added a good Host, which must go before the case's own one, or
        // none, is put in.
        made.headers.clear();
        if (c.host)
            made.headers.push_back(std::string("Host: ") + c.host);
        const THttpReply reply = pages.Handle(made, "127.0.0.1");
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(body(reply).contains(QStringLiteral("Customers")), c.status == 200);
    }
}

// The resources folder and the templates of the pages' folders, with a host that says
// where they are.
class TemplateHost : public ScriptHost {
public:
    // Set by the test before the first request; the engine asks for it through ResourcesFolder().
    QString resources;
    QString ResourcesFolder(TZThread*) const override { return resources; }
    // Also the name of a folder below the resources, from which templates are served as well as
    // from HTML.
    QString ServerAddress() const override { return QStringLiteral("SRV1"); }
};

TEST_F(WebPages, TemplatesComeOnlyFromThePagesFoldersAndFailWithoutTellingWhy)
{
    // Declared before the engine, which keeps a pointer to it, so that it is destroyed after the
    // engine.
    TemplateHost templateHost;
    templateHost.resources = dir.filePath(QStringLiteral("RES"));
    ScriptEngine templates(&templateHost);
    // Creates the folders of the name as needed. The file closes when the lambda returns, so its
    // text is on disk before a request reads it. An ASSERT in here leaves the lambda, not the
    // test.
    const auto write = [&](const QString& name, const QByteArray& text) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(templateHost.resources + u'/' + name).path()));
        QFile file(templateHost.resources + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The same name also exists directly in the resources folder, so the text in the reply tells
    // which of the two was taken.
    write(QStringLiteral("HTML/page.html"), "<p>from HTML</p>\n");
    write(QStringLiteral("page.html"), "<p>from the resources folder</p>\n");
    write(QStringLiteral("root.html"), "<p>the resources folder only</p>\n");
    write(QStringLiteral("SRV1/server.htm"), "<p>from the server folder</p>\n");
    write(QStringLiteral("HTML/notes.txt"), "<p>not a page</p>\n");
    write(QStringLiteral("HTML/DEMO.APL"), "<p>not a page</p>\n");
    // The script block is not closed, so the template fails after a line of ordinary text. The
    // reply has the error line alone: the text before the failure is dropped, and the script's
    // path is not shown.
    write(QStringLiteral("HTML/broken.html"), "<p>before</p>\n<?zcode\ncall Note(\"/secret/path\")\n");
    TWebPageServices s = services();
    s.engine = &templates;
    TWebPages pages(s);
    KeptNotices log;
    // A file that exists but has another ending, or lies outside the two folders, is answered like
    // one that does not exist. A template that fails keeps status 200, with a general error as its
    // text.
    const struct {
        const char* target;
        int status;
        const char* body;
    } cases[] = {
        {"/DEMO/page.html", 200, "<p>from HTML</p>\r\n"},
        {"/DEMO/server.htm", 200, "<p>from the server folder</p>\r\n"},
        {"/DEMO/root.html", 404, ""},
        {"/DEMO/notes.txt", 404, ""},
        {"/DEMO/DEMO.APL", 404, ""},
        {"/DEMO/broken.html", 200, "error : the page could not be made\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const THttpReply reply = get(pages, c.target);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
    }
    // The log has what the page does not tell.
    ASSERT_EQ(log.notices.size(), 1) << log.notices.join(u'|').toStdString();
    EXPECT_TRUE(log.notices[0].contains(QStringLiteral("broken.html"))) << log.notices[0].toStdString();
}

// A request's path is read to its 1000th character: a template's parameter that ends there
// is shown whole, a path one character longer loses its last character, "%20" counted as
// sent.
TEST_F(WebPages, ThePathIsReadToItsThousandthCharacter)
{
    TemplateHost templateHost;
    templateHost.resources = dir.filePath(QStringLiteral("RES"));
    ScriptEngine templates(&templateHost);
    ASSERT_TRUE(QDir().mkpath(templateHost.resources + "/HTML"));
    QFile file(templateHost.resources + "/HTML/echo.html");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Shows its first parameter between brackets, so that the end of the text, even a space, can
    // be seen.
    file.write("<?zcode\ncall message(\"[\", __params[1], \"]\")\n?>\n");
    // The object stays in scope during the requests, so without this the text might still be in
    // its buffer and not in the file.
    file.close();
    TWebPageServices s = services();
    s.engine = &templates;
    TWebPages pages(s);
    const std::string page = "/DEMO/echo.html?";
    // The page part has 16 characters, which makes 15 without the slash. For a path of 1000 ending
    // in "yz" the filler is 1000 - 15 - 2 = 983 letters.
    const qsizetype pathBefore = qsizetype(page.size()) - 1;  // the path leaves out the leading "/"
    const struct {
        qsizetype pathCharacters;
        const char* end;
        const char* shownEnd;
    } cases[] = {
        {1000, "yz", "yz]"},
        {1001, "yz", "y]"},
        {1000, "y%20", "y ]"},
        {1001, "y%20z", "y ]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pathCharacters << " characters ending in " << c.end);
        const std::string end = c.end;
        const std::string target =
            page + std::string(std::size_t(c.pathCharacters - pathBefore) - end.size(), 'a') + end;
        ASSERT_EQ(qsizetype(target.size()) - 1, c.pathCharacters);
        const THttpReply reply = get(pages, target);
        EXPECT_EQ(reply.status, 200);
        // Removes the line end after the bracket; a space that belongs to the parameter stands
        // before the bracket and stays.
        const QString shown = body(reply).trimmed();
        EXPECT_TRUE(shown.endsWith(QString::fromLatin1(c.shownEnd))) << shown.right(20).toStdString();
        // The filler must arrive complete, so what a path that is too long loses is its last
        // character and nothing before it.
        EXPECT_EQ(shown.count(u'a'), c.pathCharacters - pathBefore - qsizetype(end.size()));
    }
}

TEST_F(WebPages, SettingsOpenThePagesBeyondLoopbackOnlyOverHttpsOrWhenClearTextIsAllowed)
{
    // A registry in the test's own folder, so that no setting of the machine plays a part.
    app.Registry = RegistryStore(dir.filePath(QStringLiteral("registry")));
    server->RegistryKeyName = QStringLiteral("DEMO");
    // The order matters: each case lists its values in the order of these names.
    const QStringList names = {"WEB_LISTEN_ADDRESS", "REMOTE_TLS_CERTIFICATE", "REMOTE_TLS_KEY", "WEB_CLEAR_TEXT"};
    const struct {
        const char* what;
        QStringList values;
        bool opens;
        const char* warning;  // a text of the warning, or null for none
    } cases[] = {
        {"loopback", {}, true, nullptr},
        {"the network in clear text", {"10.1.2.3"}, false, nullptr},
        {"the network in clear text allowed", {"10.1.2.3", "", "", "yes"}, true, "10.1.2.3 without TLS"},
        {"the network over HTTPS", {"10.1.2.3", "server.pem", "server.key"}, true, nullptr},
        {"a certificate without its key", {"10.1.2.3", "server.pem"}, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegistryKey key(app.Registry, QStringLiteral("Software\\zentravel\\DEMO\\"), true);
        // A case may list fewer values than there are names: value(i) gives an empty text for the
        // rest, which also overwrites what the case before it left in the registry.
        for (int i = 0; i < names.size(); ++i)
            key.WriteString(names[i], c.values.value(i));
        // Closed before the settings are read back from the same key.
        key.Close();
        const TWebPageSettings settings = ReadWebPageSettings(app, *server);
        QString why, warning;
        EXPECT_EQ(WebPagesMayOpen(settings, why, warning), c.opens);
        // A reason is given exactly when the pages may not open.
        EXPECT_EQ(why.isEmpty(), c.opens);
        EXPECT_EQ(settings.daemon.Tls(), c.values.value(2) == u"server.key");
        if (c.warning)
            EXPECT_TRUE(warning.contains(QString::fromLatin1(c.warning))) << warning.toStdString();
        else
            EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
    }
    RegistryKey key(app.Registry, QStringLiteral("Software\\zentravel\\DEMO\\"), true);
    key.WriteString(QStringLiteral("WEB_LOGIN_ON_LOOPBACK"), QStringLiteral("YES"));
    // The list is cut at commas, trimmed and put in lower case, and the empty piece after the last
    // comma is dropped, which leaves two hosts.
    key.WriteString(QStringLiteral("WEB_ALLOWED_HOSTS"), QStringLiteral(" Pages.Example.com:8443, intranet ,"));
    key.WriteString(QStringLiteral("WEB_MAX_CONNECTIONS_PER_ADDRESS"), QStringLiteral("3"));
    key.Close();
    // Read anew, because the settings are a copy of the values at the time of the call.
    const TWebPageSettings settings = ReadWebPageSettings(app, *server);
    EXPECT_TRUE(settings.loginOnLoopback);
    EXPECT_EQ(settings.allowedHosts, (QStringList{"pages.example.com:8443", "intranet"}));
    EXPECT_EQ(settings.daemon.maxConnectionsPerAddress, 3);
}

}  // namespace
}  // namespace zentra::test
