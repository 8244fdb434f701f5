// Events saved through the server's form save post their partner legs and partner lines
// to the partner ledger, and the partner balances follow: a re-save with another customer
// gives the old one's balance back, a delete leaves every balance as before the event, a
// budget event keeps its amounts apart, and schema G rounds to the currency's decimals.

#include "core/context/session_pool.h"
#include "core/context/zthread.h"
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

// What a journal voucher's header says beyond its type, code and number.
struct VoucherHeader {
    QString budget;
    QString fromPartner;  // empty: the company's own
    QString toPartner = QStringLiteral("201");
};

// A journal voucher (type 3, no legs) "JV 1" number "A 7" between the company and Beta SA,
// made here a second company of the group; Alpha Ltd's account 30.00.200 stands for Alpha
// Ltd. Every account line writes its ledger row in each company's books, each followed by a
// partner row for the partner the line names and one for the partner its account stands
// for, and the partners' balances follow.
class AccountLinePartnerRowsTest : public PartnerPostingTest, public ::testing::WithParamInterface<erp::Schema> {
protected:
    AccountLinePartnerRowsTest() { schemaKind = GetParam(); }

    void SetUp() override
    {
        PartnerPostingTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const erp::PostingNames& n = names();
        exec(QStringLiteral("INSERT INTO %1 (%1, CODE, %2, K_LOG) VALUES (3, 'JV', 7, '1')").arg(n.eventType, n.kind1));
        exec(QStringLiteral("UPDATE %1 SET %2 = 200 WHERE %1 = '30.00.200'").arg(n.account, n.partner));
        if (schemaKind == erp::Schema::G) {
            exec(QStringLiteral("INSERT INTO %1 (%1, DESCR, %2) VALUES (2, 'Beta SA', 201)")
                     .arg(n.company, n.companyPartner));
            exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (2, 1)")
                     .arg(n.companyDetails, n.companyKey, n.currency));
        } else {
            exec(QStringLiteral("INSERT INTO %1 (%1, DESCR, %2, %3) VALUES (2, 'Beta SA', 201, 1)")
                     .arg(n.company, n.companyPartner, n.currencyColumn));
        }
    }

    // Each line: key (empty: new), account, debit, credit, partner, reason.
    FormSaveReply voucher(int mode, const QString& key, const QList<QStringList>& lines,
                          const VoucherHeader& header = {})
    {
        const erp::PostingNames& n = names();
        Invoice invoice;
        invoice.type = QStringLiteral("3");
        invoice.customer = header.toPartner;
        invoice.number = QStringLiteral("A 7");
        invoice.net = invoice.vat = QStringLiteral("0");
        FormSaveRequest request = InvoiceRequest(schemaKind, mode, key, invoice);
        request.tables[0].fields << QStringLiteral("CODE") << n.budgetFlag << n.fromPartner;
        request.tables[0].rows[0] << QStringLiteral("JV 1") << header.budget << header.fromPartner;
        if (mode == 3)
            return saveRequest(request);
        FormSaveTable table{n.accountLine,
                            n.eventKey,
                            {n.accountLine, n.accountKey, n.debit, n.credit, n.partner, n.lineReason, "_delkey"},
                            {}};
        for (const QStringList& line : lines)
            table.rows << line + QStringList{QStringLiteral("0")};
        request.tables << table;
        return saveRequest(request);
    }

    // Partner, company, debit, credit, budget debit, budget credit of every balance.
    QStringList sideBalances()
    {
        const erp::PostingNames& n = names();
        return rows(
            QStringLiteral("SELECT %1, %2, %3, %4, %5, %6 FROM %7 ORDER BY %1, %2")
                .arg(n.partner, n.companyKey, n.debit, n.credit, n.budgetDebit, n.budgetCredit, n.partnerBalance));
    }

    QStringList lineKeys() { return rows(QStringLiteral("SELECT %1 FROM %1 ORDER BY %1").arg(names().accountLine)); }
};

