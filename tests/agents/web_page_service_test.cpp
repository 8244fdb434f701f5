// The web pages of a hosting instance answered from a real application: its menu, the page
// of a form a menu item opens with its rows read from the database, the live search, the
// answers to what names no page, and the login that guards pages opened to the network.

#include "agents/session_tokens.h"
#include "agents/web_page_service.h"
#include "core/password_hash.h"
#include "tests/forms/form_fixture.h"

#include "core/appl.h"
#include "platform/base/log_sink.h"
#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace zentra::test {
namespace {

const QString kOpenCustomers = QStringLiteral("call OpenFormTop(\"ptBrowse\",\"CUSTOMER_B.FM;CP=Customers\",\"WORK.CUSTOMER\")");

class WebPages : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        server->HostedHere = true;
        writeForm(QStringLiteral("CUSTOMER_B.FM"), customerForm(TTask::ptBrowse, {}));
        exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('<script>alert(1)</script>', 'Λάρισα', 1)"));
    }
    TWebPageServices services()
    {
        TWebPageServices s;
        s.sessions = pool.get();
        s.engine = engine.get();
        s.forms = runtime.get();
        s.tokens = &tokens;
        s.mainApplication = QStringLiteral("DEMO");
        s.menu = [](TZThread&) {
            return std::vector<TWebMenuItem>{{5, QStringLiteral("Customers"), kOpenCustomers, {}},
                                             {6, QStringLiteral("A note"), QStringLiteral("call Note(\"x\")"), {}}};
        };
        return s;
    }
    THttpReply get(TWebPages& pages, const std::string& target, const std::string& cookie = {})
    {
        THttpRequest request;
        request.method = "GET";
        request.target = target;
        request.protocol = "HTTP/1.1";
        if (!cookie.empty())
            request.headers.push_back("Cookie: " + cookie);
        return pages.Handle(request, "192.0.2.7");
    }
    static QString body(const THttpReply& reply) { return QString::fromUtf8(reply.body); }
    TSessionTokens tokens;
};

TEST_F(WebPages, TheMenuLinksItsItemsToTheirPages)
{
    TWebPages pages(services());
    pages.SetAddresses(QStringLiteral("http://127.0.0.1:8092"), QStringLiteral("http://127.0.0.1:8092"));
    for (const char* target : {"/DEMO/MAINMENU", "/demo/mainmenu", "//MAINMENU"}) {
        SCOPED_TRACE(target);
        const THttpReply reply = get(pages, target);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.headers, std::vector<std::string>{"Content-type: Text/Html"});
        EXPECT_TRUE(body(reply).contains(QStringLiteral("MAINMENUITEM/5\">Customers</a></li>\r\n")));
        EXPECT_TRUE(body(reply).endsWith(QStringLiteral("</html>\r\n")));
    }
}

