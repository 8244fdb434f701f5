// Securities the account rules make, saved through the server's form save on a real SQLite
// file in both schemas: a partner-linked ledger row of an event with a payment date makes
// its security (found again by its number when stored again), a schema G account line's
// due date makes a dated security, a line naming a security moves it by one securities
// ledger row, and an event's delete takes its securities ledger rows with it.

#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// A journal voucher (type 3, no legs) between the company (from-side) and Beta SA, whose
// account lines post as they are; a line on 30.00.200 names its partner 200, Alpha Ltd.
class SecuritiesMadeTest : public PostingFixture, public ::testing::WithParamInterface<erp::Schema> {
protected:
    SecuritiesMadeTest() { schemaKind = GetParam(); }

    void SetUp() override
    {
        PostingFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const erp::PostingNames& n = names();
        exec(QStringLiteral("INSERT INTO %1 (%1, CODE, %2, K_LOG) VALUES (3, 'JV', 7, '1')").arg(n.eventType, n.kind1));
        exec(QStringLiteral("INSERT INTO %1 (%1, CODE, DESCR, %2) VALUES ('40.00.00.123', '40.00.00.123', "
                            "'Notes payable', 1)")
                 .arg(n.account, n.accountMovable));
    }

    struct Voucher {
        QStringList headerFields, headerValues;  // beyond type, date, number, customer ...
        QStringList lineFields;                  // beyond the line's key, account, debit and credit
        QList<QStringList> lines;                // key, account, debit, credit, then lineFields
    };

    FormSaveReply save(int mode, const QString& key, const Voucher& voucher)
    {
        Invoice invoice;
        invoice.type = QStringLiteral("3");
        invoice.customer = QStringLiteral("201");
        invoice.number = QStringLiteral("A 7");
        invoice.net = invoice.vat = QStringLiteral("0");
        FormSaveRequest request = InvoiceRequest(schemaKind, mode, key, invoice);
        request.tables[0].fields << QStringLiteral("CODE") << voucher.headerFields;
        request.tables[0].rows[0] << QStringLiteral("JV 1") << voucher.headerValues;
        if (mode == 3)
            return saveRequest(request);
        const erp::PostingNames& n = names();
        FormSaveTable lines{n.accountLine, n.eventKey, {n.accountLine, n.accountKey, n.debit, n.credit}, {}};
        lines.fields << voucher.lineFields << QStringLiteral("_delkey");
        for (const QStringList& line : voucher.lines)
            lines.rows << line + QStringList{QStringLiteral("0")};
        request.tables << lines;
        return saveRequest(request);
    }

    // The securities, each as number|face amount|type|status|first party|its name|second
    // party|its name|maturity date.
    QStringList securities()
    {
        const erp::PostingNames& n = names();
        return rows(QStringLiteral("SELECT NUMBER, %2, %3, %4, %5, %6, %7, %8, %9 FROM %1 ORDER BY %1")
                        .arg(n.security, n.faceAmount, n.securityType, n.securityStatus, n.firstParty, n.firstPartyName,
                             n.secondParty, n.secondPartyName, n.maturityDate));
    }

    // The securities ledger rows, each as type|security|status|document|event|creator.
    QStringList securityRows()
    {
        const erp::PostingNames& n = names();
        return rows(QStringLiteral("SELECT TYPE, %2, %3, %4, %5, CREAT FROM %1 ORDER BY %1")
                        .arg(n.securityLedger, n.security, n.securityStatus, n.documentText, n.eventKey));
    }

    QString securityKey() { return value(QStringLiteral("SELECT %1 FROM %1").arg(names().security)); }

    QString accountRowKey(const QString& event, const QString& account)
    {
        const erp::PostingNames& n = names();
        return value(QStringLiteral("SELECT %1 FROM %1 WHERE %2 = %3 AND %4 = '%5'")
                         .arg(n.accountLedger, n.eventKey, event, n.accountKey, account));
    }

    // 2024-03-15 as the form sends it, and as the security's number shows it.
    const QString paymentDay = QStringLiteral("45366");
    const QString paymentDate = QStringLiteral("15/03/2024");
};

