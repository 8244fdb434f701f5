// Events saved through the server's form save post their partner legs and partner lines
// to the partner ledger, and the partner balances follow: a re-save with another customer
// gives the old one's balance back, a delete leaves every balance as before the event, a
// budget event keeps its amounts apart, and schema G rounds to the currency's decimals.

#include "core/session_pool.h"
#include "core/zthread.h"
#include "platform/db/connection.h"
#include "services/form_data_save.h"
#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace zentra::test {
namespace {

class PartnerPostingTest : public PostingFixture {
protected:
    // Partner, debit, credit, net debit, net credit of every balance, by partner.
    QStringList balances()
    {
        const erp::PostingNames& n = names();
        return rows(QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7 FROM %8 ORDER BY %1")
                        .arg(n.partner, n.companyKey, n.currencyColumn, n.debit, n.credit, n.netDebit, n.netCredit,
                             n.partnerBalance));
    }
};

TEST_F(PartnerPostingTest, TheCustomersBalanceFollowsSaveResaveAndDelete)
{
    Invoice invoice;
    invoice.number = QStringLiteral("5");
    const FormSaveReply first = save(2, QString(), invoice);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_BUSINESS, OV_COMPANY, OV_CURRENCY, DOCUM, REASON, TYPE, DEBIT, GREDIT, "
                                  "OV_EVENT FROM OV_K_BUSINESS")),
              QStringList{"200|1|1|5|Alpha Ltd|1|124|0|" + first.key});
    EXPECT_EQ(balances(), QStringList{"200|1|1|124|0|124|0"});

    // Another customer and amount: the first customer's balance goes back to nothing.
    invoice.customer = QStringLiteral("201");
    invoice.net = QStringLiteral("200");
    invoice.vat = QStringLiteral("48");
    ASSERT_TRUE(save(1, first.key, invoice).ok);
    EXPECT_EQ(balances(), (QStringList{"200|1|1|0|0|0|0", "201|1|1|248|0|248|0"}));

    Invoice other;
    other.net = QStringLiteral("10");
    other.vat = QStringLiteral("0");
    const FormSaveReply second = save(2, QString(), other);
    ASSERT_TRUE(second.ok) << second.error.toStdString();
    ASSERT_TRUE(save(3, first.key, invoice).ok);
    EXPECT_EQ(balances(), (QStringList{"200|1|1|10|0|10|0", "201|1|1|0|0|0|0"}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_K_BUSINESS WHERE OV_EVENT = ") + first.key), "0");
}

TEST_F(PartnerPostingTest, TheNetBalanceKeepsTheLargerSide)
{
    struct Case {
        const char* invoiced;
        const char* received;
        const char* balance;  // debit, credit, net debit, net credit
    };
    const Case cases[] = {
        {"100", "30", "100|30|70|0"},
        {"30", "100", "30|100|0|70"},
        {"50", "50", "50|50|0|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        exec(QStringLiteral("DELETE FROM OV_BUSINESS1"));
        exec(QStringLiteral("DELETE FROM OV_K_BUSINESS"));
        Invoice invoice;
        invoice.net = QLatin1String(c.invoiced);
        invoice.vat = QStringLiteral("0");
        ASSERT_TRUE(save(2, QString(), invoice).ok);
        Invoice receipt;
        receipt.type = QStringLiteral("2");
        receipt.net = QLatin1String(c.received);
        receipt.vat = QStringLiteral("0");
        const FormSaveReply reply = save(2, QString(), receipt);
        ASSERT_TRUE(reply.ok) << reply.error.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT DEBIT, GREDIT, DEBIT_Y, GREDIT_Y FROM OV_BUSINESS1")),
                  QStringList{QLatin1String(c.balance)});
    }
}

TEST_F(PartnerPostingTest, APartnerLineBecomesOneRowAndABudgetEventKeepsItsAmountsApart)
{
    FormSaveRequest request = InvoiceRequest(schemaKind, 2, QString(), Invoice());
    request.tables[0].fields << QStringLiteral("BUDGET_FLAG");
    request.tables[0].rows[0] << QStringLiteral("1");
    request.tables << FormSaveTable{QStringLiteral("OV_KE_BUSINESS"),
                                    QStringLiteral("OV_EVENT"),
                                    {QStringLiteral("OV_BUSINESS"), QStringLiteral("GREDIT")},
                                    {{QStringLiteral("202"), QStringLiteral("7_ds_5")}}};
    const FormSaveReply reply = saveRequest(request);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_BUSINESS, TYPE, DEBIT, GREDIT, DEBIT_P, GREDIT_P FROM OV_K_BUSINESS "
                                  "ORDER BY OV_BUSINESS")),
              (QStringList{"200|1|0|0|124|0", "202|9|0|0|0|7.5"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_BUSINESS, DEBIT_P, GREDIT_P, DEBIT_Y, GREDIT_Y FROM OV_BUSINESS1 "
                                  "ORDER BY OV_BUSINESS")),
              (QStringList{"200|124|0|0|0", "202|0|7.5|0|0"}));
}

