// A partner leg's amounts come from its event type's six rules, to which the event's payment
// method adds its own rules of the same leg: only for kinds 1 and 2, only to the first four
// amounts, and only when the event names a method (schema G's "0" names none; schema A
// takes "0" as a key). A type without rules for a leg writes no row for it, whatever the
// method holds. Saved through the server's form save on a real SQLite file, both schemas.

#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class PartnerLegRulesTest : public PostingFixture, public ::testing::WithParamInterface<erp::Schema> {
protected:
    PartnerLegRulesTest() { schemaKind = GetParam(); }

    void SetUp() override
    {
        PostingFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const erp::PostingNames& n = names();
        // The methods post no account leg of their own here, so every invoice balances.
        exec(QStringLiteral("UPDATE %1 SET KL1_LOG = '', KL1_X = ''").arg(n.payment));
        // Method 1 holds a rule in every column of both legs, each a number of its own, so a
        // rule taken from the wrong leg or column shows in the sums.
        setRules(n.payment, QStringLiteral("1"), 1, {"9", "8", "7", "6", "5", "4"});
        setRules(n.payment, QStringLiteral("1"), 2, {"10", "5", "3", "2", "7", "8"});
        // Method 0: a key in schema A, no method at all in schema G.
        exec(QStringLiteral("INSERT INTO %1 (%1, DESCR, KS2_X) VALUES (0, 'Zero', '1000')").arg(n.payment));
        // Method 2's debit rule gives no number; its credit rule is the line's amount.
        exec(QStringLiteral("INSERT INTO %1 (%1, DESCR, KS2_X, KS2_P) VALUES (2, 'Odd', 'abc', '=%2')")
                 .arg(n.payment, n.amount));
    }

    void setRules(const QString& table, const QString& key, int leg, const QStringList& rules)
    {
        static const char* const suffixes[] = {"X", "P", "XA", "PA", "XP", "PP"};
        QStringList sets;
        for (int i = 0; i < 6; ++i)
            sets << QStringLiteral("KS%1_%2 = '%3'").arg(leg).arg(QLatin1String(suffixes[i]), rules.value(i));
        exec(QStringLiteral("UPDATE %1 SET %2 WHERE %1 = %3").arg(table, sets.join(u','), key));
    }

    FormSaveReply saveInvoice(const QString& customer, const QString& payment)
    {
        Invoice invoice;
        invoice.customer = customer;
        FormSaveRequest request = InvoiceRequest(schemaKind, 2, QString(), invoice);
        request.tables[0].fields << names().paymentColumn;
        request.tables[0].rows[0] << payment;
        return saveRequest(request);
    }

    // The legs' rows: partner|company|debit|credit|second debit|second credit|budget debit|budget credit.
    QStringList legRows(const QString& event)
    {
        const erp::PostingNames& n = names();
        return rows(QStringLiteral("SELECT %2, %3, %4, %5, %6, %7, %8, %9 FROM %1 WHERE TYPE = '1' AND %10 = %11 "
                                   "ORDER BY %1")
                        .arg(n.partnerLedger, n.partner, n.companyKey, n.debit, n.credit, n.secondDebit, n.secondCredit,
                             n.budgetDebit, n.budgetCredit)
                        .arg(n.eventKey, event));
    }
};

TEST_P(PartnerLegRulesTest, ThePaymentMethodAddsToTheFirstFourAmountsOfKindsOneAndTwo)
{
    const erp::PostingNames& n = names();
    const bool g = schemaKind == erp::Schema::G;
    struct Case {
        const char* what;
        QStringList typeRules;  // leg 2 of invoice type 1 (124 = the invoice's amount)
        const char* kind;       // the type's first kind, leg 2's
        const char* payment;    // the invoice's method
        QStringList rows;       // empty: no leg row
    } const cases[] = {
        {"kind 1 with method 1", {"=" + n.amount, "", "", "", "1", ""}, "1", "1", {"200|1|134|5|3|2|1|0"}},
        {"kind 2 with method 1", {"=" + n.amount, "", "", "", "1", ""}, "2", "1", {"200|1|134|5|3|2|1|0"}},
        {"kind 3: the method adds nothing", {"=" + n.amount, "", "", "", "1", ""}, "3", "1", {"200|1|124|0|0|0|1|0"}},
        {"no method named", {"=" + n.amount, "", "", "", "1", ""}, "1", "", {"200|1|124|0|0|0|1|0"}},
        {"method 0", {"=" + n.amount}, "1", "0", {g ? "200|1|124|0|0|0|0|0" : "200|1|1124|0|0|0|0|0"}},
        {"a method's rule that gives no number adds nothing", {"=" + n.amount}, "1", "2", {"200|1|124|124|0|0|0|0"}},
        {"a type without rules writes no row, whatever the method holds", {}, "1", "1", {}},
        {"one rule of the six is enough for a row", {"", "", "", "", "", "4"}, "3", "1", {"200|1|0|0|0|0|0|4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM %1").arg(n.partnerLedger));
        exec(QStringLiteral("DELETE FROM %1").arg(n.partnerBalance));
        setRules(n.eventType, QStringLiteral("1"), 2, c.typeRules);
        exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %1 = 1").arg(n.eventType, n.kind1, QLatin1String(c.kind)));
        const FormSaveReply reply = saveInvoice(QStringLiteral("200"), QLatin1String(c.payment));
        ASSERT_TRUE(reply.ok) << reply.error.toStdString();
        EXPECT_EQ(legRows(reply.key), c.rows);
        if (c.rows.isEmpty()) {
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(n.partnerBalance)), "0")
                << "no balance of zeros either";
        }
    }
}

// Between two companies of the group each leg takes its own rules from the type and the
// method: leg 2 in the from-company's books, then leg 1 in the to-company's.
TEST_P(PartnerLegRulesTest, EachLegBetweenTwoCompaniesTakesItsOwnRules)
{
    const erp::PostingNames& n = names();
    AddGroupCompany(*ctx, schemaKind);
    setRules(n.eventType, QStringLiteral("1"), 2, {"=" + n.amount});
    setRules(n.eventType, QStringLiteral("1"), 1, {"", "=" + n.amount});
    const FormSaveReply reply = saveInvoice(QStringLiteral("203"), QStringLiteral("1"));  // kinds 1 and 2
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(legRows(reply.key), (QStringList{"203|1|134|5|3|2|0|0", "100|2|9|132|7|6|0|0"}));
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, PartnerLegRulesTest, ::testing::Values(erp::Schema::G, erp::Schema::A),
                         [](const ::testing::TestParamInfo<erp::Schema>& info) {
                             return std::string("Schema") + erp::SchemaName(info.param);
                         });

}  // namespace
}  // namespace zentra::test
