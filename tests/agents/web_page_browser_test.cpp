// The web pages of the demo hosted by the real program, started by its main window: read
// through a raw socket (a Host that is not this machine refused, the login asked on
// loopback when the installation says so), and in a real browser, headless Chromium
// driven through its DevTools protocol (web_page_browser.py) opens the main menu page and
// the form page of its first item, types into a column's search box and finds the table
// narrowed to the matching rows. Screenshots of both pages go to the test output. Without
// Chromium (Debian package "chromium", installed by scripts/setup) the test is skipped.

#include "tests/comm/http_raw_client.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/listening_process.h"
#include "tests/support/test_support.h"
#include "tests/support/tied_child.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace zentra::test {
namespace {

// The demo administrator's ("admin") password.
const QString kAdminPassword = QStringLiteral("Web-Pages-Browser-Pw");

class WebPagesOfTheDemoHost : public DemoHostFixture {
protected:
    WebPagesOfTheDemoHost() : DemoHostFixture(kAdminPassword, Ending::Terminate) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        // The web port the fixture chose while holding the remote service's, so the two
        // differ: a second free port asked for now may be the remote one, free until the
        // program starts.
        RegistryStore store(hostRegistry());
        RegistryKey key(store, "Software\\zentravel\\DEMO\\", false);
        webPort = key.ReadString("WEB_PORT").toInt();
        key.Close();
        ASSERT_GT(webPort, 0);
    }
    // Whether the web port answers before the process stops or the wait ends.
    bool waitForWebPort(QProcess* process) const { return WaitForListening(*process, webPort, kWaitMs); }
    void setWebValue(const char* name, const QString& value) const
    {
        RegistryStore store(hostRegistry());
        RegistryKey key(store, "Software\\zentravel\\DEMO\\", true);
        key.WriteString(name, value);
        key.Close();
    }
    // A request line and the headers a browser of this host sends.
    std::string request(const std::string& line, const std::string& headers = {}) const
    {
        return line + "\r\nHost: 127.0.0.1:" + std::to_string(webPort) + "\r\n" + headers + "\r\n";
    }
    int webPort = 0;
};

TEST_F(WebPagesOfTheDemoHost, TheHostServesItsMenuFormsAndTemplatesAsText)
{
    const QString html = root.filePath(QStringLiteral("host/RESOURCES/HTML"));
    ASSERT_TRUE(QDir().mkpath(html));
    QFile echo(html + QStringLiteral("/echo.html"));
    ASSERT_TRUE(echo.open(QIODevice::WriteOnly));
    echo.write(
        "<?zcode\ncall message(\"<p>\", __params[1], \"</p>\")\ncall message(\"<p>\", __params[2], \"</p>\")\n?>\n");
    echo.close();
    QProcess* host = startZentra(env);
    ASSERT_TRUE(waitForWebPort(host)) << host->readAllStandardError().toStdString();

    RawHttpClient client(webPort);
    ASSERT_TRUE(client.Send(request("GET /DEMO/MAINMENU HTTP/1.1")));
    const std::string menu = client.ReadReply(kWaitMs);
    EXPECT_EQ(menu.rfind("HTTP/1.1 200\r\nContent-type: Text/Html\r\nContent-length: ", 0), 0u) << menu;
    // The main window's menu (the demo user's DEMO.MN): "Customers" holds "Customer list".
    EXPECT_NE(menu.find("<a tabindex=\"-1\" href=\"#\">Customers</a>"), std::string::npos) << menu;
    EXPECT_NE(menu.find("/DEMO/MAINMENUITEM/2\">Customer list</a></li>"), std::string::npos) << menu;
    // The same connection: a template's parameters are shown as text.
    ASSERT_TRUE(client.Send(request("GET /DEMO/echo.html?<script>alert(1)</script>&two%20words HTTP/1.1")));
    const std::string page = client.ReadReply(kWaitMs);
    EXPECT_NE(page.find("\r\n\r\n<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>\r\n<p>two words</p>\r\n"),
              std::string::npos)
        << page;
    ASSERT_TRUE(client.Send(request("GET /DEMO/MAINMENUITEM/SEARCHFIELD/NAME/2?title=Nordw HTTP/1.0")));
    const std::string rows = client.ReadReply(kWaitMs);
    EXPECT_NE(rows.find("\r\nConnection: close\r\n"), std::string::npos) << rows;
    EXPECT_NE(rows.find(">Nordwind Handel GmbH</td>"), std::string::npos) << rows;
    EXPECT_EQ(QString::fromStdString(rows).count(QStringLiteral("<tr>")), 1) << rows;
    EXPECT_TRUE(client.ClosedByPeer());
}

