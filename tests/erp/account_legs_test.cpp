// The account legs of an invoice's type and of its payment method, in the company's
// books (schema A, the balance check off so each leg shows alone): a leg's debit and
// credit net into one side, a rule without amounts still writes its row of zeros, a
// literal rule is its number, and the payment method's leg writes nothing when both its
// amounts are 0; a payment method's rule naming an account not in the chart refuses the
// save with the payment method's own number.

#include "core/config/erp_switches.h"
#include "core/users/user_interaction.h"
#include "erp/posting_messages.h"
#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class AccountLegsTest : public PostingFixture {
protected:
    void SetUp() override
    {
        PostingFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        app.Settings.ErpCheckBalance = 0;
    }
    void TearDown() override
    {
        app.Settings.ErpCheckBalance = 1;
        PostingFixture::TearDown();
    }

    FormSaveReply saveWithPayment(const QString& payment)
    {
        FormSaveRequest request = InvoiceRequest(schemaKind, 2, QString(), Invoice());
        request.tables[0].fields << names().paymentColumn;
        request.tables[0].rows[0] << payment;
        return saveRequest(request);
    }
};

TEST_F(AccountLegsTest, EachLegNetsItsRuleIntoOneRowOfItsAccount)
{
    struct Case {
        const char* what;
        const char* typeDebit;
        const char* typeCredit;
        const char* payment;      // the invoice's payment method
        const char* paymentRule;  // the method's rules: leg, account, debit, credit
        QStringList rows;         // account, debit, credit, article line suffix
    } const cases[] = {
        {"no amounts: a row of zeros", "", "", "", "", {"30.00.200|0|0|1"}},
        {"the debit keeps the difference", "100", "30", "", "", {"30.00.200|70|0|1"}},
        {"the credit keeps the difference", "30", "100", "", "", {"30.00.200|0|70|1"}},
        {"equal amounts give zeros", "50", "50", "", "", {"30.00.200|0|0|1"}},
        {"a literal rule is its number", "12.5", "", "", "", {"30.00.200|12.5|0|1"}},
        {"the payment method's leg", "124", "", "1", "1|38.00.01|124|", {"30.00.200|124|0|1", "38.00.01|124|0|1"}},
        {"a payment method's leg of zeros writes nothing", "124", "", "1", "1|38.00.01|0|", {"30.00.200|124|0|1"}},
        {"the payment method's third leg posts for the from-side",
         "124",
         "",
         "1",
         "3|38.00.01|0|5",
         {"30.00.200|124|0|1", "38.00.01|0|5|3"}},
    };
    const erp::PostingNames& n = names();
    for (const Case& c : cases) {
        exec(QStringLiteral("UPDATE %1 SET KL1_X = '%2', KL1_P = '%3' WHERE %1 = 1")
                 .arg(n.eventType, QLatin1String(c.typeDebit), QLatin1String(c.typeCredit)));
        exec(QStringLiteral("UPDATE %1 SET KL1_LOG = '', KL3_LOG = '' WHERE %1 = 1").arg(n.payment));
        const QStringList rule = QString::fromLatin1(c.paymentRule).split(u'|');
        if (rule.size() == 4)
            exec(QStringLiteral(
                     "UPDATE %1 SET KL%2_LOG = '%3', KL%2_X = '%4', KL%2_P = '%5', KL%2_N = '%2' WHERE %1 = 1")
                     .arg(n.payment, rule[0], rule[1], rule[2], rule[3]));
        const FormSaveReply reply = saveWithPayment(QLatin1String(c.payment));
        ASSERT_TRUE(reply.ok) << c.what << ": " << reply.error.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT %1, %2, %3, SUBSTR(ARTH_NO, 17) FROM %4 WHERE %5 = %6 AND %1 IN "
                                      "('30.00.200', '38.00.01') ORDER BY ARTH_NO, %1")
                           .arg(n.accountKey, n.debit, n.credit, n.accountLedger, n.eventKey)
                           .arg(reply.key.toInt())),
                  c.rows)
            << c.what;
    }
}

TEST_F(AccountLegsTest, APaymentMethodsRuleOnAnUnknownAccountRefusesTheSave)
{
    exec(QStringLiteral("UPDATE %1 SET KL1_LOG = '99.99' WHERE %1 = 1").arg(names().payment));
    const QStringList before = books();
    const FormSaveReply reply = saveWithPayment(QStringLiteral("1"));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, erp::PostingMessage(1017, schemaKind));
    EXPECT_EQ(reply.error, "(1017) Ο Λογαριασμός δεν βρέθηκε !");
    EXPECT_EQ(books(), before);
}

// A rule that gives no number posts 0, and the user who saved is told which rule of which
// record it was and what it gave, not only the log.
TEST_F(AccountLegsTest, ARuleThatGivesNoNumberIsShownToTheUserWhoSaved)
{
    struct Shown : UserInteraction {
        QStringList texts;
        void ShowMessage(const QString&, const QString& text) override { texts << text; }
    };
    const auto user = std::make_shared<Shown>();
    const std::shared_ptr<UserInteraction> kept = app.User;
    app.User = user;
    exec(QStringLiteral("UPDATE %1 SET KL1_X = 'twelve', KL1_P = '' WHERE %1 = 1").arg(names().eventType));
    const FormSaveReply reply = saveWithPayment(QString());
    app.User = kept;
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    ASSERT_EQ(user->texts.size(), 1) << user->texts.join('\n').toStdString();
    EXPECT_TRUE(user->texts.first().contains("KL1_X")) << user->texts.first().toStdString();
    EXPECT_TRUE(user->texts.first().contains("\"twelve\", which is no number: 0 is posted"));
}

// Delta, a company of the group keeping its books in yen (no decimals), buys from ours in
// dollars at 1.5: legs 1, 3 and 5 stand in our books, in euros with two decimals, leg 2
// in Delta's, in yen, each converted by its own factor and rounded to its own currency.
TEST_F(AccountLegsTest, AnEventBetweenTwoGroupCompaniesPostsEachSidesLegsInItsOwnBooks)
{
    const erp::PostingNames& n = names();
    AddGroupCompany(*ctx, schemaKind);
    exec(QStringLiteral("UPDATE %1 SET KL2_LOG = '38.00.01', KL2_X = '=%2', KL2_N = '4' WHERE %1 = 1")
             .arg(n.eventType, n.total));
    Invoice invoice;
    invoice.customer = QStringLiteral("203");
    invoice.currency = QStringLiteral("2");
    invoice.rate = QStringLiteral("1.5");
    invoice.net = QStringLiteral("100.01");
    const FormSaveReply reply = save(2, QString(), invoice);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    // Company, currency, account, debit, credit, article line suffix.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT %1, %2, %3, %4, %5, SUBSTR(ARTH_NO, 17) FROM %6 WHERE %7 = %8 "
                            "AND COALESCE(TYPE, '') = '' ORDER BY ARTH_NO")
                 .arg(n.companyKey, n.currencyColumn, n.accountKey, n.debit, n.credit, n.accountLedger, n.eventKey)
                 .arg(reply.key.toInt())),
        (QStringList{"1|1|30.00.200|186.02|0|1", "1|1|70.00|0|150.02|2", "1|1|54.00|0|36|3", "2|3|38.00.01|186|0|4"}));
    // Each side's rows stand in its own entry of the event.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(DISTINCT %1) FROM %2 WHERE %3 = %4")
                        .arg(n.companyEntryKey, n.accountLedger, n.eventKey)
                        .arg(reply.key.toInt())),
              "2");
}

}  // namespace
}  // namespace zentra::test