TEST_F(WebPages, AMenuItemShowsItsFormsRowsAndTheSearchNarrowsThem)
{
    TWebPages pages(services());
    const QString page = body(get(pages, "/DEMO/MAINMENUITEM/5"));
    EXPECT_TRUE(page.contains(QStringLiteral("<p style=\"color:#ffa069; font-size:35px; \">Customer</p>")));
    // Name and City are the group's own fields; the country is shown through a link.
    EXPECT_TRUE(page.contains(QStringLiteral("id=\"NAME\" placeholder=\"Name\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("id=\"CITY\" placeholder=\"City\"")));
    EXPECT_FALSE(page.contains(QStringLiteral("id=\"CNAME\"")));
    for (const char* shown : {">Alpha</td>", ">Nicosia</td>", ">Λάρισα</td>", ">&lt;script&gt;alert(1)&lt;/script&gt;</td>"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_FALSE(page.contains(QStringLiteral("<script>alert")));

    const QString rows = body(get(pages, "/DEMO/MAINMENUITEM/SEARCHFIELD/CITY/5?title=%CE%9B%CE%AC"));
    EXPECT_EQ(rows.count(QStringLiteral("<tr>")), 1);
    EXPECT_TRUE(rows.contains(QStringLiteral(">Λάρισα</td>")));
    EXPECT_TRUE(rows.startsWith(QStringLiteral("              <tr>\r\n")));
    EXPECT_EQ(body(get(pages, "/DEMO/MAINMENUITEM/SEARCHFIELD/NAME/5?title=AL")).count(QStringLiteral("<tr>")), 2);  // Alpha, alert
    // A field the form does not show is not searched: every row comes back.
    EXPECT_EQ(body(get(pages, "/DEMO/MAINMENUITEM/SEARCHFIELD/COUNTRY_ID/5?title=zz")).count(QStringLiteral("<tr>")), 4);
}

// The log's notices, written from any thread.
class KeptNotices : public LogSink {
public:
    KeptNotices() { SetLogSink(this); }
    ~KeptNotices() override { ClearLogSink(this); }
    void Trace(const QString&) override {}
    void Notice(const QString& line) override
    {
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
    writeForm(QStringLiteral("CUSTOMER_B.FM"),
              customerForm(TTask::ptBrowse, {"lib", "proc Panels_Start()", "  call Note(\"panels\")",
                                             "  call design_form()", "  call Note(\"after the failure\")", "end",
                                             "proc Form_Start(ref)", "  call Note(\"form\")", "end"}));
    KeptNotices log;
    TWebPages pages(services());
    const int formsBefore = Screen()->FormCount();
    THttpReply reply;
    std::thread daemonThread([&] { reply = get(pages, "/DEMO/MAINMENUITEM/5"); });
    daemonThread.join();
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(body(reply).contains(QStringLiteral(">Alpha</td>")));
    // The engine skips the failing line; the page notes it in the log.
    EXPECT_EQ(events, (QStringList{QStringLiteral("panels"), QStringLiteral("after the failure"), QStringLiteral("form")}));
    ASSERT_EQ(log.notices.size(), 1) << log.notices.join(u'|').toStdString();
    EXPECT_TRUE(log.notices[0].contains(QStringLiteral("CUSTOMER_B.FM: Panels_Start failed")));
    EXPECT_TRUE(log.notices[0].contains(QStringLiteral("designer")));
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
    const std::vector<Case> cases = {
        {"an item that opens no form: an empty page", "GET", "/DEMO/MAINMENUITEM/6", 200, ""},
        {"an item the menu does not have", "GET", "/DEMO/MAINMENUITEM/99", 404, ""},
        {"an item that is no number", "GET", "/DEMO/MAINMENUITEM/x5", 404, ""},
        {"an application not hosted here", "GET", "/OTHER/MAINMENU", 404, ""},
        {"a path that climbs", "GET", "/DEMO/../MAINMENU", 404, ""},
        {"an encoded slash", "GET", "/DEMO%2FMAINMENU", 404, ""},
        {"any method but GET", "POST", "/DEMO/MAINMENU", 504, ""},
        {"a template name with a folder", "GET", "/DEMO/HTML/guide.htm?a=1", 404, ""},
        {"no template name", "GET", "/DEMO/", 404, ""},
        {"a template that is not there", "GET", "/DEMO/none%20at%20all.html?a=1&b=2", 200,
         "error : Cannot open file &quot;HTML/none at all.html&quot;. No such file or directory\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THttpRequest request;
        request.method = c.method;
        request.target = c.target;
        request.protocol = "HTTP/1.1";
        const THttpReply reply = pages.Handle(request, "127.0.0.1");
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
        if (c.status != 200) {
            EXPECT_TRUE(reply.headers.empty());
        }
    }
}

TEST_F(WebPages, PagesOpenToTheNetworkNeedALogin)
{
    exec(QStringLiteral("CREATE TABLE OV_USER (OV_USER INTEGER, NUNAME TEXT, UNAME TEXT, UPASSWORD TEXT, "
                        "ISADMIN TEXT, ISDEVELOPER TEXT)"));
    exec(QStringLiteral("INSERT INTO OV_USER VALUES (1, 'anna', 'Anna', '%1', '0', '0')")
             .arg(HashPassword(QStringLiteral("s3cret"), 1000)));
    TWebPageServices s = services();
    s.loginRequired = true;
    TWebPages pages(s);
    const QString refused = body(get(pages, "/DEMO/MAINMENU"));
    EXPECT_TRUE(refused.contains(QStringLiteral("<form method=\"post\" action=\"/DEMO/LOGIN\">")));
    EXPECT_FALSE(refused.contains(QStringLiteral("Customers")));
    EXPECT_FALSE(body(get(pages, "/DEMO/MAINMENU", "zentra_session=forged")).contains(QStringLiteral("Customers")));

    auto login = [&](const std::string& form) {
        THttpRequest request;
        request.method = "POST";
        request.target = "/DEMO/LOGIN";
        request.protocol = "HTTP/1.1";
        request.body = form;
        return pages.Handle(request, "192.0.2.7");
    };
    const THttpReply wrong = login("user=anna&password=nope");
    EXPECT_TRUE(body(wrong).contains(QStringLiteral("Invalid user name or password")));
    EXPECT_EQ(wrong.headers.size(), 1u);

    const THttpReply right = login("user=anna&password=s3cret");
    ASSERT_EQ(right.headers.size(), 2u);
    const std::string cookie = right.headers.front();
    ASSERT_EQ(cookie.rfind("Set-Cookie: zentra_session=", 0), 0u);
    EXPECT_NE(cookie.find("; Path=/; HttpOnly; SameSite=Strict"), std::string::npos);
    const std::string value = cookie.substr(12, cookie.find(';') - 12);
    EXPECT_TRUE(body(get(pages, "/DEMO/MAINMENU", "other=1; " + value)).contains(QStringLiteral("Customers")));
    // The cookie is a session token of the application: ending it ends the pages too.
    tokens.RevokeUser(QStringLiteral("DEMO"), QStringLiteral("Anna"));
    EXPECT_FALSE(body(get(pages, "/DEMO/MAINMENU", value)).contains(QStringLiteral("Customers")));
}

}  // namespace
}  // namespace zentra::test
