// The variables of finished processes move to their backup table once the process ended more
// than 30 days ago: exactly 30 days stays, 31 days moves; a process of no stored agent, an
// unfinished one or one already backed up stays; a failing statement moves nothing.

#include "tests/agents/workflow_world.h"

#include "workflow/process_backup.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class ProcessBackup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
        world->appl->Clock = [] { return QDateTime(QDate(2026, 3, 31), QTime(9, 0)); };
    }

    // A process of the stored agent "P.<id>" finished on `finished`, with one variable.
    void process(int key, const QString& id, const QString& finished, int done = 1, const QString& backedUp = {})
    {
        world->execute(QStringLiteral("INSERT INTO OV_AGENT (OV_AGENT, AG_NAME, AG_ID) VALUES (%1, 'P', %2)")
                           .arg(key)
                           .arg(id.isEmpty() ? QStringLiteral("NULL") : u'\'' + id + u'\''));
        world->execute(QStringLiteral("INSERT INTO OV_PROCESS (OV_PROCESS, OV_AGENT, FINISHED, FINISHED_AT_DATE, "
                                      "BU_FLAG) VALUES (%1, %1, %2, '%3', %4)")
                           .arg(key)
                           .arg(done)
                           .arg(finished, backedUp.isEmpty() ? QStringLiteral("NULL") : u'\'' + backedUp + u'\''));
        world->execute("INSERT INTO OV_STATUS (ANAME, AVO, VVAL) VALUES (:A, 'TOTAL', '42')", {"P." + id});
    }
    QString where(const QString& id)
    {
        return world->value("SELECT COUNT(*) FROM OV_STATUS WHERE ANAME = :A", {"P." + id}) + "/"
               + world->value("SELECT COUNT(*) FROM OV_STATUS2 WHERE ANAME = :A", {"P." + id});
    }

    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
};

TEST_F(ProcessBackup, OnlyProcessesFinishedMoreThanThirtyDaysAgoMove)
{
    struct Case {
        int key;
        QString id, finished;
        int done;
        QString backedUp;
        QString where;  // rows in OV_STATUS / OV_STATUS2 afterwards
        QString flag;
    };
    const Case cases[] = {
        {1, "11", "2026-03-01", 1, {}, "1/0", ""},    // 30 days: stays
        {2, "12", "2026-02-28", 1, {}, "0/1", "1"},   // 31 days: moves
        {3, "13", "2025-12-01", 0, {}, "1/0", ""},    // not finished
        {4, "14", "2025-12-01", 1, "1", "1/0", "1"},  // already backed up
        {5, "0", "2025-12-01", 1, {}, "1/0", ""},     // no stored agent
    };
    for (const Case& c : cases)
        process(c.key, c.id, c.finished, c.done, c.backedUp);
    // As the application's scripts call it.
    world->engine.RunCommandText("call CheckForBuckingupStatusRecords()", ControlRef{}, world->session);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(where(c.id), c.where);
        EXPECT_EQ(world->value("SELECT BU_FLAG FROM OV_PROCESS WHERE OV_PROCESS = :P", {QString::number(c.key)}),
                  c.flag);
    }
    EXPECT_EQ(world->value("SELECT VVAL FROM OV_STATUS2 WHERE ANAME = 'P.12' AND AVO = 'TOTAL'"), "42");
}

TEST_F(ProcessBackup, AFailingStatementLeavesTheProcessAsItWas)
{
    // The second variable cannot be copied: the first one's copy goes back as well.
    world->execute("DROP TABLE OV_STATUS2");
    world->execute("CREATE TABLE OV_STATUS2 (ID INTEGER, ANAME TEXT(100), AVO TEXT(255) CHECK (AVO <> 'BAD'), "
                   "VVAL MEMO)");
    process(1, "11", "2026-01-01");
    world->execute("INSERT INTO OV_STATUS (ANAME, AVO, VVAL) VALUES ('P.11', 'BAD', '1')");
    EXPECT_EQ(CheckForBuckingupStatusRecords(*world->session), 0);
    EXPECT_EQ(where("11"), "2/0");
    EXPECT_EQ(world->value("SELECT BU_FLAG FROM OV_PROCESS WHERE OV_PROCESS = 1"), "");
}

TEST_F(ProcessBackup, SqlServerTakesEachRowsIdentityBetweenTheSwitches)
{
    EXPECT_EQ(StatusBackupStatements("MSSQLSERVER"),
              (QStringList{"SET IDENTITY_INSERT [OV_STATUS2] ON",
                           "INSERT INTO OV_STATUS2 (VVAL, ANAME, AVO, ID) VALUES (:V, :A, :O, :I)",
                           "SET IDENTITY_INSERT [OV_STATUS2] OFF"}));
    for (const char* dialect : {"MSACCESS", "ORACLE"})
        EXPECT_EQ(StatusBackupStatements(dialect),
                  QStringList{"INSERT INTO OV_STATUS2 (VVAL, ANAME, AVO, ID) VALUES (:V, :A, :O, :I)"})
            << dialect;
    // A database that refuses the switch still gets the row, with its own ID.
    world->session->SqlFlavour = "MSSQLSERVER";
    process(1, "11", "2026-01-01");
    const QString id = world->value("SELECT ID FROM OV_STATUS WHERE ANAME = 'P.11'");
    EXPECT_EQ(CheckForBuckingupStatusRecords(*world->session), 1);
    EXPECT_EQ(world->value("SELECT ID FROM OV_STATUS2 WHERE ANAME = 'P.11'"), id);
}

}  // namespace
}  // namespace zentra::test
