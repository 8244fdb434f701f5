// The table events of a save on the hosting instance: the posting engine first, then the
// table's own event script, which sees what the engine did and may still refuse; rows the
// engine derives raise their tables' events too; elsewhere neither posts nor scripts run.

#include "tests/erp/posting_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class TableEventDispatchTest : public PostingFixture {
protected:
    void script(const QString& file, const QString& text)
    {
        QFile out(dir.filePath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toLatin1());
    }
    void SetUp() override
    {
        PostingFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The partner's name is the engine's work of the same event: the script refuses
        // an invoice to Beta after the engine filled it in.
        script("OV_EVENT_BEFOREPOST.CD", R"(proc OV_EVENT_BEFOREPOST(t)
n = TGetFld(t, "TO_NAME")
if n = "Beta SA" then
result = 0
call raise_exception("No invoices to Beta")
endif
end)");
        // Every ledger row the engine writes raises its table's events.
        script("OV_K_ACCOUNT_AFTERPOST.CD", R"cd(proc OV_K_ACCOUNT_AFTERPOST(t)
a = TGetFld(t, "OV_ACCOUNT")
call ExecuteSQL("INSERT INTO ITEM (ICODE, DESCR) VALUES ('", a, "', 'posted')")
end)cd");
    }
};

TEST_F(TableEventDispatchTest, TheEnginePostsFirstThenTheTablesScriptRuns)
{
    ASSERT_TRUE(save(2, QString(), Invoice()).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT ICODE FROM ITEM ORDER BY ICODE")),
              (QStringList{"30.00.200", "54.00", "70.00"}));

    const QStringList before = books();
    Invoice beta;
    beta.customer = QStringLiteral("201");
    const FormSaveReply refused = save(2, QString(), beta);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("No invoices to Beta"))) << refused.error.toStdString();
    EXPECT_EQ(books(), before);
}

TEST_F(TableEventDispatchTest, AnInstanceThatDoesNotHostTheApplicationNeitherPostsNorRunsScripts)
{
    server->HostedHere = false;
    Invoice beta;
    beta.customer = QStringLiteral("201");
    const FormSaveReply reply = save(2, QString(), beta);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_K_ACCOUNT")), "0");
    EXPECT_EQ(value(QStringLiteral("SELECT TO_NAME FROM OV_EVENT")), "");
}

}  // namespace
}  // namespace zentra::test