// The link of the menu item with that caption ("/DEMO/MAINMENUITEM/10"), empty when none.
std::string menuLink(const std::string& menu, const std::string& caption)
{
    const std::size_t end = menu.find("\">" + caption + "</a></li>");
    const std::size_t start = end == std::string::npos ? end : menu.rfind("/DEMO/MAINMENUITEM/", end);
    return start == std::string::npos ? std::string() : menu.substr(start, end - start);
}

// What a newcomer meets first: the host's address leads to the menu, the pages' libraries
// come from the host itself, a form over the demo's in-memory query shows its rows page by
// page, and a command of the desktop says so instead of showing a blank page.
TEST_F(WebPagesOfTheDemoHost, TheAddressLeadsToTheMenuAndEveryItemAnswersWithAPage)
{
    QProcess* host = startZentra(env);
    ASSERT_TRUE(waitForWebPort(host)) << host->readAllStandardError().toStdString();
    RawHttpClient client(webPort);
    const auto get = [&](const std::string& target) {
        EXPECT_TRUE(client.Send(request("GET " + target + " HTTP/1.1")));
        return client.ReadReply(kWaitMs);
    };
    for (const char* target : {"/", "/DEMO", "/DEMO/"}) {
        SCOPED_TRACE(target);
        const std::string moved = get(target);
        EXPECT_EQ(moved.rfind("HTTP/1.1 302\r\nLocation: /DEMO/MAINMENU\r\n", 0), 0u) << moved;
    }
    if (QFileInfo::exists(QStringLiteral("/usr/share/javascript/bootstrap/css/bootstrap.min.css"))) {
        const std::string sheet = get("/bootstrap/3.3.5/css/bootstrap.min.css");
        EXPECT_EQ(sheet.rfind("HTTP/1.1 200\r\nContent-type: text/css\r\n", 0), 0u) << sheet.substr(0, 200);
        EXPECT_NE(sheet.find(".navbar"), std::string::npos);
    }
    const std::string menu = get("/DEMO/MAINMENU");
    const std::string inMemory = menuLink(menu, "Customers in memory");
    const std::string toExcel = menuLink(menu, "List to Excel");
    ASSERT_FALSE(inMemory.empty()) << menu;
    ASSERT_FALSE(toExcel.empty()) << menu;

    const std::string first = get(inMemory);
    EXPECT_EQ(first.rfind("HTTP/1.1 200\r\n", 0), 0u) << first.substr(0, 300);
    EXPECT_EQ(QString::fromStdString(first).count(QStringLiteral("<td ")) > 0, true) << first;
    EXPECT_NE(first.find("Rows 1&ndash;20"), std::string::npos) << first;
    const std::string item = inMemory.substr(inMemory.rfind('/') + 1);
    EXPECT_NE(first.find("<a href=\"" + item + "?from=20\">Next"), std::string::npos) << first;
    EXPECT_EQ(first.find("Previous"), std::string::npos) << first;
    const std::string second = get(inMemory + "?from=20");
    EXPECT_NE(second.find("Rows 21&ndash;40"), std::string::npos) << second;
    EXPECT_NE(second.find("<a href=\"" + item + "?from=0\">&laquo; Previous"), std::string::npos) << second;
    // Amounts show with thousands separated and two decimals, never the stored number's digits.
    EXPECT_NE(second.find(">C00026</td>"), std::string::npos) << second;
    EXPECT_NE(second.find(">12,000.00</td>"), std::string::npos) << second;
    EXPECT_EQ(second.find(">12000</td>"), std::string::npos) << second;

    const std::string desktop = get(toExcel);
    EXPECT_EQ(desktop.rfind("HTTP/1.1 200\r\n", 0), 0u) << desktop;
    EXPECT_NE(desktop.find("List to Excel\u201d works in the desktop program"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("<a href=\"/DEMO/MAINMENU\">"), std::string::npos) << desktop;
}

// A page of another site whose name was made to point at this machine reads nothing; an
// installation that wants it has the login asked on loopback too.
TEST_F(WebPagesOfTheDemoHost, AStrangeHostIsRefusedAndTheSettingAsksForALoginOnLoopback)
{
    setWebValue("WEB_LOGIN_ON_LOOPBACK", QStringLiteral("YES"));
    QProcess* host = startZentra(env);
    ASSERT_TRUE(waitForWebPort(host)) << host->readAllStandardError().toStdString();

    RawHttpClient client(webPort);
    ASSERT_TRUE(
        client.Send("GET /DEMO/MAINMENU HTTP/1.1\r\nHost: rebound.example:" + std::to_string(webPort) + "\r\n\r\n"));
    EXPECT_EQ(WithoutDate(client.ReadReply(kWaitMs)),
              "HTTP/1.1 403\r\nContent-length: 0\r\nDate: *\r\nServer: zentra/VEL server\r\n\r\n");
    ASSERT_TRUE(client.Send(request("GET /DEMO/MAINMENU HTTP/1.1")));
    const std::string asked = client.ReadReply(kWaitMs);
    EXPECT_NE(asked.find("<form method=\"post\" action=\"/DEMO/LOGIN\">"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("Customer list"), std::string::npos) << asked;

    const std::string form = "user=admin&password=" + kAdminPassword.toStdString();
    ASSERT_TRUE(client.Send(
        request("POST /DEMO/LOGIN HTTP/1.1", "Content-Length: " + std::to_string(form.size()) + "\r\n") + form));
    const std::string loggedIn = client.ReadReply(kWaitMs);
    const std::size_t at = loggedIn.find("Set-Cookie: ");
    ASSERT_NE(at, std::string::npos) << loggedIn;
    const std::string cookie = loggedIn.substr(at + 12, loggedIn.find(';', at) - at - 12);
    ASSERT_TRUE(client.Send(request("GET /DEMO/MAINMENU HTTP/1.1", "Cookie: " + cookie + "\r\n")));
    const std::string menu = client.ReadReply(kWaitMs);
    EXPECT_NE(menu.find("/DEMO/MAINMENUITEM/2\">Customer list</a></li>"), std::string::npos) << menu;
}

TEST_F(WebPagesOfTheDemoHost, TheFormPagesLiveSearchNarrowsItsTableInABrowser)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it): the browser test is skipped";
    QProcess* host = startZentra(env);
    ASSERT_TRUE(waitForWebPort(host)) << host->readAllStandardError().toStdString();

    const QString output = zentra::test::outputFolder() + QStringLiteral("/web_pages");
    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    // The browser writes its own temporary folders; they go with this test's, not into the
    // machine's shared one.
    QTemporaryDir browserTemp;
    ASSERT_TRUE(browserTemp.isValid());
    QProcessEnvironment browserEnv = QProcessEnvironment::systemEnvironment();
    browserEnv.insert(QStringLiteral("TMPDIR"), browserTemp.path());
    browser.setProcessEnvironment(browserEnv);
    zentra::test::TieToTest(browser, SIGTERM);  // the script then ends the browser's processes
    browser.start(QStringLiteral("python3"), {QStringLiteral(ZENTRA_BROWSER_SCRIPT), chromium,
                                              QStringLiteral("http://127.0.0.1:%1/DEMO").arg(webPort), output,
                                              QStringLiteral("NAME"), QStringLiteral("βήτα")});
    ASSERT_TRUE(browser.waitForFinished(120000));
    const QString said = QString::fromUtf8(browser.readAll());
    EXPECT_EQ(browser.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("ok: 20 rows, 1 after searching"))) << said.toStdString();
    EXPECT_TRUE(QFile::exists(output + QStringLiteral("/main_menu.png")));
    EXPECT_TRUE(QFile::exists(output + QStringLiteral("/form_page_searched.png")));
}

}  // namespace
}  // namespace zentra::test
