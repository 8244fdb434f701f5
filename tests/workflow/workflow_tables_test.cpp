// The process tables a database lacks are made with their indexes; a database made before
// an index was named gets it at the next run, and a run on a database that has everything
// changes nothing.

#include "platform/db/connection.h"
#include "platform/db/driver.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"
#include "workflow/workflow_tables.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

class WorkflowTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("db.sqlite"));
        connection.open();
    }

    WorkflowTableTarget target()
    {
        return {[this] { return connection.tableNames(); },
                [this](const QString& table) {
                    db::SqlDataset dataset(&connection);
                    dataset.setCommandText(QStringLiteral("SELECT * FROM [%1] WHERE 1 = 0").arg(table));
                    dataset.open();
                    QStringList names;
                    for (int i = 0; i < dataset.fieldCount(); ++i)
                        names << dataset.field(i).fieldName();
                    return names;
                },
                [this](const QString& statement) { connection.execute(statement); },
                [this](const QString& table) {
                    QStringList names;
                    for (const db::IndexInfo& index : connection.indexes(table))
                        names << index.name;
                    return names;
                }};
    }

    QStringList indexesOf(const QString& table)
    {
        QStringList names;
        for (const db::IndexInfo& index : connection.indexes(table))
            if (!index.primary)
                names << index.name;
        return names;
    }

    QTemporaryDir dir;
    db::Connection connection;
};

TEST_F(WorkflowTablesTest, TablesMadeBeforeTheirIndexGetItAtTheNextRun)
{
    // The permission tables as an older install made them: no index on the document.
    connection.execute("CREATE TABLE OV_DOC_PERM (OV_DOC_PERM INTEGER PRIMARY KEY, OV_DOC INTEGER, OV_USER INTEGER, "
                       "OV_POS INTEGER, ISOWNER TEXT(1), ISEDITOR TEXT(1), ISVIEWER TEXT(1))");
    connection.execute("CREATE TABLE OV_ORGAN (OV_ORGAN INTEGER PRIMARY KEY, OV_POS INTEGER, KUSER INTEGER)");
    const QStringList done = EnsureWorkflowTables(target());
    EXPECT_TRUE(done.contains("indexed OV_DOC_PERM"));
    EXPECT_TRUE(done.contains("indexed OV_ORGAN"));
    EXPECT_TRUE(done.contains("created OV_DOC_CONTENT"));
    EXPECT_EQ(indexesOf("OV_DOC_PERM"), QStringList{"OV_DOC_PERM_DOC"});
    EXPECT_EQ(indexesOf("OV_ORGAN"), QStringList{"OV_ORGAN_POS"});
    EXPECT_EQ(indexesOf("OV_DOC_CONTENT"), QStringList{"OV_DOC_CONTENT_DOC"});

    EXPECT_EQ(EnsureWorkflowTables(target()), QStringList{}) << "a second run finds everything there";

    // A target that cannot list indexes leaves existing tables as they are.
    connection.execute("DROP INDEX OV_ORGAN_POS ON OV_ORGAN");
    WorkflowTableTarget blind = target();
    blind.indexes = {};
    EXPECT_EQ(EnsureWorkflowTables(blind), QStringList{});
    EXPECT_TRUE(indexesOf("OV_ORGAN").isEmpty());
}

}  // namespace
}  // namespace zentra
