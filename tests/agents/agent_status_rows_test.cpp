// Persistent agents' variables in OV_STATUS on a real SQLite database, written and read
// through the agent and through the store itself.

#include "agents_fixture.h"

#include "agents/agent_status_rows.h"
#include "core/context/session_pool.h"
#include "storage/query/zquery.h"

#include <QTemporaryDir>

namespace zentra::test {
namespace {

// Saves, loads and refuses agent variables through a TAgent and through the row store directly,
// then reads the tables back with plain SQL to compare whole rows. SetUp leases one session from a
// pool, creates both status tables on it and hands the store to the application state, where the
// agents find it. That one session serves the helpers, the agents and the store, so a transaction
// left open anywhere would show in its TransLevel. TearDown returns the session before the pool
// goes.
class AgentStatusRows : public AgentsFixture {
protected:
    void SetUp() override
    {
        AgentsFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Set before the pool acquires its session, so that the session opens the file in this
        // test's own directory.
        application->DbConnection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("data.mdb");
        pool = std::make_unique<TSessionPool>(*appl);
        db = pool->AcquireSessionContext("DEMO", "exe");
        ASSERT_TRUE(db && db->Connection);
        for (const char* table : {"OV_STATUS", "OV_STATUS2"})
            run(QString("CREATE TABLE %1 (ID COUNTER PRIMARY KEY, ANAME TEXT(100), AVO TEXT(255), VVAL MEMO)")
                    .arg(table));
        application->State<zentra::AgentStatusRows>().Store = rows;
    }
    void TearDown() override
    {
        // A failed assertion in SetUp stops it early, but GoogleTest still calls TearDown, so
        // either pointer may be null here.
        if (pool && db)
            pool->ReleaseSessionContext(db);
        pool.reset();
        AgentsFixture::TearDown();
    }

    void run(const QString& sql)
    {
        TZQuery query(db);
        query.SQL = QStringList{sql};
        query.Execute();
    }
    // "ID|ANAME|AVO|VVAL" of every row, in key order.
    QStringList stored(const QString& table = "OV_STATUS")
    {
        TZQuery query(db);
        query.SQL = QStringList{"SELECT ID, ANAME, AVO, VVAL FROM " + table + " ORDER BY ID"};
        query.Activate(true);
        // ASSERT_TRUE needs a function that returns void, so a failed open is recorded with
        // EXPECT_TRUE and the helper carries on.
        EXPECT_TRUE(query.IsOpen()) << query.LastError.toStdString();
        QStringList lines;
        for (query.First(); !query.Eof(); query.Next())
            lines << QStringList{query.Field(0).asString(), query.Field(1).asString(), query.Field(2).asString(),
                                 query.Field(3).asString()}
                         .join('|');
        return lines;
    }
    // Each call builds a separate object with no variables in memory. Two agents with the same id
    // therefore share only what is in the table.
    std::unique_ptr<TAgent> agent(const QString& id = "7")
    {
        auto a = std::make_unique<TAgent>(engine);
        a->Name = "ORDERS";
        a->Id = id;
        a->SetPersistent(true);
        return a;
    }

    QTemporaryDir dir;
    std::unique_ptr<TSessionPool> pool;
    // Borrowed from the pool and given back in TearDown; it is not deleted here.
    TZThread* db = nullptr;
    std::shared_ptr<TZQueryAgentStatusStore> rows = std::make_shared<TZQueryAgentStatusStore>();
};

TEST_F(AgentStatusRows, AgentWritesRowsAndAFreshAgentReadsThemBack)
{
    {
        // This agent dies with the block, so the later agent of the same id can get its values
        // only from the table.
        auto a = agent();
        a->SetVar("total", 0, db, "10");
        a->SetVar("total", 2, db, "it's 'quoted'");
        a->SetVar("total", 0, db, "12");  // updates the row of element 0
        EXPECT_EQ(a->GetVarStatus("total", 0), "1");
        EXPECT_EQ(a->GetVarStatus("total", 2), "2");
    }
    // Same variable and index but another id: ANAME becomes ORDERS.8 and a third row appears,
    // while row 1 keeps 12.
    auto other = agent("8");
    other->SetVar("total", 0, db, "elsewhere");
    EXPECT_EQ(stored(),
              (QStringList{"1|ORDERS.7|ORDERS;7#@!total#@!0#@!|12", "2|ORDERS.7|ORDERS;7#@!total#@!2#@!|it's 'quoted'",
                           "3|ORDERS.8|ORDERS;8#@!total#@!0#@!|elsewhere"}));
    EXPECT_EQ(db->TransLevel, 0);

    auto again = agent();
    again->LoadStatusVars(db);
    EXPECT_EQ(again->GetVar("total", 0), "12");
    EXPECT_EQ(again->GetVar("total", 2), "it's 'quoted'");
    EXPECT_EQ(again->GetVarStatus("total", 2), "2");
    // Loading also brought back the row ID 2, so this write updates that row instead of inserting
    // a fourth.
    again->SetVar("total", 2, db, "third");
    EXPECT_EQ(stored().value(1), "2|ORDERS.7|ORDERS;7#@!total#@!2#@!|third");
}

TEST_F(AgentStatusRows, BackupAgentsReadTheSecondTable)
{
    run("INSERT INTO OV_STATUS2 (ANAME, AVO, VVAL) VALUES ('ORDERS.7', 'ORDERS;7#@!kept#@!0#@!', 'from backup')");
    // The last argument picks the table: true reads OV_STATUS2, false reads OV_STATUS, which is
    // still empty.
    const QList<AgentStatusStore::Row> backup = rows->Load(*db, "ORDERS.7", true);
    ASSERT_EQ(backup.size(), 1);
    EXPECT_EQ(backup[0].id, "1");
    EXPECT_EQ(backup[0].value, "from backup");
    EXPECT_TRUE(rows->Load(*db, "ORDERS.7", false).isEmpty());
    // The name is a value, not a piece of the statement.
    EXPECT_TRUE(rows->Load(*db, "x' OR '1'='1", true).isEmpty());
}

TEST_F(AgentStatusRows, RolledBackWritesLeaveNoRow)
{
    rows->Begin(*db);
    const QString id = rows->Insert(*db, "ORDERS.7", "ORDERS;7#@!a#@!0#@!", "v");
    EXPECT_FALSE(id.isEmpty());
    rows->Rollback(*db);
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(db->TransLevel, 0);

    // Only a row key is taken as one.
    const QString kept = rows->Insert(*db, "ORDERS.7", "ORDERS;7#@!a#@!0#@!", "v");
    // Put into the statement as it stands, this key would match every row. The call must throw and
    // leave the value v in place.
    EXPECT_THROW(rows->Update(*db, kept + " OR 1=1", "all"), Exception);
    EXPECT_EQ(stored(), QStringList{kept + "|ORDERS.7|ORDERS;7#@!a#@!0#@!|v"});
}

TEST_F(AgentStatusRows, AStoreThatCannotWriteLeavesTheElementChanged)
{
    run("DROP TABLE OV_STATUS");
    auto a = agent();
    a->SetVar("total", 0, db, "10");
    // No row was ever made, so the mark stands alone without an ID. SetVar does not throw; the
    // error goes to the trace.
    EXPECT_EQ(a->GetVarStatus("total", 0), "*");
    EXPECT_EQ(db->TransLevel, 0);
    EXPECT_TRUE(traceText().contains("OV_STATUS"));
}

}  // namespace
}  // namespace zentra::test
