// The rules of an expert between two processes on 127.0.0.1: a hosting instance of the
// program with the demo, and this test as the client. The administrator reads the credit
// expert through the server and saves two rules, which the host stores in list order; a
// clerk's rules are refused by the host whatever user the request names, and the
// expert's stored rules stay as they were.

#include "agents/agent_messages.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "core/users/password_hash.h"
#include "platform/db/parameters.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_login.h"
#include "workflow/rules/expert_rules.h"
#include "workflow/rules/rules_data.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kAdminPassword = QStringLiteral("Rules-Processes-Admin-Pw");
const QString kClerkPassword = QStringLiteral("clerk-pw-44");

class RulesAcrossProcesses : public test::DemoHostFixture {
protected:
    RulesAcrossProcesses() : DemoHostFixture(kAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kClerkPassword);
        hostExecute("INSERT INTO OV_EXPRT_RULE (OV_EXPRT, RNAME, ORDR) VALUES (1, 'kept', 0)");
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    TZThread& logIn(const QString& login, const QString& password)
    {
        return test::LogInToDemoHost(appl, sessions, agents, port, root.filePath("client"), login, password);
    }

    TDAppl appl;
    TSessionPool sessions{appl};
    AgentServicesPtr agents;
};

TEST_F(RulesAcrossProcesses, TheAdministratorsRulesAreStoredInListOrder)
{
    TZThread& context = logIn("admin", kAdminPassword);
    ExpertRules expert;
    expert.Load(SessionRulesData(context), "DEMO_CREDIT");
    ASSERT_EQ(expert.expert.key, "1");
    EXPECT_EQ(expert.ListLines(), QStringList{"kept"});
    ASSERT_TRUE(expert.NewRule(0));
    expert.rules[1].name = "child";
    expert.rules[1].condition = QString::fromUtf8("( το ποσό _amount είναι πάνω από 1000 ) και");
    ASSERT_TRUE(expert.RuleDown(0));
    EXPECT_EQ(expert.Save(SessionRulesData(context)), QString());
    EXPECT_EQ(hostValue("SELECT GROUP_CONCAT(RNAME || ':' || ORDR, ',') FROM (SELECT RNAME, ORDR FROM "
                        "OV_EXPRT_RULE ORDER BY OV_EXPRT_RULE)"),
              "child:1,kept:0");
    EXPECT_EQ(hostValue("SELECT IFSEC FROM OV_EXPRT_RULE WHERE RNAME = 'child'"),
              QString::fromUtf8("( το ποσό _amount είναι πάνω από 1000 ) και"));
}

TEST_F(RulesAcrossProcesses, AClerksRulesAreRefusedWhateverUserTheRequestNames)
{
    TZThread& context = logIn("clerk", kClerkPassword);
    ExpertRules expert;
    expert.expert.key = "1";
    expert.NewRule(-1);
    EXPECT_EQ(expert.Save(SessionRulesData(context)),
              "Only developers and administrators write the rules of an expert");
    // The request names the administrator as its caller: the host goes by the session.
    const CommandReply reply = SendAgentMessage("SERVER_AG", "insert_rule", {"0", "1", "mine", "", "", "", "0"},
                                                QString(), "admin;127.0.0.1", true, false, context);
    ASSERT_NE(reply, nullptr);
    EXPECT_NE(GetCommandString(*reply, 4), "ok");
    EXPECT_EQ(hostValue("SELECT GROUP_CONCAT(RNAME, ',') FROM OV_EXPRT_RULE"), "kept");
}

}  // namespace
}  // namespace zentra
