// Server status records read from a real FTP server (Debian's pyftpdlib on a free port of
// 127.0.0.1, from a private folder, stopped by its pid) into SRV_REC on a SQLite file: the
// server named from the file's name, the nine fields, a second reading of the day updating
// its row and the next day adding one, empty and malformed files storing nothing, a wrong
// password storing nothing and never reaching the log, and the limit of 100 files.

#include "tests/agents/collecting_log.h"
#include "tests/agents/workflow_world.h"

#include "agents/acting_user.h"
#include "agents/agent.h"
#include "remote/request_identity.h"
#include "tests/support/reserved_port.h"
#include "tests/support/tied_child.h"
#include "workflow/server_statuses.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// With a certificate as its fifth argument the server speaks FTPS and refuses a login
// outside TLS; without, plain FTP.
const char* const kServerScript = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer
port, folder, user, password = sys.argv[1:5]
handler = FTPHandler
if len(sys.argv) > 5:
    handler = TLS_FTPHandler
    handler.certfile = sys.argv[5]
    handler.keyfile = sys.argv[6]
    handler.tls_control_required = True
    handler.tls_data_required = False
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, folder, perm="elr")
handler.authorizer = authorizer
FTPServer(("127.0.0.1", int(port)), handler).serve_forever()
)";

const QString kUser = QStringLiteral("status");
const QString kPassword = QStringLiteral("Ftp-Status-Secret");

class ServerStatuses : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<test::WorkflowWorld>(dir.path(), true);
        world->execute("CREATE TABLE SRV_REC (SRV_REC COUNTER PRIMARY KEY, RMAIL TEXT(100), RDATE DATETIME, RTIME "
                       "TEXT(20), SRV_NAME TEXT(100), PRO_NAME TEXT(100), STEP_COUNT INTEGER, STEP_FIN_COUNT INTEGER, "
                       "STEP_SCHED_COUNT INTEGER, STEP_SCHED_FIN_COUNT INTEGER, USER_COUNT INTEGER, ROLE_COUNT "
                       "INTEGER)");
        folder = dir.filePath("ftp");
        QDir().mkpath(folder);
        SetLogSink(&log);
    }
    void TearDown() override
    {
        ClearLogSink(&log);
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(10000);
        }
    }

    void startFtp(bool tls = true)
    {
        QStringList certificate;
        if (tls) {
            const QString key = dir.filePath("key.pem");
            caFile = dir.filePath("cert.pem");
            QProcess openssl;
            openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                      "-nodes", "-keyout", key, "-out", caFile, "-days", "2", "-subj", "/CN=127.0.0.1",
                                      "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
            ASSERT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0) << "no certificate";
            certificate << caFile << key;
        }
        port = test::ReservedPort();
        ASSERT_NE(port, 0);
        const QString script = dir.filePath("ftp_server.py");
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kServerScript);
        file.close();
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        test::TieToTest(server);
        server.start("/usr/bin/python3",
                     QStringList{script, QString::number(port), folder, kUser, kPassword} + certificate);
        ASSERT_TRUE(server.waitForStarted(10000));
        for (int i = 0; i < 200; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (socket.waitForConnected(100))
                return;
            ASSERT_EQ(server.state(), QProcess::Running) << "the FTP server did not start";
            QThread::msleep(50);
        }
        FAIL() << "the FTP server does not answer";
    }

    void put(const QString& name, const QByteArray& text)
    {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    FtpAccount account(const QString& password = kPassword) const
    {
        return {QStringLiteral("127.0.0.1"), QString::number(port), kUser, password, {}};
    }

    // The test's own certificate trusted, TLS required.
    FtpTransport tls() const { return {caFile, false}; }

    QString rows()
    {
        QStringList lines;
        for (const ServiceRow& row : QueryRows(world->session, "SELECT * FROM SRV_REC ORDER BY RMAIL, RDATE")) {
            QStringList values{row["RMAIL"], row["RDATE"].left(10)};
            for (const char* column : {"SRV_NAME", "PRO_NAME", "STEP_COUNT", "STEP_FIN_COUNT", "STEP_SCHED_COUNT",
                                       "STEP_SCHED_FIN_COUNT", "USER_COUNT", "ROLE_COUNT"})
                values << row[column];
            lines << values.join(u'|');
        }
        return lines.join(u'\n');
    }

    QTemporaryDir dir;
    std::unique_ptr<test::WorkflowWorld> world;
    test::CollectingLog log;
    QString folder;
    QString caFile;
    QProcess server;
    int port = 0;
};

