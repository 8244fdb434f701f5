// The schema read and upgrade between two processes on 127.0.0.1: a hosting instance of
// the program with the demo, and this test as the client. An administrator reads the
// schema (the client's stale cached copy is replaced by the host's fresh file) and
// upgrades a table that lacks a column (its rows stay); a failing upgrade still leaves the
// host answering. A clerk is refused both, whatever user the request names.

#include "admin/schema_requests.h"
#include "agents/agent_messages.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/password_hash.h"
#include "storage/schema/schema_model.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_login.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kAdminPassword = QStringLiteral("Schema-Upgrade-Admin-Pw");
const QString kClerkPassword = QStringLiteral("clerk-pw-48");

class SchemaRequestsAcrossProcesses : public test::DemoHostFixture {
protected:
    SchemaRequestsAcrossProcesses() : DemoHostFixture(kAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kClerkPassword);
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    // The host's own schema file (its resource folder's).
    QString hostSchemaFile() const
    {
        QDirIterator files(root.filePath("host"), {"data.db"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!path.contains("/127.0.0.1/"))
                return path;
        }
        return {};
    }

    // This test as the client of `login`, logged in.
    TZThread& logIn(const QString& login, const QString& password)
    {
        return test::LogInToDemoHost(appl, sessions, agents, port, root.filePath("client"), login, password);
    }

    TDAppl appl;
    TSessionPool sessions{appl};
    AgentServicesPtr agents;
};

QStringList linesOf(const QString& log)
{
    return log.split("\r\n");
}

TEST_F(SchemaRequestsAcrossProcesses, AnAdministratorReadsTheSchemaAndUpgradesATable)
{
    TZThread& context = logIn("admin", kAdminPassword);
    TZServer* application = context.Application;

    // A stale copy of the server's file in the client's cache.
    const QString cached = root.filePath("client/127.0.0.1/data.db");
    ASSERT_TRUE(QDir().mkpath(root.filePath("client/127.0.0.1")));
    {
        QFile stale(cached);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }
    const QStringList read = linesOf(ReadDatabaseSchema(kSchemaScopeData, context));
    ASSERT_GE(read.size(), 4);
    EXPECT_EQ(read.mid(0, 2), (QStringList{"- Load the database schema", ""}));
    EXPECT_EQ(read.mid(read.size() - 2), (QStringList{"", "- Job is finished!"}));
    EXPECT_GT(QFileInfo(cached).size(), 5) << "the stale copy was loaded";
    ASSERT_TRUE(application->Schema);
    EXPECT_GE(application->Schema->TableIndexOf("CATEGORY"), 0);

    // A table of the host lacks a column: the upgrade adds it and keeps the rows.
    hostExecute("DROP TABLE CATEGORY");
    hostExecute("CREATE TABLE CATEGORY (CATEGORY INTEGER PRIMARY KEY, CODE TEXT, LEVELNO INTEGER, NAME TEXT)");
    hostExecute("INSERT INTO CATEGORY (CODE, LEVELNO, NAME) VALUES ('TOOLS', 1, 'Tools')");
    // The demo keeps no document lists: each synchronisation says so and the job goes on.
    const QString upgraded = UpgradeDatabase(kUpgradeScopeAll, "CATEGORY", context);
    EXPECT_EQ(upgraded.toStdString(),
              QStringList({"- Upgrade Tables", "", "Table CATEGORY is upgrading with cause (2)",
                           "- Synchronize OV_SYS_DOC", "no such table: OV_SYS_DOC", "- Synchronize OV_ZEN_DOC",
                           "no such table: OV_ZEN_DOC", "- Synchronize OV_LOC_DOC", "no such table: OV_LOC_DOC", "",
                           "- Upgrade Indexes", "", "", "- Job is finished", "- Exit the application and login again"})
                  .join("\r\n")
                  .toStdString());
    EXPECT_EQ(hostValue("SELECT NAME FROM CATEGORY WHERE CODE = 'TOOLS'"), "Tools");
    EXPECT_EQ(hostValue("SELECT COUNT(FLAG) FROM CATEGORY"), "0");  // the column is there now

    // An upgrade that fails on the host (its schema file is gone) says why, and the host
    // is not left in maintenance: the next request is served.
    const QString schemaFile = hostSchemaFile();
    ASSERT_FALSE(schemaFile.isEmpty());
    ASSERT_TRUE(QFile::rename(schemaFile, schemaFile + ".away"));
    EXPECT_THROW(UpgradeDatabase(kUpgradeScopeAll, "", context), std::exception);
    ASSERT_TRUE(QFile::rename(schemaFile + ".away", schemaFile));
    const QStringList indexesOnly = linesOf(UpgradeDatabase("NONE", "CATEGORY", context));
    EXPECT_EQ(indexesOnly.first(), "- Upgrade Tables");
    EXPECT_EQ(indexesOnly.last(), "- Exit the application and login again");
    EXPECT_EQ(hostProcess->state(), QProcess::Running);
}

TEST_F(SchemaRequestsAcrossProcesses, AClerkIsRefusedWhateverUserTheRequestNames)
{
    TZThread& context = logIn("clerk", kClerkPassword);
    hostExecute("DROP TABLE CATEGORY");
    for (const QString& action : {QStringLiteral("read_database_schema"), QStringLiteral("upgrade_database")}) {
        const CommandReply reply = SendAgentMessage("SERVER_AG", action, {"admin", "127.0.0.1", "ALL", ""}, QString(),
                                                    context.SessionKey, true, false, context);
        ASSERT_NE(reply, nullptr) << action.toStdString();
        EXPECT_EQ(GetCommandString(*reply, 2), "error") << action.toStdString();
        EXPECT_TRUE(GetCommandString(*reply, 3).contains("administrator")) << action.toStdString();
    }
    EXPECT_THROW(UpgradeDatabase(kUpgradeScopeAll, "", context), std::exception);
    EXPECT_THROW(ReadDatabaseSchema(kSchemaScopeData, context), std::exception);
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM sqlite_master WHERE name = 'CATEGORY'"), "0");
}

}  // namespace
}  // namespace zentra
