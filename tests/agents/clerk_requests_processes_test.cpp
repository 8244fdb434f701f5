// A clerk without rights against the demo hosted by the real program on 127.0.0.1, from
// his own client, with the requests the last review sent: the agent he starts is his
// whatever user he names, and it never wakes an agent of the server's; the refused
// requests he repeats, a megabyte each, leave the host's memory where it was; and they,
// with a stranger's logins, write a few short lines to the host's log, none of which
// carries the caller name the sender chose.

#include "agents/agent_messages.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_login.h"

#include <QDate>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kRequestsAdminPassword = QStringLiteral("Clerk-Requests-Admin-Pw");
const QString kRequestsClerkPassword = QStringLiteral("clerk-requests-pw");

class ClerkRequests : public test::DemoHostFixture {
protected:
    ClerkRequests() : DemoHostFixture(kRequestsAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kRequestsClerkPassword);
        // A prototype the application's developer wrote, for users to start.
        hostExecute("INSERT INTO OV_AGENT (AGENTNAME, FULLNAME, AG_NAME, AG_ID, AGENTTYPE, PLANNER) VALUES ('FLOW', "
                    "'FLOW', 'FLOW', '', 'Assistant', '0')");
        hostExecute("INSERT INTO OV_STATUS (ANAME, AVO, VVAL) VALUES ('FLOW.', 'FLOW;#@!__code#@!0#@!', :P)",
                    QStringLiteral("start_action\nx = 1\nend_action"));
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    TZThread& logIn(TDAppl& appl, TSessionPool& sessions, AgentServicesPtr& agents)
    {
        return test::LogInToDemoHost(appl, sessions, agents, port, root.filePath("client"), "clerk",
                                     kRequestsClerkPassword);
    }

    // The reply's texts after its message number.
    static QStringList send(TZThread& context, const QString& action, const QStringList& parameters,
                            const QString& caller)
    {
        return AgentReplyTexts(
            SendAgentMessage(QStringLiteral("SERVER_AG"), action, parameters, QString(), caller, true, false, context));
    }

    // The host's resident memory, in megabytes.
    qint64 hostResidentMb() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(hostProcess->processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
        return -1;
    }

    // Today's log of the host, as it stands.
    QByteArray hostLog() const
    {
        QDirIterator found(root.filePath("host"), {TDAppl::DailyLogFileName(QDate::currentDate())}, QDir::Files,
                           QDirIterator::Subdirectories);
        if (!found.hasNext())
            return {};
        QFile log(found.next());
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
};

TEST_F(ClerkRequests, TheAgentHeStartsIsHisWhateverUserHeNames)
{
    TDAppl appl;
    TSessionPool sessions(appl);
    AgentServicesPtr agents;
    TZThread& context = logIn(appl, sessions, agents);
    ASSERT_EQ(appl.Login.Result, 1);

    const QStringList started = send(context, "start_agent", {"FLOW", "admin", "", "", "NOWAIT"}, context.SessionKey);
    EXPECT_FALSE(started.contains("error")) << started.join('|').toStdString();
    EXPECT_EQ(hostValue("SELECT USER_OWNER FROM OV_PROCESS WHERE AGENT_NAME = 'FLOW'"), "clerk");

    // An instance whose end would wake the server's own agent, or one under another's step.
    const QStringList forCreator =
        send(context, "start_agent", {"FLOW", "clerk", "SERVER_AG", "1", "NOWAIT"}, context.SessionKey);
    EXPECT_EQ(forCreator.value(0), "error") << forCreator.join('|').toStdString();
    const QStringList underStep =
        send(context, "start_childagent", {"FLOW", "clerk", "", "", "NOWAIT", "901"}, context.SessionKey);
    EXPECT_EQ(underStep.value(0), "error") << underStep.join('|').toStdString();
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_PROCESS WHERE AGENT_NAME = 'FLOW'"), "1");
    appl.EndSession();
}

TEST_F(ClerkRequests, HisRefusedRequestsLeaveTheHostsMemoryBounded)
{
    TDAppl appl;
    TSessionPool sessions(appl);
    AgentServicesPtr agents;
    TZThread& context = logIn(appl, sessions, agents);
    ASSERT_EQ(appl.Login.Result, 1);

    const QString megabyte(1024 * 1024, u'm');
    // Refused by its action alone, and refused by its handler.
    const auto refusedPair = [&] {
        EXPECT_EQ(send(context, "untilmessage", {"PLAN.1", megabyte}, context.SessionKey).value(0), "error");
        EXPECT_EQ(send(context, "broadcast_users", {"", megabyte}, context.SessionKey).value(0), "error");
    };
    // What the host keeps once whatever the first refusals use is made.
    for (int i = 0; i < 8; ++i)
        refusedPair();
    const qint64 settled = hostResidentMb();
    ASSERT_GT(settled, 0);
    for (int i = 0; i < 80; ++i)
        refusedPair();
    // Each refusal kept 20 MB before: 160 of them would hold gigabytes.
    EXPECT_LT(hostResidentMb() - settled, 256) << "from " << settled << " MB";
    appl.EndSession();
}

TEST_F(ClerkRequests, RefusedRequestsAndAStrangersLoginsWriteAFewShortLines)
{
    TDAppl appl;
    TSessionPool sessions(appl);
    AgentServicesPtr agents;
    TZThread& context = logIn(appl, sessions, agents);
    ASSERT_EQ(appl.Login.Result, 1);

    const QByteArray before = hostLog();
    const QString padding(4000, u'x');
    for (int i = 0; i < 150; ++i) {
        // A stranger's login under a caller name of his choosing, with a line of his own.
        send(context, "UserLoggedIn",
             {context.SessionKey, "UserLoggedIn", "synch", "eve", "guess", "10.0.0.9", "1", "9"},
             "the-administrator;" + padding + "\r\nforged line");
        // The clerk's refused requests under a long host part.
        send(context, "untilmessage", {"PLAN.1", "x"}, "clerk;" + padding);
        send(context, "broadcast_users", {"", "x"}, "clerk;" + padding);
    }
    const QByteArray written = hostLog().mid(before.size());
    // 450 requests wrote at least 4 KB each before.
    EXPECT_LT(written.size(), 64 * 1024) << written.right(4000).toStdString();
    EXPECT_FALSE(written.contains("the-administrator"));
    EXPECT_FALSE(written.contains("forged line"));
    EXPECT_FALSE(written.contains(QByteArray(300, 'x')));
    appl.EndSession();
}

}  // namespace
}  // namespace zentra
