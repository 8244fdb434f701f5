// The secondary account legs of a goods invoice, whose type moves values, in either
// schema: in the from-side company's books the customer's own account is posted by the
// type's second leg (debit and credit side by side) and, for events of the first two
// kinds, by the payment method's first leg.

#include "erp/goods_schema.h"
#include "erp/posting_messages.h"
#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class SecondaryLegsTest : public PostingFixture, public testing::WithParamInterface<erp::Schema> {
protected:
    SecondaryLegsTest() { schemaKind = GetParam(); }
};

TEST_P(SecondaryLegsTest, TheCustomersAccountIsPostedByTheSecondLegs)
{
    const erp::PostingNames& n = names();
    const erp::GoodsNames& g = erp::GoodsNamesOf(schemaKind);
    // The payment method posts no account leg here, so a secondary row that should not be
    // written unbalances the entry. Its leg 2 belongs to the to-side, which has no company.
    exec(QStringLiteral("UPDATE %1 SET KL1_LOG = '', KSL1_X = '=%2', KSL1_P = '=%2', KSL2_X = '999' WHERE %1 = 1")
             .arg(n.payment, n.total));
    // Delta's goods post by the second kind of accounting category.
    AddGroupCompany(*ctx, schemaKind);
    exec(QStringLiteral("INSERT INTO %1 (%2, %3, SLOG_L, SLOG_F) VALUES (1, 2, '70.00', '54.00')")
             .arg(g.categoryAccounts, g.accountsCategory, g.accountsKind));
    struct Case {
        const char* what;
        const char* movesValues;
        const char* debit;
        const char* credit;
        const char* payment;
        const char* kind;
        QStringList rows;  // account, debit, credit, article line, linked partner
        const char* customer = "200";
    };
    const Case cases[] = {
        {"a type that moves no values", "0", "124", "1", "", "1", {}},
        {"debit and credit side by side", "1", "124", "124", "", "1", {"30.00.200|124|124|1|200"}},
        {"no rules: a row of zeros", "1", "", "", "", "1", {"30.00.200|0|0|1|200"}},
        {"the payment method's first leg", "1", "", "", "1", "1", {"30.00.200|0|0|1|200", "30.00.200|124|124|2|200"}},
        {"a third kind takes nothing of the payment method", "1", "", "", "1", "3", {"30.00.200|0|0|1|200"}},
        // Gamma keeps no account (and the partners are not checked): nothing to post to.
        {"a customer without an account", "1", "124", "124", "1", "1", {}, "202"},
        // Delta is a company of the group: its side posts our account by the type's first
        // leg (no rules: zeros) and the payment method's second (its kind is 2), in yen.
        {"the to-side of a group company",
         "1",
         "124",
         "",
         "1",
         "1",
         {"30.00.201|124|0|1|203", "38.00.01|0|0|1|100", "30.00.201|124|124|2|203", "38.00.01|1998|0|2|100"},
         "203"},
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("UPDATE %1 SET %2 = '%3', KSL2_X = '%4', KSL2_P = '%5', %6 = %7 WHERE %1 = 11")
                 .arg(n.eventType, g.valueSwitch, QLatin1String(c.movesValues), QLatin1String(c.debit),
                      QLatin1String(c.credit), n.kind1, QLatin1String(c.kind)));
        // Goods lines post their values only for a type that moves them: without one the
        // invoice has no lines, and any secondary row would unbalance it.
        const bool moves = QLatin1String(c.movesValues) == u"1";
        Invoice invoice;
        invoice.customer = QLatin1String(c.customer);
        app.Settings.ErpCheckPartners = invoice.customer == u"202" ? 0 : 1;
        // Delta's own side is left unbalanced by the method's 999, which its books take in
        // their currency at the invoice's rate.
        app.Settings.ErpCheckBalance = invoice.customer == u"203" ? 0 : 1;
        if (invoice.customer == u"203")
            invoice.rate = QStringLiteral("2");
        FormSaveRequest request = GoodsInvoiceRequest(schemaKind, 2, QString(), invoice,
                                                      moves ? QList<GoodsLine>{GoodsLine{}} : QList<GoodsLine>{});
        request.tables[0].fields << n.paymentColumn;
        request.tables[0].rows[0] << QLatin1String(c.payment);
        const FormSaveReply reply = saveRequest(request);
        if (!moves) {
            // Without lines the invoice comes to nothing at all: refused whole, no row is left.
            EXPECT_EQ(reply.error, erp::ZeroAmountsEventMessage(schemaKind)) << c.what;
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TYPE = '600'").arg(n.accountLedger)), "0")
                << c.what;
            continue;
        }
        ASSERT_TRUE(reply.ok) << c.what << ": " << reply.error.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT %1, %2, %3, SUBSTR(ARTH_NO, 17), ELINK FROM %4 WHERE %5 = %6 AND "
                                      "TYPE = '600' ORDER BY ARTH_NO, %1")
                           .arg(n.accountKey, n.debit, n.credit, n.accountLedger, n.eventKey, reply.key)),
                  c.rows)
            << c.what;
    }
    app.Settings.ErpCheckPartners = 1;
    app.Settings.ErpCheckBalance = 1;
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, SecondaryLegsTest, testing::Values(erp::Schema::A, erp::Schema::G),
                         [](const testing::TestParamInfo<erp::Schema>& info) {
                             return std::string("Schema") + erp::SchemaName(info.param);
                         });

}  // namespace
}  // namespace zentra::test
