// The login between two processes on 127.0.0.1: a hosting instance of the program and a
// client, one of them this test. The client logs in (the hosting instance refuses four
// times for a wrong password, then the right one passes), its requests carry the session
// token (one without it is refused), it runs a statement and pages through a query, it
// logs out (the token ends with it); a login that arrives while the hosting instance still
// starts waits for it, and while the instance is in maintenance no command is executed. A client that logs in without a password is refused, though the
// host allows its own login without one, and after its failures the host backs off: the
// next client's logins are refused unchecked until the wait is over.

#include "agents/agent_messages.h"
#include "app/start_application.h"
#include "app/storage_ports_wiring.h"
#include "application/appl.h"
#include "application/appl_commands.h"
#include "comm/command.h"
#include "core/config/application_start_up.h"
#include "core/config/translations.h"
#include "core/context/local_ip.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_rights.h"
#include "platform/base/registry.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"
#include "remote/appl_remote.h"
#include "services/login_services.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_pages.h"
#include "storage/query/zquery_services.h"
#include "storage/tables/flat_table.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_client.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace zentra {
namespace {

constexpr int kWaitMs = test::DemoHostFixture::kWaitMs;
const QString kPassword = QStringLiteral("Two-Process-Pw");

class TwoProcessLoginTest : public test::DemoHostFixture {
protected:
    TwoProcessLoginTest() : DemoHostFixture(kPassword, Ending::Kill) {}
};

// The answer's reason ("error" replies), or the kind of answer.
QString answerOf(const CommandReply& reply)
{
    if (!reply)
        return "<no reply>";
    const QString kind = GetCommandString(*reply, 2);
    return kind == u"error" ? GetCommandString(*reply, 3) : kind;
}

// A start that should host the application while another program holds one of its ports
// (the remote service's or the web pages') ends, saying so, instead of leaving its users to
// whatever answers there.
TEST_F(TwoProcessLoginTest, AHostWhosePortIsHeldByAStrangerSaysSoAndEnds)
{
    for (const char* setting : {"DovaRuzirServerPort", "WEB_PORT"}) {
        SCOPED_TRACE(setting);
        RegistryStore store(hostRegistry());
        RegistryKey key(store, "Software\\zentravel\\DEMO\\", false);
        const int held = key.ReadString(setting).toInt();
        key.Close();
        ASSERT_GT(held, 0);
        QTcpServer stranger;
        ASSERT_TRUE(stranger.listen(QHostAddress::LocalHost, quint16(held)));
        int connections = 0;
        QObject::connect(&stranger, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = stranger.nextPendingConnection()) {
                ++connections;
                socket->close();
            }
        });
        QProcess* host = startZentra(env);
        QElapsedTimer timer;
        timer.start();
        while (host->state() != QProcess::NotRunning && timer.elapsed() < kWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            host->waitForFinished(50);
        }
        ASSERT_EQ(host->state(), QProcess::NotRunning) << "the start went on with a stranger on its port";
        EXPECT_EQ(host->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host->exitCode(), 1);
        const QString said = QString::fromUtf8(host->readAllStandardError() + host->readAllStandardOutput());
        EXPECT_TRUE(said.contains(QStringLiteral("DEMO cannot be hosted here"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("(%1)").arg(setting))) << said.toStdString();
        EXPECT_EQ(connections, 0) << "the program talked to the stranger";
    }
}

