// An event's securities lines saved through the server's form save in both schemas: a
// customer's cheque received makes its security and a receipt movement on the cheques
// account; endorsed to a supplier it leaves that account (the movement credits it, the
// supplier's own account is debited, and the account row takes it off the books); paid,
// it is covered and settled. Every step recounts the security from its ledger.

#include "erp/posting_tables.h"
#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class SecurityLinesTest : public PostingFixture, public ::testing::WithParamInterface<erp::Schema> {
protected:
    SecurityLinesTest() { schemaKind = GetParam(); }

    void SetUp() override
    {
        PostingFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const erp::PostingNames& n = names();
        const bool g = schemaKind == erp::Schema::G;
        const QString debit = g ? QStringLiteral("Χ") : QStringLiteral("D");
        exec(QStringLiteral("INSERT INTO %1 (%1, CODE, DESCR, %2) VALUES ('500', '500', 'Cheques in hand', 1)")
                 .arg(n.account, n.accountMovable));
        // Received (kind 3: we hold it) onto 500; endorsed (kind 3, the holder is the
        // supplier) off the account it stands on, the supplier's own account taking the other
        // side, the supplier's leg debited with the total; paid (kind 3, no maturity: covered).
        exec(QStringLiteral("INSERT INTO %1 (%1, CODE, DESCR, %2, KA_KAT, KL8_N, KL8_LOG) VALUES (21, 'CHR', "
                            "'Cheque received', 3, '2', '%3', '500')")
                 .arg(n.eventType, n.kind1, debit));
        exec(QStringLiteral("INSERT INTO %1 (%1, CODE, DESCR, %2, K_LOG, KA_KAT, METAB_AXI, KL1_LOG, KL1_X, KL1_N) "
                            "VALUES (22, 'CHE', 'Cheque endorsed', 3, '1', '4', '1', '30.00.201', '=%3', '1')")
                 .arg(n.eventType, n.kind1, n.total));
        exec(QStringLiteral("INSERT INTO %1 (%1, CODE, DESCR, %2, KA_KAT) VALUES (23, 'CHP', 'Cheque paid', 3, '3')")
                 .arg(n.eventType, n.kind1));
        exec(QStringLiteral("INSERT INTO %1 (%1, DESCR, %2) VALUES (7, 'Cheque', 1)").arg(n.payment, n.securityType));
    }

    struct ChequeLine {
        QString security;
        QString maturity;  // a day number; empty for a movement of an existing cheque
        QString amount;
        QString key;
    };

    FormSaveReply saveCheque(int mode, const QString& key, const QString& type, const QString& from, const QString& to,
                             const QString& total, const QList<ChequeLine>& lines)
    {
        const erp::PostingNames& n = names();
        Invoice invoice;
        invoice.type = type;
        invoice.customer = to;
        invoice.net = total;
        invoice.vat = QStringLiteral("0");
        invoice.number = QStringLiteral("C") + type;
        FormSaveRequest request = InvoiceRequest(schemaKind, mode, key, invoice);
        request.tables[0].fields << QStringLiteral("CODE") << n.fromPartner << n.paymentColumn;
        request.tables[0].rows[0] << type << from << QStringLiteral("7");
        FormSaveTable table{n.securityLine,
                            n.eventKey,
                            {n.securityLine, n.security, QStringLiteral("NUMBER"), n.lineMaturity, n.faceAmount},
                            {}};
        for (const ChequeLine& line : lines)
            table.rows << QStringList{line.key, line.security, QString(), line.maturity, line.amount};
        request.tables << table;
        return saveRequest(request);
    }

    // The security: number|covered|status|holder and, in G, |remaining.
    QString cheque(const QString& key)
    {
        const erp::PostingNames& n = names();
        const QString remaining = schemaKind == erp::Schema::G ? QStringLiteral(", Y") : QString();
        return rows(QStringLiteral("SELECT NUMBER, %2, %3, %4%5 FROM %1 WHERE %1 = %6")
                        .arg(n.security, n.securityCovered, n.securityStatus, n.securityHolder, remaining, key))
            .value(0);
    }

    QString expected(const QString& text, const QString& remaining) const
    {
        return schemaKind == erp::Schema::G ? text + u'|' + remaining : text;
    }

    // The movements as type|status|debit account|credit account|covered.
    QStringList movements(const QString& security)
    {
        const erp::PostingNames& n = names();
        return rows(QStringLiteral("SELECT TYPE, %2, %3, %4, %5 FROM %1 WHERE %6 = %7 ORDER BY %1")
                        .arg(n.securityLedger, n.securityStatus, n.securityDebitAccount, n.securityCreditAccount,
                             n.rowCovered, n.security, security));
    }
};

