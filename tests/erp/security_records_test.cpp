// A security's record follows its ledger, stored through the tables' own events on a real
// SQLite file in both schemas: each stored row recounts the covered and remaining amounts,
// the status, holder and receive type; a deleted row's security is recounted without it;
// where the security stands is read back from the rows' account keys.

#include "erp/posting_messages.h"
#include "erp/posting_tables.h"
#include "erp/security_records.h"
#include "platform/base/day_number.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "tests/erp/posting_fixture.h"

#include <QDate>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class SecurityRecordsTest : public PostingFixture, public ::testing::WithParamInterface<erp::Schema> {
protected:
    SecurityRecordsTest() { schemaKind = GetParam(); }

    static QString day(int month, int dayOfMonth)
    {
        return DateToStr(daynum::fromDate(QDate(2026, month, dayOfMonth)), AppFormatSettings());
    }

    QString addSecurity(const QString& face)
    {
        erp::TableCopy securities(*ctx, names().security);
        securities.append();
        erp::SetFieldText(securities.entry(), names().faceAmount, face);
        securities.post();
        return securities.lastKey();
    }

    struct Movement {
        QString date;
        QString event;
        QString covered;
        QString status;
        QString holder;
        QString debit = QStringLiteral("0");
        QString credit = QStringLiteral("0");
    };

    QString addRow(const QString& security, const Movement& m)
    {
        const erp::PostingNames& n = names();
        erp::TableCopy ledger(*ctx, n.securityLedger);
        ledger.append();
        TSTable& row = ledger.entry();
        erp::SetFieldText(row, n.security, security);
        erp::SetFieldText(row, QStringLiteral("DATE"), m.date);
        erp::SetFieldText(row, n.eventKey, m.event);
        erp::SetFieldText(row, n.rowCovered, m.covered);
        erp::SetFieldText(row, n.securityStatus, m.status);
        erp::SetFieldText(row, n.securityHolder, m.holder);
        erp::SetFieldText(row, n.securityDebitAccount, m.debit);
        erp::SetFieldText(row, n.securityCreditAccount, m.credit);
        ledger.post();
        return ledger.lastKey();
    }

    void deleteRow(const QString& key)
    {
        erp::TableCopy ledger(*ctx, names().securityLedger);
        ASSERT_TRUE(ledger.seekKey(key));
        ledger.remove();
    }

    // covered|status|holder and, in schema G, |remaining.
    QString record(const QString& security)
    {
        const erp::PostingNames& n = names();
        const QString remaining = schemaKind == erp::Schema::G ? QStringLiteral(", Y") : QString();
        return rows(QStringLiteral("SELECT %2, %3, %4%5 FROM %1 WHERE %1 = %6")
                        .arg(n.security, n.securityCovered, n.securityStatus, n.securityHolder, remaining, security))
            .value(0);
    }

    QString expected(const QString& covered, const QString& status, const QString& holder, const QString& remaining)
    {
        QString text = covered + u'|' + status + u'|' + holder;
        return schemaKind == erp::Schema::G ? text + u'|' + remaining : text;
    }

    erp::PostingRun run() { return {schemaKind, names(), *ctx, *engine, erp::PostingContextOf(*ctx)}; }
};

TEST_P(SecurityRecordsTest, EachStoredRowRecountsTheRecordFromItsLedger)
{
    const QString cheque = addSecurity(QStringLiteral("100"));
    EXPECT_EQ(record(cheque), expected("0", "", "", "100")) << "no rows: nothing covered, no status";
    addRow(cheque, {day(3, 1), "5", "60", "2", "7"});
    EXPECT_EQ(record(cheque), expected("60", "2", "7", "40"));
    const QString last = addRow(cheque, {day(3, 2), "6", "39.995", "", ""});
    EXPECT_EQ(record(cheque), expected("99.995", "3", "7", "0"))
        << "half a cent short is settled; a row without a holder keeps the earlier one";

    deleteRow(last);
    EXPECT_EQ(record(cheque), expected("60", "2", "7", "40")) << "a deleted row no longer counts";
}

