// How a client-mode query reads the server's replies into its page cache, with a
// scripted server: columns the cache cannot hold, later pages, totals, and replies that
// are broken or neither "ok" nor "error".

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_client.h"
#include "storage/query/zquery_pages.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class ClientReplies : public testing::Test {
protected:
    void SetUp() override
    {
        application.Local = false;
        session.Application = &application;
        application.State<ServerAgentLink>().Send = [this](TZThread&, const QString& action,
                                                           const QStringList& request) {
            const int lines = request.value(5).toInt();
            requests << action + ' ' + request.value(8 + lines + request.value(6 + lines).toInt());
            if (!scripted.isEmpty())
                return scripted.takeFirst();
            return page(request);
        };
    }

    // A result of `total` rows: ID (integer), AT (a time, which the cache cannot hold)
    // and NAME (text of 5), the name cut by the cache.
    QStringList page(const QStringList& request) const
    {
        const int n = request.value(5).toInt();
        const int values = request.value(6 + n).toInt();
        const int size = request.value(7 + n + values).toInt();
        const int first = request.value(8 + n + values).toInt();
        const int last = std::min(first + size - 1, total);
        QStringList reply{"1234",
                          "ok",
                          "3",
                          "3",
                          "ID",
                          "0",
                          "10",
                          "AT",
                          "0",
                          "1",
                          "NAME",
                          "5",
                          QString::number(total),
                          QString::number(first),
                          QString::number(last)};
        for (int row = first; row <= last; ++row)
            reply << QString::number(row) << "0_ds_5" << QString("name-%1").arg(row);
        return reply;
    }

    std::unique_ptr<TZQuery> query()
    {
        auto q = std::make_unique<TZQuery>(&session);
        q->UseClientMode();
        q->FetchRowCount = 10;
        q->SQL = QStringList{"SELECT ID, AT, NAME FROM T"};
        return q;
    }

    TZServer application{"DEMO"};
    TZThread session;
    int total = 25;
    QList<QStringList> scripted;  // replies given before the computed pages
    QStringList requests;         // action and first row wanted
};

TEST_F(ClientReplies, ColumnsTheCacheCannotHoldAreLeftOutWithTheirValues)
{
    const auto q = query();
    q->Activate(true);
    ASSERT_TRUE(q->IsOpen()) << q->LastError.toStdString();
    ASSERT_EQ(q->FieldCount(), 2);
    EXPECT_EQ(q->Pages()->Cache().field(0).fieldName(), "ID");
    EXPECT_EQ(q->Pages()->Cache().field(1).fieldName(), "NAME");
    q->SetRecNo(7);
    EXPECT_EQ(q->Pages()->Cache().field(0).asString(), "7");
    EXPECT_EQ(q->Pages()->Cache().field(1).asString(), "name-");  // cut to its size
    q->SetRecNo(23);  // a later page: its descriptions are skipped, the values still line up
    EXPECT_EQ(q->Pages()->Cache().field(0).asString(), "23");
    EXPECT_EQ(requests, (QStringList{"ExecuteQuery 1", "ExecuteQuery 23"}));
}

TEST_F(ClientReplies, TheTotalStaysUntilTheStatementIsRebuilt)
{
    const auto q = query();
    q->Activate(true);
    EXPECT_EQ(q->RecordCount(), 25);
    total = 40;  // rows added on the server meanwhile
    q->Last();
    EXPECT_EQ(q->RecNo(), 25);
    EXPECT_EQ(q->RecordCount(), 25);
    q->SplitSQL();
    q->SetWhere("ID > 0");  // rebuilding asks afresh
    EXPECT_EQ(q->RecordCount(), 40);
}

TEST_F(ClientReplies, BrokenAndStrangeReplies)
{
    const auto q = query();
    q->Activate(true);
    // A reply that announces more values than it holds fails the move that asked for it.
    scripted << QStringList{"1234", "ok", "1", "3", "ID", "0", "25", "11", "20", "11"};
    EXPECT_THROW(q->SetRecNo(15), Exception);
    EXPECT_EQ(q->Pages()->FirstRow(), 1);
    EXPECT_EQ(q->Pages()->LastRow(), 10);
    // A count that is no number, likewise; the query stays on its row.
    q->SetRecNo(10);
    scripted << QStringList{"1234", "ok", "three"};
    EXPECT_THROW(q->Next(), Exception);
    EXPECT_EQ(q->RecNo(), 10);
    // A reply that is neither "ok" nor "error" changes nothing.
    scripted << QStringList{"1234", "busy"};
    q->Next();
    EXPECT_EQ(q->RecNo(), 10);
    EXPECT_EQ(q->Pages()->LastRow(), 10);
    EXPECT_TRUE(q->LastError.isEmpty());
    EXPECT_EQ(q->Pages()->Cache().recordCount(), 10);
    // When opening gets no page, the query stays closed and says why.
    const auto other = query();
    scripted << QStringList{"1234", "ok", "1", "3"};
    other->Activate(true);
    EXPECT_FALSE(other->IsOpen());
    EXPECT_TRUE(other->LastError.contains("incomplete")) << other->LastError.toStdString();
}

TEST_F(ClientReplies, APageSizeBelowOneStillMovesOn)
{
    const auto q = query();
    q->FetchRowCount = 0;
    q->Activate(true);
    int rows = 0;
    for (q->First(); !q->Eof() && rows < 100; q->Next())
        ++rows;
    EXPECT_EQ(rows, 25);
    q->Prior();
    EXPECT_EQ(q->RecNo(), 24);
}

TEST_F(ClientReplies, WithoutTheRemoteServiceClientModeFailsClearly)
{
    application.State<ServerAgentLink>().Send = nullptr;
    const auto q = query();
    q->Activate(true);
    EXPECT_FALSE(q->IsOpen());
    EXPECT_TRUE(q->LastError.contains("remote service")) << q->LastError.toStdString();
    EXPECT_THROW(q->Execute(), Exception);
}

}  // namespace
}  // namespace zentra::test