TEST_P(SecurityLinesTest, AChequeIsReceivedEndorsedAndCovered)
{
    const erp::PostingNames& n = names();
    FormSaveReply received = saveCheque(2, {}, "21", "200", "100", "100", {{QString(), "45366", "100"}});
    ASSERT_TRUE(received.ok) << received.error.toStdString();
    const QString security = value(QStringLiteral("SELECT MAX(%1) FROM %1").arg(n.security));
    ASSERT_FALSE(security.isEmpty()) << "the line made its cheque";
    EXPECT_EQ(cheque(security), expected(security + "|0|2|100", "100"))
        << "numbered by its own key, held by us, nothing covered";
    EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM %2").arg(n.security, n.securityLine)), security)
        << "the line names the cheque it made";
    EXPECT_EQ(movements(security), QStringList{"1|2|500|0|0"});

    const FormSaveReply endorsed = saveCheque(2, {}, "22", "100", "201", "100", {{security, "45366", "100"}});
    ASSERT_TRUE(endorsed.ok) << endorsed.error.toStdString();
    EXPECT_EQ(cheque(security), expected(security + "|0|4|201", "100")) << "handed on to the supplier";
    EXPECT_EQ(movements(security), (QStringList{"1|2|500|0|0", "1|4|30.00.201|500|0"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT %1, %2, %3, ARTH_NO FROM %4 WHERE %5 = %6 AND %1 = '500'")
                       .arg(n.accountKey, n.debit, n.credit, n.accountLedger, n.eventKey, endorsed.key)),
              QStringList{"500|0|100|" + QStringLiteral("%1").arg(endorsed.key, 15) + "-1"})
        << "the account row takes the cheque off the account it stood on";

    const FormSaveReply paid =
        saveCheque(2, {}, "23", "200", "201", "100", {{security, QString(), "60"}, {security, QString(), "39.995"}});
    ASSERT_TRUE(paid.ok) << paid.error.toStdString();
    EXPECT_EQ(cheque(security), expected(security + "|99.995|3|201", "0")) << "covered to half a cent: settled";

    const FormSaveReply unpaid = saveCheque(3, paid.key, "23", "200", "201", "100", {});
    ASSERT_TRUE(unpaid.ok) << unpaid.error.toStdString();
    EXPECT_EQ(cheque(security), expected(security + "|0|4|201", "100"))
        << "the deleted payment's movements no longer count";

    if (schemaKind == erp::Schema::A) {
        EXPECT_EQ(
            rows(QStringLiteral("SELECT TITLE, GTYPE, IS_ITEMIZED, ITEM_SERIAL_NO FROM OV_GOOD WHERE OV_SECUR = %1")
                     .arg(security)),
            QStringList{"Security No " + security + "|Good / Security|1|" + security})
            << "one goods item however often the cheque was stored";
        const QString item = value(QStringLiteral("SELECT OV_GOOD FROM OV_GOOD WHERE OV_SECUR = %1").arg(security));
        EXPECT_EQ(rows(QStringLiteral("SELECT GCODE, GLEVEL, CHILD_COUNT FROM OV_GOOD WHERE OV_GOOD = %1").arg(item)),
                  QStringList{item + "|1|0"})
            << "a root of the goods tree, coded by its own key";
    }
}

// Schema G: a budget line plans a cheque every 30 days from its first to its last date, each
// received by its own row; a credit line's cheques are owed by the event's from-partner.
TEST_P(SecurityLinesTest, ABudgetLinePlansASeriesOfSecurities)
{
    if (schemaKind != erp::Schema::G)
        GTEST_SKIP() << "budget lines are schema G's";
    const erp::PostingNames& n = names();
    const FormSaveReply event = saveCheque(2, {}, "21", "100", "200", "100", {});
    ASSERT_TRUE(event.ok) << event.error.toStdString();
    erp::TableCopy budget(*ctx, QStringLiteral("KE_PROYP"));
    budget.append();
    TSTable& line = budget.entry();
    erp::SetFieldText(line, n.eventKey, event.key);
    erp::SetFieldText(line, QStringLiteral("PERIOD"), QStringLiteral("30"));
    erp::SetFieldText(line, QStringLiteral("DATE1"), QStringLiteral("01/03/2024"));
    erp::SetFieldText(line, QStringLiteral("DATE2"), QStringLiteral("15/04/2024"));
    erp::SetFieldText(line, QStringLiteral("P"), QStringLiteral("500"));
    budget.post();
    EXPECT_EQ(rows(QStringLiteral("SELECT NUMBER, LIXI, AXIA, APAIT, APAIT_NAME, KAT_AXI, Y FROM AXI ORDER BY AXI")),
              (QStringList{"Our Comp, 01/03/2024, 500|01/03/2024|500|100|Our Company|2|500",
                           "Our Comp, 31/03/2024, 500|31/03/2024|500|100|Our Company|2|500"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT TYPE, KAT_AXI, CREAT FROM K_AXI ORDER BY K_AXI")),
              (QStringList{"11|2|" + budget.lastKey(), "11|2|" + budget.lastKey()}));
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, SecurityLinesTest, ::testing::Values(erp::Schema::A, erp::Schema::G),
                         [](const auto& info) { return std::string(erp::SchemaName(info.param)); });

}  // namespace
}  // namespace zentra::test