TEST_F(TwoProcessLoginTest, AClientLogsInWorksWithItsTokenAndLogsOut)
{
    // Four failures are free here: the right password then passes at once, whatever the
    // time between the logins (the back-off is shown with the host in this process, on a
    // clock the test moves).
    {
        RegistryStore store(hostRegistry());
        RegistryKey key(store, "Software\\zentravel\\DEMO\\", true);
        key.WriteString("LOGIN_FREE_FAILURES", "4");
        key.Close();
    }
    QProcess* host = startZentra(env);
    ASSERT_TRUE(waitForPort(host)) << host->readAllStandardError().toStdString();

    // This test is the client: its application's server is 127.0.0.1.
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAgentServices(appl, nullptr);
    RegisterStartUpSession(appl, sessions);
    TZThread& context = test::AddRemoteDemoApplication(appl, port, root.filePath("client"), "admin");
    TZServer* application = context.Application;
    // A login asked again says why in the trace: a count of two shows its reason.
    const test::ClientTrace trace(appl);

    // A wrong password: refused, and nobody at the screen types it again.
    context.Password = "wrong";
    appl.LoginUser(true, context);
    EXPECT_EQ(appl.Login.Result, 0);
    EXPECT_EQ(appl.Login.RequestCount, 1) << trace.Text();
    EXPECT_TRUE(TApplRemote::Current()->ClientToken("DEMO").isEmpty());

    // The right one: one request, and the user's session.
    context.Password = kPassword;
    appl.LoginUser(true, context);
    EXPECT_EQ(appl.Login.Result, 1);
    EXPECT_EQ(appl.Login.RequestCount, 1) << trace.Text();
    EXPECT_EQ(context.UserName, "admin");
    EXPECT_TRUE(context.State<UserRights>().Administrator);
    EXPECT_EQ(context.SqlFlavour, "MSACCESS");
    const QString token = TApplRemote::Current()->ClientToken("DEMO");
    ASSERT_FALSE(token.isEmpty());
    // The user's parameters and texts, loaded through the server once logged in.
    EXPECT_EQ(GetAppParam(application, "OV_CLIENTLOWERVERSION"), "9");
    ASSERT_TRUE(context.Translations && context.Translations->Get());
    EXPECT_EQ(context.Translations->Get()->Translate("DLG_CONTINUE"), "Continue");

    const auto ask = [&] {
        return SendAgentMessage("SERVER_AG", "GetAgentVar", {context.SessionKey, "GetAgentVar", "synch", "total"},
                                QString(), context.SessionKey, true, false, context);
    };
    // With the token the request reaches the server agent; without, it is refused.
    EXPECT_FALSE(answerOf(ask()).contains("session token")) << answerOf(ask()).toStdString();
    TApplRemote::Current()->SetClientToken("DEMO", QString());
    EXPECT_TRUE(answerOf(ask()).contains("session token"));
    TApplRemote::Current()->SetClientToken("DEMO", "0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(answerOf(ask()).contains("session token"));
    TApplRemote::Current()->SetClientToken("DEMO", token);

    // A statement runs on the server; a query brings its rows a page at a time.
    TZQuery update(&context);
    update.UseClientMode();
    update.SQL = QStringList{"UPDATE CUSTOMER SET CITY = 'Λάρισα' WHERE CODE = 'C004'"};
    update.Execute();
    EXPECT_TRUE(update.LastError.isEmpty()) << update.LastError.toStdString();
    TZQuery query(&context);
    query.UseClientMode();
    query.FetchRowCount = 2;
    query.SQL =
        QStringList{"SELECT CODE, CITY FROM CUSTOMER", "WHERE CUSTOMER <= 5", "ORDER BY CODE"};  // the described ones
    query.Activate(true);
    ASSERT_TRUE(query.IsOpen()) << query.LastError.toStdString();
    EXPECT_EQ(query.RecordCount(), 5);
    QStringList rows;
    for (query.First(); !query.Eof(); query.Next())
        rows << query.Pages()->Cache().fieldByName("CODE").asString() + " "
                    + query.Pages()->Cache().fieldByName("CITY").asString();
    EXPECT_EQ(rows, (QStringList{"C001 Αθήνα", "C002 Θεσσαλονίκη", "C003 Hamburg", "C004 Λάρισα", "C005 Dublin"}));
    query.Close();

    // The logout ends the session on both sides: the old token no longer opens anything.
    const QString before = hostValue("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG WHERE UMODE = 'logged out'");
    appl.EndSession();
    EXPECT_TRUE(TApplRemote::Current()->ClientToken("DEMO").isEmpty());
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG WHERE UMODE = 'logged out'").toInt(),
              before.toInt() + 1);
    // The host's own desktop session of admin goes on: one logout ends only its own session.
    EXPECT_EQ(hostValue("SELECT USTATUS FROM OV_USER WHERE NUNAME = 'admin'"), "Logged In");
    TApplRemote::Current()->SetClientToken("DEMO", token);
    EXPECT_TRUE(answerOf(ask()).contains("session token"));

    host->terminate();
    EXPECT_TRUE(host->waitForFinished(kWaitMs));
}