TEST_P(SecuritiesMadeTest, APartnerLinkedRowMakesItsSecurityOnlyWithAPaymentDateAndAnAmount)
{
    const erp::PostingNames& n = names();
    struct Case {
        const char* name;
        QString paymentDay;
        QString debit, credit;
        QStringList security;  // empty: none is made
        QString partner = QStringLiteral("200");
    } const cases[] = {
        {"debit 20", paymentDay, "20", "0",
         QStringList{"Alpha Lt, " + paymentDate + ", 20|20|2|2|100|Our Company|200|Alpha Ltd|" + paymentDate}},
        {"credit 20", paymentDay, "0", "20",
         QStringList{"Alpha Lt, " + paymentDate + ", 20|20|2|2|200|Alpha Ltd|201|Beta SA|" + paymentDate}},
        {"no payment date", QString(), "20", "0", {}},
        // No amount gives no number: sought by an empty number, it would take over any
        // security stored without one.
        {"no amount", paymentDay, "0", "0", {}},
        {"partner 0 names no partner", paymentDay, "20", "0", {}, QStringLiteral("0")},
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("DELETE FROM %1").arg(n.security));
        exec(QStringLiteral("INSERT INTO %1 (%1, NUMBER, %2) VALUES (99, '', 5)").arg(n.security, n.faceAmount));
        const Voucher voucher{{n.paymentDate},
                              {c.paymentDay},
                              {n.partner},
                              // Sales to VAT moves an amount of its own, so a voucher whose partner rows are zero
                              // is still an entry (one of nothing but zeros is refused).
                              {{QString(), "30.00.200", c.debit, c.credit, c.partner},
                               {QString(), "70.00", c.credit, c.debit, ""},
                               {QString(), "70.00", "5", "0", ""},
                               {QString(), "54.00", "0", "5", ""}}};
        const FormSaveReply reply = save(2, QString(), voucher);
        ASSERT_TRUE(reply.ok) << c.name << ": " << reply.error.toStdString();
        EXPECT_EQ(securities(), QStringList{"|5|||||||"} + c.security) << c.name;
        const QStringList expectedRows =
            c.security.isEmpty() ? QStringList()
                                 : QStringList{"10|" + value(QStringLiteral("SELECT MAX(%1) FROM %1").arg(n.security))
                                               + "|2|JV1A7|" + reply.key + "|" + accountRowKey(reply.key, "30.00.200")};
        EXPECT_EQ(rows(QStringLiteral("SELECT TYPE, %2, %3, %4, %5, CREAT FROM %1 WHERE %5 = %6")
                           .arg(n.securityLedger, n.security, n.securityStatus, n.documentText, n.eventKey, reply.key)),
                  expectedRows)
            << c.name;
    }
}

TEST_P(SecuritiesMadeTest, StoredAgainTheRowUpdatesItsSecurityAndTheEventsDeleteLeavesOnlyTheSecurity)
{
    const erp::PostingNames& n = names();
    Voucher voucher{{n.paymentDate},
                    {paymentDay},
                    {n.partner},
                    {{QString(), "30.00.200", "20", "0", "200"}, {QString(), "70.00", "0", "20", ""}}};
    const FormSaveReply made = save(2, QString(), voucher);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    const QString security = securityKey();
    // What a user changed by hand on the security is set again by the rule.
    exec(QStringLiteral("UPDATE %1 SET %2 = 9").arg(n.security, n.securityType));

    const QStringList lineKeys = rows(QStringLiteral("SELECT %1 FROM %1 ORDER BY %1").arg(n.accountLine));
    ASSERT_EQ(lineKeys.size(), 2);
    voucher.lines[0][0] = lineKeys[0];
    voucher.lines[1][0] = lineKeys[1];
    const FormSaveReply again = save(1, made.key, voucher);
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_EQ(securities(),
              QStringList{"Alpha Lt, " + paymentDate + ", 20|20|2|2|100|Our Company|200|Alpha Ltd|" + paymentDate})
        << "both parties named at every store";
    EXPECT_EQ(securityKey(), security) << "found by its number, not made anew";
    EXPECT_EQ(securityRows(),
              QStringList{"10|" + security + "|2|JV1A7|" + made.key + "|" + accountRowKey(made.key, "30.00.200")});

    ASSERT_TRUE(save(3, made.key, voucher).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(n.securityLedger)), "0");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(n.accountLedger)), "0");
    EXPECT_EQ(securityKey(), security) << "the security record outlives the event";
}

