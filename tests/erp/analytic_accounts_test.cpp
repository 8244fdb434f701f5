// Schema G's analytic accounts through the server's form save: each analytic line of an
// invoice becomes a row in the from-side company's books, an empty reason taking the
// invoice's, and every account's totals stay the sums of its rows when the invoice is
// posted, re-posted with other amounts and deleted.

#include "core/context/zthread.h"
#include "erp/analytic_accounts.h"
#include "erp/posting_context.h"
#include "erp/posting_tables.h"
#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class AnalyticAccountsTest : public PostingFixture {
protected:
    AnalyticAccountsTest() { schemaKind = erp::Schema::G; }

    FormSaveReply saveWith(int mode, const QString& key, const QList<AnalyticLine>& lines)
    {
        FormSaveRequest request = InvoiceRequest(schemaKind, mode, key, Invoice());
        if (mode != 3)
            AddAnalyticLines(request, lines);
        return saveRequest(request);
    }
    QStringList totals() { return rows(QStringLiteral("SELECT ALOG, X, P FROM ALOG ORDER BY ALOG")); }
};

TEST_F(AnalyticAccountsTest, TotalsFollowTheRowsThroughPostRepostAndDelete)
{
    AnalyticLine marketing{QStringLiteral("1"), QStringLiteral("40")};
    AnalyticLine research{QStringLiteral("2"), QStringLiteral("60"), QStringLiteral("5"), QStringLiteral("Lab")};
    const FormSaveReply first = saveWith(2, QString(), {marketing, research});
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT ALOG, AITIOL, X, P, TYPE, VADOD, EETAIR FROM K_ALOG ORDER BY ALOG")),
              (QStringList{"1|Alpha Ltd|40|0|7|1|1", "2|Lab|60|5|7|1|1"}));
    EXPECT_EQ(totals(), (QStringList{"1|40|0", "2|60|5"}));

    // Stored again with the line moved to the other account and another amount: the old
    // amounts leave the totals, the new ones come in once.
    const QStringList keys = rows(QStringLiteral("SELECT KE_ALOG FROM KE_ALOG ORDER BY KE_ALOG"));
    marketing.key = keys[0];
    marketing.debit = QStringLiteral("30");
    research.key = keys[1];
    research.account = QStringLiteral("1");
    ASSERT_TRUE(saveWith(1, first.key, {marketing, research}).ok);
    EXPECT_EQ(totals(), (QStringList{"1|90|5", "2|0|0"}));

    // Deleting the first invoice's rows lowers the totals by their amounts alone.
    const FormSaveReply second = saveWith(2, QString(), {AnalyticLine{QStringLiteral("1"), QStringLiteral("10")}});
    ASSERT_TRUE(second.ok) << second.error.toStdString();
    EXPECT_EQ(totals(), (QStringList{"1|100|5", "2|0|0"}));
    ASSERT_TRUE(saveWith(3, first.key, {}).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM K_ALOG")), "1");
    EXPECT_EQ(totals(), (QStringList{"1|10|0", "2|0|0"}));
    ASSERT_TRUE(saveWith(3, second.key, {}).ok);
    EXPECT_EQ(totals(), (QStringList{"1|0|0", "2|0|0"})) << "the last row gone, zero sums";
}

TEST_F(AnalyticAccountsTest, ALineOfAnUnknownAccountRefusesTheSave)
{
    const QStringList before = books() + totals();
    const FormSaveReply reply = saveWith(2, QString(), {AnalyticLine{QStringLiteral("9"), QStringLiteral("10")}});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "ALOG not found, KE_ALOGAfterPost");
    EXPECT_EQ(books() + totals(), before);
}

// An event between two companies of the group: its analytic line is one row, in the
// books of the company on the from-side.
TEST_F(AnalyticAccountsTest, AnEventBetweenGroupCompaniesWritesItsRowInTheFromSidesBooks)
{
    const erp::PostingNames& n = names();
    AddGroupCompany(*ctx, schemaKind);
    Invoice invoice;
    invoice.customer = QStringLiteral("203");
    FormSaveRequest request = InvoiceRequest(schemaKind, 2, QString(), invoice);
    AddAnalyticLines(request, {AnalyticLine{QStringLiteral("1"), QStringLiteral("40")}});
    const FormSaveReply reply = saveRequest(request);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    ASSERT_EQ(rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4 ORDER BY %1")
                       .arg(n.companyKey, n.companyEntry, n.eventKey)
                       .arg(reply.key.toInt())),
              (QStringList{"1", "2"}))
        << "the event stands in both companies' books";
    EXPECT_EQ(rows(QStringLiteral("SELECT VADOD, X FROM K_ALOG")), QStringList{"1|40"});
    EXPECT_EQ(totals(), (QStringList{"1|40|0", "2|0|0"}));
}

// A line whose event is not stored is refused before any row is written.
TEST_F(AnalyticAccountsTest, ALineOfAMissingEventIsRefused)
{
    erp::PostingContext& context = erp::OpenPostingContext(*ctx);
    struct Close {
        TZThread& session;
        ~Close() { erp::ClosePostingContext(session); }
    } close{*ctx};
    erp::TableCopy lines(*ctx, QStringLiteral("KE_ALOG"));
    lines.append();
    erp::SetFieldText(lines.entry(), QStringLiteral("EVENT"), QStringLiteral("999"));
    erp::SetFieldText(lines.entry(), QStringLiteral("ALOG"), QStringLiteral("1"));
    erp::PostingRun run{schemaKind, names(), *ctx, *engine, context};
    try {
        erp::PostAnalyticLine(run, lines.entry());
        ADD_FAILURE() << "a line of a missing event was posted";
    } catch (const std::exception& refused) {
        EXPECT_EQ(QString::fromUtf8(refused.what()), "Δεν Βρέθηκε το Γεγονός (1030)");
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM K_ALOG")), "0");
}

}  // namespace
}  // namespace zentra::test
