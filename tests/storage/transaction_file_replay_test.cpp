// Replay of the SQL transaction file against the session's database.

#include "platform/base/exception.h"
#include "storage/sql/transaction_file_replay.h"
#include "storage/tables/table_builtins.h"
#include "tests/storage/schema_fixture.h"
#include "tests/storage/session_fixture.h"

#include <QDir>
#include <QFile>

namespace zentra::test {
namespace {

// Writes a transaction file into the application's backup folder, either by hand or through
// WriteTransaction, lets RunTransactionFile execute it and checks which codes arrived in ITEM.
// SetUp must create the folder first, since both the tests and the replay use it.
class TransactionReplay : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // The base SetUp may fail or skip the test, but control still returns here, so both are
        // checked before `server` is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        server->ServerContext->Application = server;  // the logs live under its resources
        ASSERT_TRUE(QDir().mkpath(app.BackupFolder()));
    }

    void writeFile(const QByteArray& text)
    {
        QFile file(app.BackupFolder() + "/zentra.sql");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Sorted by code, the list shows which inserts ran but not in what order.
    QString codes()
    {
        return SelectFrom("SELECT GROUP_CONCAT(ICODE, ',') FROM (SELECT ICODE FROM ITEM ORDER BY ICODE)", ctx);
    }
};

TEST_F(TransactionReplay, RunsEveryBlockAndSkipsFailures)
{
    // Only A, B and C may arrive. The last block ends with the file instead of an end marker and
    // uses bare line feeds, yet it still runs.
    writeFile("leading text\r\n"
              "INSERT INTO ITEM (ICODE) VALUES ('NO')\r\n"  // outside a block: ignored
              "<query\r\n"
              "INSERT INTO ITEM (ICODE, DESCR) VALUES ('A', 'x')\r\n"
              "/>\r\n"
              "<query\r\n"
              "/>\r\n"  // empty block
              "<query\r\n"
              "INSERT INTO NOWHERE VALUES (1)\r\n"  // fails: skipped
              "/>\r\n"
              " <query\r\n"  // not exactly the marker
              "INSERT INTO ITEM (ICODE) VALUES ('NO2')\r\n"
              "/>\r\n"
              "<query\r\n"
              "INSERT INTO ITEM (ICODE, DESCR)\r\n"
              "VALUES ('B', 'two lines')\r\n"
              "/>\r\n"
              "<query\n"
              "INSERT INTO ITEM (ICODE, DESCR) VALUES ('C', 'unterminated')\n");
    // Drops what was traced during set-up, so the start message checked below comes from this
    // replay.
    traces.clear();
    RunTransactionFile(app.BackupFolder(), *ctx);
    EXPECT_EQ(codes(), "A,B,C");
    EXPECT_TRUE(traces.contains(QStringLiteral("RUN TRANSACTION FILE : START")));
}

TEST_F(TransactionReplay, ReplaysWhatTheApplicationWrote)
{
    app.WriteTransaction("INSERT INTO ITEM (ICODE, DESCR) VALUES ('W', 'written')");
    // The line break inside the statement must survive writing and reading as part of one block.
    app.WriteTransaction("INSERT INTO ITEM (ICODE, DESCR)\r\nVALUES ('X', 'two')");
    RunTransactionFile(app.BackupFolder(), *ctx);
    EXPECT_EQ(codes(), "W,X");
}

TEST_F(TransactionReplay, MissingFileRaises)
{
    // SetUp created the folder but no test step wrote a file, so the error is about the file
    // alone.
    EXPECT_THROW(RunTransactionFile(app.BackupFolder(), *ctx), EInOutError);
}

}  // namespace
}  // namespace zentra::test
