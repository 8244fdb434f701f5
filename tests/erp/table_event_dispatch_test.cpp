// The table events of a save on the hosting instance: a platform table's record triggers
// first, then the posting engine, then the table's own event script, which sees what the
// others did and may still refuse; rows the engine derives raise their tables' events too;
// elsewhere only the record triggers run.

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

TEST_F(TableEventDispatchTest, APlatformTablesRecordTriggersRunBeforeItsScriptAndOnEveryInstance)
{
    script("OV_GOOD_BEFOREPOST.CD", R"cd(proc OV_GOOD_BEFOREPOST(t)
g = TGetFld(t, "GTYPE")
call ExecuteSQL("INSERT INTO ITEM (ICODE, DESCR) VALUES ('", g, "', 'seen')")
end)cd");
    const auto saveGoods = [&](const QString& code) {
        FormSaveRequest request;
        request.mode = 2;
        request.tables << FormSaveTable{QStringLiteral("OV_GOOD"),
                                        QString(),
                                        {QStringLiteral("CODE"), QStringLiteral("GTYPE")},
                                        {{code, QStringLiteral("Typed by hand")}}};
        return saveRequest(request);
    };
    const FormSaveReply hosted = saveGoods(QStringLiteral("T1"));
    ASSERT_TRUE(hosted.ok) << hosted.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT ICODE FROM ITEM WHERE DESCR = 'seen'")), QStringList{"Good"});

    server->HostedHere = false;
    ASSERT_TRUE(saveGoods(QStringLiteral("T2")).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE, GTYPE FROM OV_GOOD WHERE CODE LIKE 'T%' ORDER BY CODE")),
              (QStringList{"T1|Good", "T2|Good"}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DESCR = 'seen'")), "1") << "no script elsewhere";
}

}  // namespace
}  // namespace zentra::test