TEST_P(SecuritiesMadeTest, ALineNamingASecurityMovesItOnTheLinesAccountSide)
{
    const erp::PostingNames& n = names();
    // Schema G's "0" names no security; in schema A only an empty value names none.
    const QString noSecurity = schemaKind == erp::Schema::G ? QStringLiteral("0") : QString();
    exec(QStringLiteral("INSERT INTO %1 (%1, NUMBER, %2) VALUES (7, 'B-7', 50)").arg(n.security, n.faceAmount));
    const Voucher voucher{{},
                          {},
                          {n.security, n.securityStatus, n.lineReason},
                          {{QString(), "38.00.01", "50", "0", "7", "2", "received"},
                           {QString(), "70.00", "0", "50", "7", "4", "handed on"},
                           {QString(), "54.00", "0", "0", noSecurity, "", ""}}};
    const FormSaveReply reply = save(2, QString(), voucher);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    const QStringList lineKeys = rows(QStringLiteral("SELECT %1 FROM %1 ORDER BY %1").arg(n.accountLine));
    ASSERT_EQ(lineKeys.size(), 3);
    EXPECT_EQ(rows(QStringLiteral("SELECT TYPE, %2, %3, %4, %5, CREAT, %6, %7, %8, %9 FROM %1 ORDER BY %1")
                       .arg(n.securityLedger, n.security, n.securityStatus, n.documentText, n.eventKey,
                            n.securityDebitAccount, n.securityCreditAccount, n.lineReason, n.currencyColumn)),
              (QStringList{"2|7|2|JV1A7|" + reply.key + "|" + lineKeys[0] + "|38.00.01|0|received|1",
                           "2|7|4|JV1A7|" + reply.key + "|" + lineKeys[1] + "|0|70.00|handed on|1"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE FROM %1").arg(n.securityLedger)).value(0),
              rows(QStringLiteral("SELECT DATE FROM %1").arg(n.event)).value(0));
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, SecuritiesMadeTest, ::testing::Values(erp::Schema::G, erp::Schema::A),
                         [](const ::testing::TestParamInfo<erp::Schema>& info) {
                             return std::string("Schema") + erp::SchemaName(info.param);
                         });

// Schema G's account lines with a due date make a dated security each, in the books of a
// group company or of none.
class DatedSecurityTest : public SecuritiesMadeTest {};

TEST_P(DatedSecurityTest, ALineWithADueDateMakesADatedSecurity)
{
    struct Case {
        const char* name;
        QString fromPartner;  // empty: the company's own
        QString debit, credit;
        QString security;
        int ledgerRows;
    } const cases[] = {
        {"credit 100 in the company's books", QString(), "0", "100",
         "40.00.00.1, " + paymentDate + ", 100|100|2|2|||100|Our Company|" + paymentDate, 2},
        {"credit 100, no group company", "200", "0", "100",
         "40.00.00.1, " + paymentDate + ", 100|100|2|2|||200|Alpha Ltd|" + paymentDate, 0},
        {"debit 100", QString(), "100", "0",
         "40.00.00.1, " + paymentDate + ", 100|100|2|2|100|Our Company|||" + paymentDate, 2},
    };
    for (const Case& c : cases) {
        for (const char* table : {"AXI", "K_AXI", "K_LOG", "KE_LOG", "EVENT"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        const Voucher voucher{{QStringLiteral("APO")},
                              {c.fromPartner},
                              {QStringLiteral("DATE_KAL")},
                              {{QString(), "40.00.00.123", c.debit, c.credit, paymentDay},
                               {QString(), "70.00", c.credit, c.debit, QString()}}};
        const FormSaveReply reply = save(2, QString(), voucher);
        ASSERT_TRUE(reply.ok) << c.name << ": " << reply.error.toStdString();
        EXPECT_EQ(securities(), QStringList{c.security}) << c.name;
        EXPECT_EQ(value(QStringLiteral("SELECT Y FROM AXI")), "100") << c.name;
        const QString line = value(QStringLiteral("SELECT KE_LOG FROM KE_LOG WHERE LOG = '40.00.00.123'"));
        EXPECT_EQ(securityRows(), QStringList{"20|" + securityKey() + "|2|JV1A7|" + reply.key + "|" + line}) << c.name;
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM K_LOG")), QString::number(c.ledgerRows)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(SchemaG, DatedSecurityTest, ::testing::Values(erp::Schema::G),
                         [](const ::testing::TestParamInfo<erp::Schema>&) { return std::string("SchemaG"); });

}  // namespace
}  // namespace zentra::test