TEST_F(ServerStatuses, StatusFilesFromTheFtpServerBecomeOneRowPerServerAndDay)
{
    ASSERT_NO_FATAL_FAILURE(startFtp());
    put("srv_alpha.srv", "2026-12-15,alpha-host,Relaunch,10,4,6,2,12,5\r\n");
    put("srv_beta.srv", "2026-12-15,beta-host,O'Hara & Co,3,3,0,0,2,1\n");
    put("srv_empty.srv", "");
    put("srv_broken.srv", "2026-12-15,only,four\n");
    put("notes.txt", "2026-12-15,x,y,1,1,1,1,1,1\n");
    EXPECT_EQ(ReadServerStatuses(*world->session, FtpStatusFiles(account(), tls())), 2);
    const QString first = rows();
    EXPECT_EQ(first.count(u'\n'), 1) << first.toStdString();
    EXPECT_TRUE(first.contains("alpha|") && first.contains("|alpha-host|Relaunch|10|4|6|2|12|5"))
        << first.toStdString();
    EXPECT_TRUE(first.contains("|beta-host|O'Hara & Co|3|3|0|0|2|1")) << first.toStdString();
    EXPECT_TRUE(log.text().contains("the status of broken is not nine fields")) << log.text().toStdString();

    // Later that day alpha reports again, and the next day beta does.
    put("srv_alpha.srv", "2026-12-15,alpha-host,Relaunch,10,7,6,4,12,5\n");
    put("srv_beta.srv", "2026-12-16,beta-host,O'Hara & Co,4,3,0,0,2,1\n");
    EXPECT_EQ(ReadServerStatuses(*world->session, FtpStatusFiles(account(), tls())), 2);
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM SRV_REC"), "3");
    EXPECT_EQ(world->value("SELECT STEP_FIN_COUNT FROM SRV_REC WHERE RMAIL = 'alpha'"), "7");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM SRV_REC WHERE RMAIL = 'beta'"), "2");

    // A wrong password stores nothing; the log says why, never with a password.
    world->execute("DELETE FROM SRV_REC");
    EXPECT_EQ(ReadServerStatuses(*world->session, FtpStatusFiles(account("Wrong-Secret"), tls())), 0);
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM SRV_REC"), "0");
    EXPECT_TRUE(log.text().contains("get_servers_statuses: the FTP server")) << log.text().toStdString();
    EXPECT_FALSE(log.text().contains(kPassword));
    EXPECT_FALSE(log.text().contains("Wrong-Secret"));
}

TEST_F(ServerStatuses, NamesPortsAndTheFileLimit)
{
    struct Case {
        QString file, server;
    };
    for (const Case& c : {Case{"srv_alpha.srv", "alpha"}, Case{"ABCDlisbon-01.SRV", "lisbon-01"}, Case{"abcd.srv", ""},
                          Case{"srv_alpha.txt", ""}}) {
        EXPECT_EQ(StatusFileServer(c.file), c.server) << c.file.toStdString();
    }

    // A port that is not a number ends the action with a trace.
    FtpAccount bad = account();
    bad.Port = QStringLiteral("21x");
    EXPECT_EQ(ReadServerStatuses(*world->session, FtpStatusFiles(bad, tls())), 0);
    EXPECT_TRUE(log.text().contains("the FTP port \"21x\" is not a number")) << log.text().toStdString();

    // Of more than 100 status files only the first 100 listed are read.
    QStringList names;
    for (int i = 0; i < kMaxStatusFiles + 5; ++i)
        names << QStringLiteral("srv_s%1.srv").arg(i, 3, 10, QLatin1Char('0'));
    QStringList read;
    const StatusFileSource files{[&] { return names; },
                                 [&](const QString& name) {
                                     read << name;
                                     return QByteArray("2026-12-15,host,project,1,1,1,1,1,1");
                                 }};
    EXPECT_EQ(ReadServerStatuses(*world->session, files), kMaxStatusFiles);
    EXPECT_EQ(read, names.mid(0, kMaxStatusFiles));
}