TEST_P(AccountLinePartnerRowsTest, EachSidesLedgerRowIsFollowedByThePartnerRowsOfItsLine)
{
    const erp::PostingNames& n = names();
    QList<QStringList> lines{{"", "30.00.200", "20", "0", "202", "sold"}, {"", "70.00", "0", "20", "", "sales"}};
    const FormSaveReply reply = voucher(2, QString(), lines);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    const QStringList keys = lineKeys();
    ASSERT_EQ(keys.size(), 2);

    // The ledger rows keep the blank inside the event's number; ELINK is the line's partner.
    EXPECT_EQ(rows(QStringLiteral("SELECT %2, %3, %4, ELINK, TYPE, CREAT FROM %1 ORDER BY %1")
                       .arg(n.accountLedger, n.accountKey, n.companyKey, n.documentText)),
              (QStringList{"30.00.200|1|JV1A 7|202|7|" + keys[0], "30.00.200|2|JV1A 7|202|7|" + keys[0],
                           "70.00|1|JV1A 7||7|" + keys[1], "70.00|2|JV1A 7||7|" + keys[1]}));
    // The partner rows, in the order written: the first line's in the from-side company's
    // books (the partner it names, then its account's), then in the to-side's; the
    // second line brings no partner.
    const QString tail = "|" + keys[0] + "|" + reply.key;
    EXPECT_EQ(rows(QStringLiteral("SELECT %2, %3, %4, %5, %6, TYPE, %7, %8, CREAT, %9 FROM %1 ORDER BY %1")
                       .arg(n.partnerLedger, n.partner, n.companyKey, n.currencyColumn, n.documentText, n.lineReason,
                            n.debit, n.credit, n.eventKey)),
              (QStringList{"202|1|1|JV1A7|sold|11|20|0" + tail, "200|1|1|JV1A7|sold|11|20|0" + tail,
                           "202|2|1|JV1A7|sold|11|20|0" + tail, "200|2|1|JV1A7|sold|11|20|0" + tail}));
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(n.partnerDate, n.partnerLedger)),
              rows(QStringLiteral("SELECT DATE FROM %1").arg(n.event)));
    EXPECT_EQ(sideBalances(), (QStringList{"200|1|20|0|0|0", "200|2|20|0|0|0", "202|1|20|0|0|0", "202|2|20|0|0|0"}));

    // Stored again naming no partner: only the account's partner keeps its rows.
    lines[0][0] = keys[0];
    lines[1][0] = keys[1];
    lines[0][4] = QString();
    ASSERT_TRUE(voucher(1, reply.key, lines).ok);
    EXPECT_EQ(sideBalances(), (QStringList{"200|1|20|0|0|0", "200|2|20|0|0|0", "202|1|0|0|0|0", "202|2|0|0|0|0"}));

    // Deleted, the event takes its partner rows and their sums with it.
    ASSERT_TRUE(voucher(3, reply.key, lines).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(n.partnerLedger)), "0");
    EXPECT_EQ(sideBalances(), (QStringList{"200|1|0|0|0|0", "200|2|0|0|0|0", "202|1|0|0|0|0", "202|2|0|0|0|0"}));
}

TEST_P(AccountLinePartnerRowsTest, ALineNamingItsAccountsOwnPartnerCountsItOnce)
{
    const erp::PostingNames& n = names();
    const FormSaveReply reply =
        voucher(2, QString(), {{"", "30.00.200", "20", "0", "200", "sold"}, {"", "70.00", "0", "20", "", "sales"}});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(n.partnerLedger)), "2");
    EXPECT_EQ(sideBalances(), (QStringList{"200|1|20|0|0|0", "200|2|20|0|0|0"}));
}

TEST_P(AccountLinePartnerRowsTest, ABudgetLineCountsNothingIntoTheEntryAndKeepsItsAmountsApartEverywhere)
{
    const erp::PostingNames& n = names();
    // Debit 50 with no credit anywhere: a budget row adds 0 to the entry's sums, so it balances.
    const FormSaveReply reply = voucher(2, QString(), {{"", "30.00.200", "50", "", "", ""}}, {.budget = "1"});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT %2, %3, %4, %5, %6 FROM %1 ORDER BY %1")
                       .arg(n.accountLedger, n.companyKey, n.debit, n.credit, n.budgetDebit, n.budgetCredit)),
              (QStringList{"1|0|0|50|0", "2|0|0|50|0"}));
    EXPECT_EQ(sideBalances(), (QStringList{"200|1|0|0|50|0", "200|2|0|0|50|0"}));
}

TEST_P(AccountLinePartnerRowsTest, ALineOfAnEventOutsideTheGroupWritesNoRows)
{
    const erp::PostingNames& n = names();
    // Both partners outside the group must have their accounts.
    exec(QStringLiteral("UPDATE %1 SET %2 = '30.00.201' WHERE %1 = 202").arg(n.partner, n.partnerAccount));
    const FormSaveReply reply =
        voucher(2, QString(), {{"", "30.00.200", "20", "0", "202", ""}, {"", "70.00", "0", "20", "", ""}},
                {.fromPartner = "200", .toPartner = "202"});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(n.accountLine)), "2");
    for (const QString& ledger : {n.accountLedger, n.partnerLedger, n.securityLedger, n.partnerBalance})
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(ledger)), "0") << ledger.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, AccountLinePartnerRowsTest, ::testing::Values(erp::Schema::G, erp::Schema::A),
                         [](const ::testing::TestParamInfo<erp::Schema>& info) {
                             return std::string("Schema") + erp::SchemaName(info.param);
                         });

}  // namespace
}  // namespace zentra::test