// Two clients save invoices of the same customer at once, each on a session of its own:
// every row counts in the balance, none lost between one recount's read and its write.
TEST_F(PartnerPostingTest, TwoSavesAtOnceLoseNoRowOfTheBalance)
{
    std::mutex traceLock;
    app.SetTraceMemo([&](const QString& line) {
        std::lock_guard<std::mutex> guard(traceLock);
        traces << line;
    });
    TZThread* second = pool->AcquireSessionContext(QStringLiteral("DEMO"), QStringLiteral("exe"));
    ASSERT_TRUE(second && second != ctx && second->Connection && second->Connection->isConnected());
    second->SqlFlavour = ctx->SqlFlavour;
    constexpr int kSavesEach = 8;
    std::atomic<int> refused = 0;
    QStringList errors;
    const auto saveMany = [&](TZThread* session) {
        for (int i = 0; i < kSavesEach; ++i) {
            QStringList parameters = EncodeFormSaveRequest(InvoiceRequest(schemaKind, 2, QString(), Invoice()));
            TActionCall call{*agent,
                             QStringLiteral("maria;127.0.0.1"),
                             QStringLiteral("SaveFormData"),
                             parameters,
                             nullptr,
                             session,
                             nullptr,
                             nullptr};
            const FormSaveReply reply = ReadFormSaveReply(ServerSaveFormData(call).get());
            if (!reply.ok) {
                ++refused;
                std::lock_guard<std::mutex> guard(traceLock);
                errors << reply.error;
            }
        }
    };
    std::thread first(saveMany, ctx);
    std::thread other(saveMany, second);
    first.join();
    other.join();
    pool->ReleaseSessionContext(second);
    app.SetTraceMemo([this](const QString& line) { traces << line; });

    EXPECT_EQ(refused, 0) << errors.join(u'\n').toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(names().partnerLedger)),
              QString::number(2 * kSavesEach));
    EXPECT_EQ(balances(), QStringList{"200|1|1|1984|0|1984|0"});  // 16 invoices of 124
}

class PartnerPostingTestG : public PartnerPostingTest {
protected:
    PartnerPostingTestG() { schemaKind = erp::Schema::G; }
};

TEST_F(PartnerPostingTestG, SchemaGRoundsTheLegToTheEventsCurrency)
{
    Invoice invoice;
    invoice.currency = QStringLiteral("3");  // no decimals
    invoice.rate = QStringLiteral("0.0075");
    invoice.net = QStringLiteral("1000.40");
    invoice.vat = QStringLiteral("0.20");
    ASSERT_TRUE(save(2, QString(), invoice).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT SYNAL, NOM, X FROM K_SYNAL")), QStringList{"200|3|1001"});
    EXPECT_EQ(rows(QStringLiteral("SELECT SYNAL, NOM, X, XY FROM SYNAL1")), QStringList{"200|3|1001|1001"});
}

}  // namespace
}  // namespace zentra::test