// Holder and status come from the latest row by date, then by the higher event key; a
// transfer (4) dates the record's transfer, a receipt (2) its receipt.
TEST_P(SecurityRecordsTest, TheLatestRowByDateThenEventGivesHolderAndStatus)
{
    const erp::PostingNames& n = names();
    const QString cheque = addSecurity(QStringLiteral("500"));
    addRow(cheque, {day(3, 1), "5", "0", "2", "7"});
    addRow(cheque, {day(3, 4), "9", "0", "4", "8"});
    addRow(cheque, {day(3, 4), "3", "0", "2", "9"});  // same day, lower event: not the latest
    addRow(cheque, {day(3, 10), "11", "0", "", ""});  // later, but empty: changes nothing
    EXPECT_EQ(record(cheque), expected("0", "4", "8", "500"));
    EXPECT_EQ(rows(QStringLiteral("SELECT %2, %3 FROM %1 WHERE %1 = %4")
                       .arg(n.security, n.receiptDate, n.transferDate, cheque)),
              QStringList{day(3, 4) + u'|' + day(3, 4)})
        << "the last row of status 2 gave the receipt date, the row of status 4 the transfer date";
}

TEST_P(SecurityRecordsTest, ARowOfAMissingSecurityIsRefusedOnceStored)
{
    try {
        addRow(QStringLiteral("999"), {day(3, 1), "5", "10", "2", "7"});
        ADD_FAILURE() << "a row of no security was taken";
    } catch (const std::exception& refused) {
        EXPECT_EQ(QString::fromUtf8(refused.what()), erp::PostingMessage(1011, schemaKind));
    }
}

// The account a security stands on: a receipt debits 500, a transfer debits 620 and
// credits 500; rows of the asked event or later events, and rows after the date, are out.
TEST_P(SecurityRecordsTest, TheAccountASecurityStandsOnFollowsItsMovements)
{
    const bool g = schemaKind == erp::Schema::G;
    const QString debit = g ? QStringLiteral("Χ") : QStringLiteral("D");
    const QString credit = g ? QStringLiteral("Π") : QStringLiteral("G");
    const QString cheque = addSecurity(QStringLiteral("100"));
    const QString idle = addSecurity(QStringLiteral("100"));
    addRow(cheque, {day(3, 1), "10", "0", "2", "7", "500", "0"});
    addRow(cheque, {day(3, 5), "20", "0", "4", "8", "620", "500"});
    struct Case {
        QString security, date, event, account, side;
    } const cases[] = {
        {cheque, day(3, 31), "30", "620", debit},
        {cheque, day(3, 4), "30", "500", debit},   // the transfer is dated later
        {cheque, day(3, 31), "20", "500", debit},  // the transfer is the asked event's own
        {cheque, day(3, 31), "10", "", "0"},       // no earlier event
        {idle, day(3, 31), "30", "", "0"},
    };
    erp::PostingRun posting = run();
    for (const Case& c : cases) {
        const erp::SecurityAccount at = erp::GetSecurityAccount(posting, c.security, c.date, c.event);
        EXPECT_EQ(at.account + u'|' + at.side, c.account + u'|' + c.side)
            << qPrintable(c.date) << " event " << qPrintable(c.event);
    }
    addRow(cheque, {day(3, 6), "25", "0", "3", "8", "0", "620"});
    const erp::SecurityAccount off = erp::GetSecurityAccount(posting, cheque, day(3, 31), "30");
    EXPECT_EQ(off.account + u'|' + off.side, QStringLiteral("0|") + credit) << "taken off its last account";
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, SecurityRecordsTest, ::testing::Values(erp::Schema::A, erp::Schema::G),
                         [](const auto& info) { return std::string(erp::SchemaName(info.param)); });

}  // namespace
}  // namespace zentra::test