TEST_F(TwoProcessLoginTest, NothingRunsWhileTheHostStartsOrIsInMaintenance)
{
    // This test is the hosting instance of the demo, with the demo's registry.
    const auto restoreRoot = test::UseRegistryRoot(hostRegistry());
    TDAppl appl;
    TSessionPool sessions(appl);
    RegisterSessionServices(appl, &sessions);
    const AgentServicesPtr agents = RegisterAgentServices(appl, &sessions);
    RegisterStartUpSession(appl, sessions);
    appl.LoadApplications("DEMO");
    ASSERT_EQ(appl.ServerCount(), 1);
    appl.MainContext = appl.Server(0)->ServerContext.get();
    appl.StartUpApplication(*appl.MainContext);
    ASSERT_TRUE(appl.Server(0)->HostedHere);
    ASSERT_TRUE(RemoteServiceStarted(appl));

    // Every login request that arrives, and every one that reaches the login service.
    std::atomic<int> arrived{0}, executed{0};
    TApplRemote* remote = TApplRemote::Current();
    remote->Host().Service().SetHandler([&](TCommand& request, const TRemoteCall& call) {
        if (IsLoginRequest(request))
            ++arrived;
        return remote->Receive(request, call);
    });
    // The host's back-off on a clock the test moves; the logins it refuses unchecked.
    QDateTime now = QDateTime::currentDateTimeUtc();
    remote->Tokens().Throttle().Clock = [&now] { return now; };
    std::atomic<int> waited{0}, ranWhileStarting{0};
    RegisterServerAgentHandler("UserLoggedIn", [&](TActionCall& call) {
        ++executed;
        if (appl.Server(0)->State<ApplicationStartUp>().running.load())
            ++ranWhileStarting;
        CommandReply reply = UserLoggedIn_Ov(call, &remote->Tokens());
        for (int p = 6; reply && GetCommandString(*reply, p) == u"1"; p += 4)
            if (GetCommandString(*reply, p + 3).startsWith(QStringLiteral("Too many failed logins")))
                ++waited;
        return reply;
    });

    // The client: the real program, its application's server at 127.0.0.1.
    const QString clientRegistry = root.filePath("client-registry");
    {
        RegistryStore store(clientRegistry);
        RegistryKey key(store, "Software\\zentravel\\DEMO\\", true);
        key.WriteString("INSTALLED", root.filePath("client"));
        key.WriteString("LANGUAGE", "ENGLISH");
        key.WriteString("DovaRuzirServer", "127.0.0.1");
        key.WriteString("DovaRuzirServerPort", QString::number(port));
        key.WriteString("ACTIVE_DIRECTORY", "YES");
        key.WriteString("NUSERNAME", "admin");
        key.Close();
    }
    QProcessEnvironment clientEnv = env;
    clientEnv.insert("ZENTRA_REGISTRY_ROOT", clientRegistry);

    appl.Maintenance = true;
    QProcess* refused = startZentra(clientEnv);
    ASSERT_TRUE(refused->waitForFinished(kWaitMs));
    EXPECT_TRUE(refused->readAllStandardError().contains("Wrong User Name or Password !"));
    EXPECT_EQ(refused->exitCode(), 1);  // a refused login is no successful run
    EXPECT_EQ(arrived.load(), 4);
    EXPECT_EQ(executed.load(), 0);

    // Out of maintenance the logins are executed, and refused: the client's dialog-free
    // login brings no password, and one from the network always needs it, whatever
    // PASSWORDLESS_LOGIN allows the host's own login.
    appl.Maintenance = false;
    arrived = 0;
    QProcess* client = startZentra(clientEnv);
    ASSERT_TRUE(client->waitForFinished(kWaitMs));
    EXPECT_TRUE(client->readAllStandardError().contains("Wrong User Name or Password !"));
    EXPECT_EQ(executed.load(), 4);
    EXPECT_EQ(arrived.load(), 4);
    EXPECT_EQ(waited.load(), 0);

    // Four failures from its address: the next client's logins are refused unchecked while
    // the host's wait lasts, and checked again once it is over.
    executed = 0;
    QProcess* waiting = startZentra(clientEnv);
    ASSERT_TRUE(waiting->waitForFinished(kWaitMs));
    EXPECT_GE(executed.load(), 1);
    EXPECT_EQ(waited.load(), executed.load());
    executed = 0;
    waited = 0;
    now = now.addSecs(3600);
    QProcess* later = startZentra(clientEnv);
    ASSERT_TRUE(later->waitForFinished(kWaitMs));
    EXPECT_EQ(executed.load() - waited.load(), 1) << "the first is checked, fails, and the wait begins again";

    arrived = 0;
    executed = 0;
    // A login that arrives while the application is still starting waits for the start
    // (the port listens before the agents that answer are up), and is then answered.
    appl.Server(0)->State<ApplicationStartUp>().running = true;
    QProcess* early = startZentra(clientEnv);
    QElapsedTimer timer;
    timer.start();
    while (arrived.load() == 0 && timer.elapsed() < kWaitMs)
        QThread::msleep(20);
    ASSERT_GE(arrived.load(), 1) << "no login arrived";
    appl.Server(0)->State<ApplicationStartUp>().running = false;
    ASSERT_TRUE(early->waitForFinished(kWaitMs));
    EXPECT_TRUE(early->readAllStandardError().contains("Wrong User Name or Password !"));
    EXPECT_EQ(ranWhileStarting.load(), 0);
    EXPECT_EQ(executed.load(), arrived.load()) << "every login was answered";

    RegisterServerAgentHandler("UserLoggedIn", nullptr);
    remote->Host().Server().Stop();
    appl.FreeSessionAgents(*appl.Server(0));
}

}  // namespace
}  // namespace zentra