// A status file of 64 KB, its status line in its last block, is read; one byte more stops
// the transfer, so nothing of that file is stored and the trace names it.
TEST_F(ServerStatuses, AStatusFileOfTheMostBytesIsReadAndOneByteMoreIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(startFtp());
    const QByteArray line = "2026-12-15,edge-host,Edge,1,2,3,4,5,6";
    const auto padded = [&](qsizetype size) { return QByteArray(size - line.size(), ' ') + line; };
    put("srv_exact.srv", padded(64 * 1024));
    EXPECT_EQ(ReadServerStatuses(*world->session, FtpStatusFiles(account(), tls())), 1) << log.text().toStdString();
    EXPECT_TRUE(rows().contains("exact|") && rows().contains("|edge-host|Edge|1|2|3|4|5|6")) << rows().toStdString();

    ASSERT_TRUE(QFile::remove(QDir(folder).filePath("srv_exact.srv")));
    put("srv_over.srv", padded(64 * 1024 + 1));
    EXPECT_EQ(ReadServerStatuses(*world->session, FtpStatusFiles(account(), tls())), 0);
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM SRV_REC WHERE RMAIL = 'over'"), "0");
    EXPECT_TRUE(log.text().contains("FtpOpenFile error no : ") && log.text().contains("(srv_over.srv)"))
        << log.text().toStdString();
}

// A server that offers no TLS gets no password, unless the host's configuration allows
// clear text (said in the trace); one whose certificate nobody trusts gets none either.
TEST_F(ServerStatuses, TheFtpPasswordCrossesOnlyInsideTlsUnlessClearTextIsConfigured)
{
    ASSERT_NO_FATAL_FAILURE(startFtp(false));
    put("srv_alpha.srv", "2026-12-15,alpha-host,Relaunch,10,4,6,2,12,5\n");
    EXPECT_EQ(ReadServerStatuses(*world->session, FtpStatusFiles(account(), {})), 0);
    EXPECT_TRUE(log.text().contains("get_servers_statuses: the FTP server")) << log.text().toStdString();
    EXPECT_FALSE(log.text().contains("without TLS"));
    EXPECT_EQ(ReadServerStatuses(*world->session, FtpStatusFiles(account(), {{}, true})), 1);
    EXPECT_TRUE(log.text().contains("the FTP account may log in to 127.0.0.1 without TLS, as SERVER_FTP_CLEAR_TEXT "
                                    "allows"))
        << log.text().toStdString();

    server.kill();
    server.waitForFinished(10000);
    world->execute("DELETE FROM SRV_REC");
    ASSERT_NO_FATAL_FAILURE(startFtp(true));
    EXPECT_EQ(ReadServerStatuses(*world->session, FtpStatusFiles(account(), {})), 0) << "an untrusted certificate";
    EXPECT_EQ(ReadServerStatuses(*world->session, FtpStatusFiles(account(), tls())), 1);
}

// The status reading is the host's configuration at work: an administrator's request only.
TEST_F(ServerStatuses, OnlyAnAdministratorsRequestReadsTheStatuses)
{
    struct Role {
        const char* name;
        bool admin, developer, inProcess, allowed;
    };
    TAgent agent(world->engine);
    agent.Name = QStringLiteral("SERVER_AG");
    for (const Role& r :
         {Role{"administrator", true, false, false, true}, Role{"developer", false, true, false, false},
          Role{"plain user", false, false, false, false}, Role{"the hosting instance", false, false, true, true}}) {
        TSessionIdentity identity;
        identity.userName = r.name;
        identity.isAdmin = r.admin;
        identity.isDeveloper = r.developer;
        const QString refusal = ActionRefusal(agent, "get_servers_statuses", r.inProcess ? nullptr : &identity);
        EXPECT_EQ(refusal.isEmpty(), r.allowed) << r.name << ": " << refusal.toStdString();
    }
}

}  // namespace
}  // namespace zentra
