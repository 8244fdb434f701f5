// An invoice saved through the server's form save on a real SQLite file posts in schema A:
// its entry in the company's books, its currency line, its account legs and its counter;
// a re-save replaces what it posted, a delete leaves no ledger row; every refusal leaves
// the books as they were.

#include "core/config/erp_switches.h"
#include "core/users/user_interaction.h"
#include "erp/currency_factor.h"
#include "erp/posting_tables.h"
#include "storage/schema/schema_table_rows.h"
#include "tests/agents/collecting_log.h"
#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

using erp::Amount;

// Schema A cases over the shared fixture: each saves an invoice through save() or saveRequest(),
// then reads the tables back with rows() and value(). Rows come back as text with cells joined by
// a bar, so an expectation such as 1|124 fixes both the columns and their order.
class EventPostingTest : public PostingFixture {
protected:
    // Gives an event's account rows in the order of their article numbers. That order is textual:
    // -1, -2, -3 sort as the legs do, but a -10 would come before -2, so it suits events of fewer
    // than ten legs.
    QStringList ledger(const QString& event)
    {
        // The row's own key is deliberately absent from the columns. A re-save writes new rows,
        // and two ledgers must compare equal when only those keys differ.
        return rows(QStringLiteral("SELECT OV_ACCOUNT, OV_COMPANY, OV_CURRENCY, ARTH_NO, REASON, DEBIT, GREDIT "
                                   "FROM OV_K_ACCOUNT WHERE OV_EVENT = %1 ORDER BY ARTH_NO")
                        .arg(event.toInt()));
    }
};

// Walks one new invoice through everything a posting writes. The default invoice has net 100 and
// VAT 24 for partner 200, so the expected amounts are 124, 100 and 24.
TEST_F(EventPostingTest, AnInvoicePostsItsLegsEntryCurrencyLineAndCounter)
{
    Invoice invoice;
    // 5 is the value the type's counter starts from in this fixture, so this save uses the number
    // the counter would give and must move it.
    invoice.number = QStringLiteral("5");
    const FormSaveReply reply = save(2, QString(), invoice);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    const QString key = reply.key;
    ASSERT_FALSE(key.isEmpty());
    // The article number is built from the event's key: fourteen blanks, the key, a dash and the
    // leg's number. With key 1 the first leg ends in 1-1, the second in 1-2.
    const QString article = QString(14, u' ') + key;
    // The from-partner defaults to the company's own; reasons default to the partners' names.
    EXPECT_EQ(rows(QStringLiteral("SELECT BUSINESS_FROM, FROM_NAME, TO_NAME, REASON1, REASON2, CLS FROM OV_EVENT")),
              QStringList{"100|Our Company|Alpha Ltd|Alpha Ltd|Our Company|0"});
    // The partner's account is debited with the total and the two other accounts are credited with
    // net and VAT: 124 = 100 + 24, so the entry balances.
    EXPECT_EQ(ledger(key), (QStringList{"30.00.200|1|1|" + article + "-1|Alpha Ltd|124|0",
                                        "70.00|1|1|" + article + "-2|Alpha Ltd|0|100",
                                        "54.00|1|1|" + article + "-3|Alpha Ltd|0|24"}));
    // The entry's key is read back instead of assumed; the check on the ledger rows below compares
    // against it.
    const QString entry = value(QStringLiteral("SELECT OV_ECOMP FROM OV_ECOMP WHERE OV_EVENT = ") + key);
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_COMPANY, OV_EVENT FROM OV_ECOMP")), QStringList{"1|" + key});
    // DISTINCT folds the three legs into one line only if all of them carry the same entry key. A
    // leg without an entry, or with another one, would add a second line.
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT OV_ECOMP FROM OV_K_ACCOUNT")), QStringList{entry});
    // At rate 1 the converted and the original amount are both 124, so this line can't tell the
    // two columns apart; the dollar invoice further down does.
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_EVENT, OV_CURRENCY, AMOUNTC, CUR_RATE, AMOUNT FROM OV_EVENT_CUR")),
              QStringList{key + "|1|124|1|124"});
    EXPECT_EQ(value(QStringLiteral("SELECT AUTONUM FROM OV_T_EVENT WHERE OV_T_EVENT = 1")), "6");
}

// Follows the numbering through its three sources: the type's own counter, a series of the type,
// and another type named in REASON2. In each case only the counter that gave the number goes up.
TEST_F(EventPostingTest, TheCounterMovesOnlyForTheNumberItGave)
{
    Invoice invoice;
    // The counter stands at 5, so 4 is a number typed by hand: it is accepted and the counter
    // stays where it is.
    invoice.number = QStringLiteral("4");
    ASSERT_TRUE(save(2, QString(), invoice).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT AUTONUM FROM OV_T_EVENT WHERE OV_T_EVENT = 1")), "5");
    // Now the number equals the counter's value, so the counter goes from 5 to 6.
    invoice.number = QStringLiteral("5");
    ASSERT_TRUE(save(2, QString(), invoice).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT AUTONUM FROM OV_T_EVENT WHERE OV_T_EVENT = 1")), "6");
    // A series of the type numbers instead of the type itself.
    exec(QStringLiteral("INSERT INTO OV_T_EVENT_SEIR (OV_T_EVENT, SEIRA, AUTONUM) VALUES (1, 'B', '9')"));
    // The request is written out by hand because its header needs the SEIRA column. Date cells are
    // day numbers: 45292 is 2024-01-01.
    FormSaveRequest request;
    request.mode = 2;
    request.company = QStringLiteral("1");
    request.fiscalYear = QStringLiteral("2024");
    request.tables << FormSaveTable{
        QStringLiteral("OV_EVENT"),
        QString(),
        {"OV_T_EVENT", "DATE", "NUMBER", "SEIRA", "BUSINESS_TO", "TOTAL_AMOUNT", "NET_AMOUNT", "VAT_AMOUNT"},
        {{"1", "45292", "9", "B", "200", "124", "100", "24"}}};
    ASSERT_TRUE(saveRequest(request).ok);
    // The series gave 9 and moves to 10, while the type's own counter keeps the 6 it had before.
    EXPECT_EQ(value(QStringLiteral("SELECT AUTONUM FROM OV_T_EVENT_SEIR")), "10");
    EXPECT_EQ(value(QStringLiteral("SELECT AUTONUM FROM OV_T_EVENT WHERE OV_T_EVENT = 1")), "6");

    // A type whose REASON2 names another type's code numbers through that type's counter.
    exec(QStringLiteral("INSERT INTO OV_T_EVENT (OV_T_EVENT, CODE, AUTONUM) VALUES (5, 'NUMS', '7')"));
    // The link is by code: REASON2 of type 1 holds NUMS, which is the CODE of type 5 inserted
    // above.
    exec(QStringLiteral("UPDATE OV_T_EVENT SET REASON2 = 'NUMS' WHERE OV_T_EVENT = 1"));
    invoice.number = QStringLiteral("7");
    ASSERT_TRUE(save(2, QString(), invoice).ok);
    // Type 5 moves from 7 to 8 and type 1 stays at 6, although the event itself is of type 1.
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_T_EVENT, AUTONUM FROM OV_T_EVENT WHERE OV_T_EVENT IN (1, 5) "
                                  "ORDER BY OV_T_EVENT")),
              (QStringList{"1|6", "5|8"}));
}

// Takes one event through its life: stored with mode 2, stored again unchanged and then changed
// with mode 1, deleted with mode 3. Later steps need the key the first save returned.
TEST_F(EventPostingTest, AResaveReplacesWhatWasPostedAndADeleteLeavesNoLedgerRow)
{
    const FormSaveReply first = save(2, QString(), Invoice());
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    const QStringList posted = ledger(first.key);

    // An unchanged re-save must end in the same ledger. If the old rows were not taken out first,
    // the event would have six legs and two entries.
    ASSERT_TRUE(save(1, first.key, Invoice()).ok);
    EXPECT_EQ(ledger(first.key), posted);
    // These two counts cover what ledger() doesn't read: a second entry or currency line would
    // leave the account rows looking right.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_ECOMP")), "1");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_EVENT_CUR")), "1");

    // Partner and amounts change together, so leftovers of the old posting would show either as
    // extra rows or as old figures. The new total is 200 + 48 = 248.
    Invoice changed;
    changed.customer = QStringLiteral("201");
    changed.net = QStringLiteral("200");
    changed.vat = QStringLiteral("48");
    ASSERT_TRUE(save(1, first.key, changed).ok);
    // No event is named in the query because the table holds only one; any row left from the first
    // posting would therefore appear here.
    EXPECT_EQ(rows(QStringLiteral("SELECT DEBIT, GREDIT FROM OV_K_ACCOUNT ORDER BY ARTH_NO")),
              (QStringList{"248|0", "0|200", "0|48"}));
    // The partner's name follows the partner; a reason once given (here by default) stays.
    EXPECT_EQ(rows(QStringLiteral("SELECT TO_NAME, REASON1 FROM OV_EVENT")), QStringList{"Beta SA|Alpha Ltd"});

    ASSERT_TRUE(save(3, first.key, changed).ok);
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM OV_EVENT")).isEmpty());
    // The tables are named one by one because the delete has to clear every kind of row an event
    // can post, including kinds this invoice never wrote.
    for (const char* table : {"OV_K_ACCOUNT", "OV_K_GOOD", "OV_K_SECUR", "OV_K_BUSINESS", "OV_EVENT_CUR"})
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), "0") << table;
}

// Each refused save is followed by a comparison of the books with a snapshot taken just before.
// The first invoice is posted so that there is something a failed save could damage.
TEST_F(EventPostingTest, EveryRefusalLeavesTheBooksAsTheyWere)
{
    ASSERT_TRUE(save(2, QString(), Invoice()).ok);
    // Type 3 has a leg on account 99.99, which is not in the chart of accounts. It is inserted
    // before the snapshot so that the snapshot includes it.
    exec(QStringLiteral("INSERT INTO OV_T_EVENT (OV_T_EVENT, CODE, K_LOG, KL1_LOG) VALUES (3, 'BAD', '1', '99.99')"));
    const QStringList before = books();

    Invoice unbalanced;
    unbalanced.vat = QStringLiteral("23.99");  // the total says 123.99, the legs 100 + 24
    // The rule is now the constant 24 in place of the VAT field, so the legs no longer follow the
    // invoice: debit 123.99 against credits of 100 + 24 = 124.
    exec(QStringLiteral("UPDATE OV_T_EVENT SET KL5_P = '24' WHERE OV_T_EVENT = 1"));
    // A new snapshot is needed after the rule changed, so that the comparison shows only what the
    // refused save did.
    const QStringList beforeUnbalanced = books();
    FormSaveReply reply = save(2, QString(), unbalanced);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "Account Record is not balanced !");
    EXPECT_EQ(books(), beforeUnbalanced);
    // The rule is put back before the cases below: they compare with the first snapshot, and their
    // invoices must fail for their own reason and not for the balance.
    exec(QStringLiteral("UPDATE OV_T_EVENT SET KL5_P = '=VAT_AMOUNT' WHERE OV_T_EVENT = 1"));

    struct Case {
        const char* name;
        Invoice invoice;
        const char* reason;
    };
    Invoice noType;
    // No type has the key 77, so the save fails on looking up the type.
    noType.type = QStringLiteral("77");
    Invoice missingAccount;
    missingAccount.type = QStringLiteral("3");
    Invoice noPartnerAccount;
    // Partner 202 exists, with the name Gamma that the message quotes, but has no account
    // connected to it.
    noPartnerAccount.customer = QStringLiteral("202");
    Invoice unknownCurrency;
    unknownCurrency.currency = QStringLiteral("9");
    const Case cases[] = {
        {"no event type", noType, "(1013) There is no Event Type !"},
        {"a leg's account is missing", missingAccount, "(1016) Ο Λογαριασμός δεν βρέθηκε !"},
        {"a partner without its account", noPartnerAccount, "Business Partner Gamma misses Connected Account !!"},
        {"an unknown currency", unknownCurrency, "Aκαθόριστο νόμισμα στο Παραστατικό !"},
    };
    // All cases share one snapshot. That works because each refusal leaves the books unchanged; if
    // one case wrote something, the cases after it would fail as well.
    for (const Case& c : cases) {
        reply = save(2, QString(), c.invoice);
        EXPECT_FALSE(reply.ok) << c.name;
        EXPECT_EQ(reply.error, QString::fromUtf8(c.reason)) << c.name;
        EXPECT_EQ(books(), before) << c.name;
    }
}

// An event whose legs all come to zero would stand in the books as posted while moving
// nothing: refused, new or changed (the change undone, the old posting kept). Goods moved at
// no value, and an event whose type posts no row, are still saved.
TEST_F(EventPostingTest, AnEventWhoseEveryAmountIsZeroIsRefusedUnlessItMovesGoods)
{
    // This event is the one a later case tries to change to zeros, and its posting must survive
    // that attempt.
    const FormSaveReply first = save(2, QString(), Invoice());
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    const QStringList before = books();
    Invoice zero;
    zero.net = QStringLiteral("0");
    zero.vat = QStringLiteral("0");
    // Cleared amounts are a case apart from zeros: the header arrives with empty cells, and these
    // must count as 0 and not slip past the check.
    Invoice empty;
    empty.net.clear();
    empty.vat.clear();
    struct Case {
        const char* name;
        int mode;
        QString key;
        Invoice invoice;
    } const cases[] = {
        {"a new event of zeros", 2, QString(), zero},
        {"a new event of empty amounts", 2, QString(), empty},
        {"a posted event changed to zeros", 1, first.key, zero},
    };
    // New and edited events run through the same checks. For the edit, equal books mean both that
    // the header change was undone and that the old legs are still there.
    for (const Case& c : cases) {
        const FormSaveReply reply = save(c.mode, c.key, c.invoice);
        EXPECT_FALSE(reply.ok) << c.name;
        EXPECT_EQ(reply.error, "Every amount of the event is zero: nothing to post !") << c.name;
        EXPECT_EQ(books(), before) << c.name;
    }

    // A goods line with neither value nor VAT: it brings no amount, but it moves stock, and that
    // is enough for the event to be stored.
    GoodsLine free;
    free.value = QStringLiteral("0");
    free.vat = QStringLiteral("0");
    const FormSaveReply goods = saveRequest(GoodsInvoiceRequest(schemaKind, 2, QString(), zero, {free}));
    EXPECT_TRUE(goods.ok) << goods.error.toStdString();
    // The goods row must really be there; a save that merely answered ok would not show that the
    // movement was recorded.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_K_GOOD WHERE OV_EVENT = ") + goods.key), "1");

    // A type without legs posts no row: nothing to refuse.
    exec(QStringLiteral("INSERT INTO OV_T_EVENT (OV_T_EVENT, CODE) VALUES (4, 'ORDER')"));
    // The same zero amounts as the refused invoice, but on a type that defines no leg, so only the
    // type makes the difference.
    Invoice order = zero;
    order.type = QStringLiteral("4");
    const FormSaveReply stored = save(2, QString(), order);
    EXPECT_TRUE(stored.ok) << stored.error.toStdString();
}

// The date is tested against the fiscal use in three ways: inside it, after its end, and with no
// fiscal use given. The period stored on the event is found from the date.
TEST_F(EventPostingTest, TheFiscalUseAndItsPeriodsBoundTheEventsDate)
{
    exec(QStringLiteral("INSERT INTO OV_PER (OV_PER, OV_ACCOUNT_YEAR, DATE1, DATE2, SPEC_FLAG) "
                        "VALUES (2, 2024, '2024-01-01', '2024-01-31', '2')"));
    const FormSaveReply chosen = save(2, QString(), Invoice());
    ASSERT_TRUE(chosen.ok) << chosen.error.toStdString();
    // The special period 2 also holds the date, but only an ordinary one is chosen.
    EXPECT_EQ(value(QStringLiteral("SELECT OV_PERIOD FROM OV_EVENT")), "1");

    // Taken after the accepted invoice, so both refusals below are measured against books that
    // already hold a posting.
    const QStringList before = books();
    Invoice outside;
    outside.date = QStringLiteral("45700");  // 2025-02-12
    FormSaveReply reply = save(2, QString(), outside);
    EXPECT_EQ(reply.error, "Date is invalid for this fiscal period !");
    EXPECT_EQ(books(), before);

    // save() takes only the mode, key and invoice, so the request is built here in order to change
    // the fiscal year before sending it.
    FormSaveRequest noUse = InvoiceRequest(erp::Schema::A, 2, QString(), Invoice());
    // Year 0 stands for no fiscal use at all, and it is refused with another message than a date
    // outside an existing one.
    noUse.fiscalYear = QStringLiteral("0");
    reply = saveRequest(noUse);
    EXPECT_EQ(reply.error, "Undefined accounting period !");
    EXPECT_EQ(books(), before);
}

// Probes the limit from both sides: a lock 16 days after the event's date refuses it, one 15 days
// after lets it in. Then the printed range of the journal is moved over the event to test the
// delete.
TEST_F(EventPostingTest, AJournalLockedMoreThanFifteenDaysAfterTheDateRefusesIt)
{
    // Ties type 1 to journal 3, the HMER of the journal row inserted next. Without this link the
    // lock would have no bearing on the invoice.
    exec(QStringLiteral("UPDATE OV_T_EVENT SET RECORD_BOOK_1 = 3 WHERE OV_T_EVENT = 1"));
    // The journal's range ends on 2023-12-31, before the invoice's day, so only the lock date
    // KLEISIMO can refuse the save.
    exec(QStringLiteral("INSERT INTO HMER_XRHSHS (XRHSH, HMER, APO, EOS, KLEISIMO) VALUES (2024, 3, '2023-12-01', "
                        "'2023-12-31', '2024-01-17')"));
    const QStringList before = books();
    const FormSaveReply locked = save(2, QString(), Invoice());  // 2024-01-01, 16 days before
    EXPECT_FALSE(locked.ok);
    // Only the fixed opening of the message is compared, not the text that follows it.
    EXPECT_TRUE(locked.error.startsWith(QStringLiteral("Το Ημερολόγιο έχει κλειδωμένη την ")))
        << locked.error.toStdString();
    EXPECT_EQ(books(), before);

    // One day earlier makes the distance exactly 15 days, which is still allowed: the limit is
    // more than fifteen, not fifteen or more.
    exec(QStringLiteral("UPDATE HMER_XRHSHS SET KLEISIMO = '2024-01-16'"));
    const FormSaveReply open = save(2, QString(), Invoice());  // 15 days before
    ASSERT_TRUE(open.ok) << open.error.toStdString();
    // The entry records the journal it was written in, and that is how the delete below can be
    // held to the same journal.
    EXPECT_EQ(value(QStringLiteral("SELECT HMER FROM OV_ECOMP")), "3");

    // Once the journal is printed over the event's day, the event's entry cannot go, and
    // neither can the event.
    exec(QStringLiteral("UPDATE HMER_XRHSHS SET EOS = '2024-01-31'"));
    // The snapshot is taken after the journal's range was widened, so the refused delete is the
    // only thing that could make a difference.
    const QStringList posted = books();
    const FormSaveReply deleted = save(3, open.key, Invoice());
    EXPECT_FALSE(deleted.ok);
    EXPECT_TRUE(deleted.error.startsWith(QStringLiteral("Το Ημερολόγιο έχει εκτυπωμένη την ")))
        << deleted.error.toStdString();
    EXPECT_EQ(books(), posted);
}

// Runs the to-side partner through the combinations of the two settings and reads which accounts
// the event was given.
TEST_F(EventPostingTest, PartnersAccountsFollowTheApplicationsPartnerSettings)
{
    // Gives the type an account of its own for the to-side. 30.00.999 belongs to no partner here,
    // so seeing it on the event proves that it came from the type.
    exec(QStringLiteral("UPDATE OV_T_EVENT SET KSL2_LOG = '30.00.999' WHERE OV_T_EVENT = 1"));
    struct Case {
        const char* name;
        const char* customer;
        // Kind 1 takes the partner's own account and kind 2 the type's. The check flag decides
        // only whether a missing partner account refuses the save or is left empty.
        int transactionKind, checkPartners;
        const char* stored;  // BUSINESS_TO|CONN_ACCOUNT1|CONN_ACCOUNT2, or the refusal
    } const cases[] = {
        {"own accounts", "200", 1, 1, "200|38.00.01|30.00.200"},
        {"simple partners, checked", "202", 1, 1, "Business Partner Gamma misses Connected Account !!"},
        {"simple partners, unchecked", "202", 1, 0, "202|38.00.01|"},
        {"composite partners", "202", 2, 1, "202|38.00.01|30.00.999"},
        // Both sides the company's own partner: the to-side goes, and with it the check.
        {"the company itself", "100", 1, 1, "||"},
    };
    for (const Case& c : cases) {
        // Each case starts without events, so the first row read back can only be the one just
        // saved.
        exec(QStringLiteral("DELETE FROM OV_EVENT"));
        // The settings belong to the application object and are read during the save, so they must
        // be set before it.
        app.Settings.ErpTransactionKind = c.transactionKind;
        app.Settings.ErpCheckPartners = c.checkPartners;
        Invoice invoice;
        invoice.customer = QString::fromLatin1(c.customer);
        const FormSaveReply reply = save(2, QString(), invoice);
        // Turns both outcomes into one string: the stored columns on success, the error otherwise.
        // For the company as its own partner all three columns are empty, which gives two bars
        // with nothing around them.
        const QString stored =
            reply.ok ? rows(QStringLiteral("SELECT BUSINESS_TO, CONN_ACCOUNT1, CONN_ACCOUNT2 FROM OV_EVENT")).value(0)
                     : reply.error;
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.name;
    }
}

// An event marked TMP is stored like any other, but leaves no account row, entry or currency line.
TEST_F(EventPostingTest, ATemporaryEventPostsNothing)
{
    FormSaveRequest request = InvoiceRequest(erp::Schema::A, 2, QString(), Invoice());
    // A request's columns and cells are matched by position, so a field added to the header needs
    // its cell added to the row as well.
    request.tables[0].fields << QStringLiteral("TMP");
    request.tables[0].rows[0] << QStringLiteral("1");
    const FormSaveReply reply = saveRequest(request);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    for (const char* table : {"OV_K_ACCOUNT", "OV_ECOMP", "OV_EVENT_CUR"})
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), "0") << table;
    // The counter keeps its starting value: a temporary event uses up no number.
    EXPECT_EQ(value(QStringLiteral("SELECT AUTONUM FROM OV_T_EVENT WHERE OV_T_EVENT = 1")), "5");
}

// Posting hangs on the write of the event and not on the form save, so a script that fills the
// table itself gets the same legs. The script gives the date as text and leaves out names and
// reasons.
TEST_F(EventPostingTest, AScriptsOwnWriteOfAnEventPostsItOnTheHostingInstance)
{
    // No saved record set around it: the header posts with a context of its own, whose
    // fiscal use and company the script gives as a save would.
    run(QStringLiteral(R"(call SetThrVal("__event_year", "2024")
call SetThrVal("__event_company", "1")
t = OpenTable("OV_EVENT")
call TAppend(t)
call TSetFld(t, "OV_T_EVENT", "1")
call TSetFld(t, "DATE", "01/01/2024")
call TSetFld(t, "BUSINESS_FROM", "100")
call TSetFld(t, "BUSINESS_TO", "201")
call TSetFld(t, "OV_CURRENCY", "1")
call TSetFld(t, "NET_AMOUNT", "10")
call TSetFld(t, "VAT_AMOUNT", "2.4")
call TSetFld(t, "TOTAL_AMOUNT", "12.4")
call TPost(t)
call CloseTable(t))"));
    // The legs follow the script's amounts, 12.4 = 10 + 2.4. Partner 201 posts to the same account
    // 30.00.200 that partner 200 uses.
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_ACCOUNT, DEBIT, GREDIT FROM OV_K_ACCOUNT ORDER BY ARTH_NO")),
              (QStringList{"30.00.200|12.4|0", "70.00|0|10", "54.00|0|2.4"}));
    // The script never set TO_NAME: the name was filled in from partner 201 on the way to the
    // table.
    EXPECT_EQ(value(QStringLiteral("SELECT TO_NAME FROM OV_EVENT")), "Beta SA");
}

// A script's delete has no reply to carry a refusal, so the error must turn up in the script's run
// state, and the event and its legs must stay together.
TEST_F(EventPostingTest, AScriptsRefusedDeleteOfAnEventIsItsErrorAndTheEventKeepsItsBooks)
{
    const FormSaveReply first = save(2, QString(), Invoice());
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    // This local helper hides the fixture's books() on purpose: it reads only the event and its
    // legs, the two things that must not come apart.
    const auto books = [this] {
        return rows(QStringLiteral("SELECT * FROM OV_EVENT"))
               + rows(QStringLiteral("SELECT OV_ACCOUNT, ARTH_NO, DEBIT, GREDIT FROM OV_K_ACCOUNT ORDER BY ARTH_NO"));
    };
    const QStringList before = books();
    // Guards the comparison at the end: two empty lists would be equal too and prove nothing.
    ASSERT_FALSE(before.isEmpty());
    // Its type is gone: the unposting refuses the delete.
    exec(QStringLiteral("DELETE FROM OV_T_EVENT"));
    run(QStringLiteral(R"(t = OpenTable("OV_EVENT")
call TFirst(t)
call TDelete(t)
went_on = "1"
call CloseTable(t))"));
    // Exactly one error, so the refusal is reported once and closing the table afterwards adds
    // none.
    EXPECT_EQ(RunState().ErrorCount, 1);
    // 1013 is the refusal for a missing event type, the same one a form save gets.
    EXPECT_TRUE(RunState().LastError.contains("(1013)")) << RunState().LastError.toStdString();
    EXPECT_EQ(books(), before);
}

// With CLSD set, a re-save is answered with ok but changes nothing: neither the header nor the
// amounts of the legs.
TEST_F(EventPostingTest, AClosedEventKeepsWhatIsStored)
{
    const FormSaveReply first = save(2, QString(), Invoice());
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    // Set directly in the table, because a save of the event with this flag is the very thing
    // under test.
    exec(QStringLiteral("UPDATE OV_EVENT SET CLSD = 1"));
    // The event's record and what it posts, its rows' own keys aside (they are posted anew).
    const auto stored = [this] {
        return rows(QStringLiteral("SELECT * FROM OV_EVENT"))
               + rows(QStringLiteral(
                   "SELECT OV_ACCOUNT, ARTH_NO, REASON, DEBIT, GREDIT FROM OV_K_ACCOUNT ORDER BY ARTH_NO"));
    };
    const QStringList before = stored();
    Invoice changed;
    // Both an amount and the partner are changed, so the header, the legs and the names would each
    // betray a write that got through.
    changed.net = QStringLiteral("500");
    changed.customer = QStringLiteral("201");
    ASSERT_TRUE(save(1, first.key, changed).ok);
    EXPECT_EQ(stored(), before);
}

// Two lines differ only in whether they bring a reason: the empty one is filled from the event,
// the other keeps its own text.
TEST_F(EventPostingTest, AnAccountLineWithoutAReasonTakesItsSidesReason)
{
    FormSaveRequest request = InvoiceRequest(erp::Schema::A, 2, QString(), Invoice());
    // The second member names the column that ties the lines to their event; the header table
    // leaves it empty. The empty first cell of each row marks a new line, whose key is given on
    // storing.
    request.tables << FormSaveTable{QStringLiteral("OV_KE_ACCOUNT"),
                                    QStringLiteral("OV_EVENT"),
                                    {"OV_KE_ACCOUNT", "OV_ACCOUNT", "REASON", "_delkey"},
                                    {{"", "70.00", "", "0"}, {"", "54.00", "kept", "0"}}};
    const FormSaveReply reply = saveRequest(request);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    // The event is posted by the company on its from-side: the first reason.
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_ACCOUNT, REASON FROM OV_KE_ACCOUNT ORDER BY OV_KE_ACCOUNT")),
              (QStringList{"70.00|Alpha Ltd", "54.00|kept"}));
}

// A journal voucher: an event of a type without legs, whose account lines post as they are.
class AccountLinesTest : public EventPostingTest {
protected:
    // Adds the voucher type on top of the base setup.
    void SetUp() override
    {
        EventPostingTest::SetUp();
        // A fatal failure or skip inside the base SetUp only returns from that function, so it
        // must be asked for here; otherwise the insert would run against a database that may not
        // be ready.
        if (HasFatalFailure() || IsSkipped())
            return;
        exec(QStringLiteral("INSERT INTO OV_T_EVENT (OV_T_EVENT, CODE, KEVENT1, K_LOG) VALUES (3, 'JV', 7, '1')"));
    }
    // Saves an event of type 3 with the given account lines. Each line must hold three cells,
    // account, debit and credit, as they are indexed without a check. The header still carries the
    // default invoice's 124, but with no legs only the lines reach the ledger.
    FormSaveReply voucher(const QList<QStringList>& lines, const QString& budget = QString())
    {
        Invoice invoice;
        invoice.type = QStringLiteral("3");
        FormSaveRequest request = InvoiceRequest(erp::Schema::A, 2, QString(), invoice);
        // An empty budget leaves the flag blank and the lines post as ordinary amounts; 1 sends
        // them to the budget columns.
        request.tables[0].fields << QStringLiteral("BUDGET_FLAG");
        request.tables[0].rows[0] << budget;
        FormSaveTable table{QStringLiteral("OV_KE_ACCOUNT"),
                            QStringLiteral("OV_EVENT"),
                            {"OV_KE_ACCOUNT", "OV_ACCOUNT", "DEBIT", "GREDIT", "_delkey"},
                            {}};
        for (const QStringList& line : lines)
            table.rows << QStringList{QString(), line[0], line[1], line[2], QStringLiteral("0")};
        request.tables << table;
        return saveRequest(request);
    }
};

TEST_F(AccountLinesTest, EachLinePostsOneRowInTheCompanysBooks)
{
    const FormSaveReply reply = voucher({{"38.00.01", "100", "0"}, {"70.00", "0", "100"}});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    // Unlike the legs of an invoice, both lines share one article number, ending in -1.
    const QString article = QString(14, u' ') + reply.key + QStringLiteral("-1");
    // Sorted by the row's own key, because the article number is the same on both rows and could
    // not fix their order.
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_ACCOUNT, OV_COMPANY, TYPE, ARTH_NO, DEBIT, GREDIT FROM OV_K_ACCOUNT "
                                  "ORDER BY OV_K_ACCOUNT")),
              (QStringList{"38.00.01|1|7|" + article + "|100|0", "70.00|1|7|" + article + "|0|100"}));
    // A type of the first kind 7 writes no currency line.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_EVENT_CUR")), "0");
}

// One bad line, or a sum that doesn't match, refuses the whole voucher: no line is stored and no
// row posted.
TEST_F(AccountLinesTest, ABadLineRefusesTheWholeVoucher)
{
    const QStringList before = books();
    // The last case has a single line and is out of balance as well, yet the missing account is
    // what gets reported: accounts are checked as the lines are written, the balance only after
    // that.
    struct Case {
        const char* name;
        QList<QStringList> lines;
        const char* reason;
    } const cases[] = {
        {"100.00 against 99.99",
         {{"38.00.01", "100.00", "0"}, {"70.00", "0", "99.99"}},
         "Account Record is not balanced !"},
        {"a group account",
         {{"38.00", "100", "0"}, {"70.00", "0", "100"}},
         "O λογαριασμός38.00 δεν επιτρ. να κινηθεί !"},
        {"a missing account", {{"99.99", "100", "0"}}, "Δεν Βρέθηκε ο Λογαριασμός (1026)"},
    };
    // The snapshot from the start serves every case, since each refused voucher must leave the
    // books as it found them.
    for (const Case& c : cases) {
        const FormSaveReply reply = voucher(c.lines);
        EXPECT_FALSE(reply.ok) << c.name;
        EXPECT_EQ(reply.error, QString::fromUtf8(c.reason)) << c.name;
        EXPECT_EQ(books(), before) << c.name;
    }
    // Amounts that differ by less than half a ten-thousandth are equal.
    ASSERT_TRUE(voucher({{"38.00.01", "100.00004", "0"}, {"70.00", "0", "100"}}).ok);
}

// A budget voucher still writes one row per line, but with 0 in DEBIT and GREDIT and the amounts
// in DEBIT_P and GREDIT_P, so sums over the ordinary columns don't count it.
TEST_F(AccountLinesTest, ABudgetRowKeepsItsAmountsApart)
{
    ASSERT_TRUE(voucher({{"38.00.01", "50", "0"}, {"70.00", "0", "50"}}, QStringLiteral("1")).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT DEBIT, GREDIT, DEBIT_P, GREDIT_P FROM OV_K_ACCOUNT ORDER BY OV_K_ACCOUNT")),
              (QStringList{"0|0|50|0", "0|0|0|50"}));
}

// Each leg is converted and rounded by itself. The figures are chosen so that the rounded legs
// still balance: 15.51 = 12.51 + 3.00.
TEST_F(EventPostingTest, ALegConvertsIntoTheCompanysCurrencyAndRoundsToItsDecimals)
{
    Invoice dollars;
    dollars.currency = QStringLiteral("2");
    // The rate is given on the invoice itself, and it is the one stored on the currency line
    // below.
    dollars.rate = QStringLiteral("1.25");
    dollars.net = QStringLiteral("10.01");
    dollars.vat = QStringLiteral("2.40");
    const FormSaveReply reply = save(2, QString(), dollars);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    // 12.41 × 1.25 = 15.5125 → 15.51; 10.01 × 1.25 = 12.5125 → 12.51; 2.40 × 1.25 = 3.00
    EXPECT_EQ(rows(QStringLiteral("SELECT DEBIT, GREDIT FROM OV_K_ACCOUNT ORDER BY ARTH_NO")),
              (QStringList{"15.51|0", "0|12.51", "0|3"}));
    // Here the two amounts differ: AMOUNTC holds the converted 15.51 and AMOUNT the 12.41 in the
    // invoice's own currency.
    EXPECT_EQ(rows(QStringLiteral("SELECT AMOUNTC, CUR_RATE, AMOUNT FROM OV_EVENT_CUR")),
              QStringList{"15.51|1.25|12.41"});
}

// Calls the factor's function directly on stored events, without posting them, to cover pairs of
// event and company currency that the invoices don't reach.
TEST_F(EventPostingTest, TheCurrencyFactorFollowsTheCompanysCurrency)
{
    // The values are given by position, so these inserts depend on the column order of
    // OV_CURRENCY. CHF gets rate 0 and GBP rate 1.0.
    exec(QStringLiteral("INSERT INTO OV_CURRENCY VALUES (4, 'CHF', 0, 2)"));
    exec(QStringLiteral("INSERT INTO OV_CURRENCY VALUES (5, 'GBP', 1.0, 2)"));
    // Events 1 and 2 have a rate of 0, so their factor can't come from the event. Event 3 brings
    // its own 1.25, and event 4 names currency 9, which does not exist.
    exec(QStringLiteral("INSERT INTO OV_EVENT (OV_EVENT, OV_CURRENCY, CUR_RATE) VALUES (1, 3, 0)"));
    exec(QStringLiteral("INSERT INTO OV_EVENT (OV_EVENT, OV_CURRENCY, CUR_RATE) VALUES (2, 5, 0)"));
    exec(QStringLiteral("INSERT INTO OV_EVENT (OV_EVENT, OV_CURRENCY, CUR_RATE) VALUES (3, 2, 1.25)"));
    exec(QStringLiteral("INSERT INTO OV_EVENT (OV_EVENT, OV_CURRENCY, CUR_RATE) VALUES (4, 9, 1)"));
    erp::TableCopy events(*ctx, QStringLiteral("OV_EVENT"));
    struct Case {
        const char* event;
        int companyCurrency;
        // The factor is a whole number of ten-thousandths: 10000 is 1, 12500 is 1.25 and 3407500
        // is 340.75. Event 1 gets 10000 because its currency is the company's own.
        qint64 factor;
    } const cases[] = {{"1", 3, 10000}, {"2", 1, 3407500}, {"2", 0, 3407500}, {"3", 4, 12500}};
    for (const Case& c : cases) {
        // The seek must succeed first, as entry() then gives the row it stopped on.
        ASSERT_TRUE(events.seekKey(QString::fromLatin1(c.event)));
        EXPECT_EQ(erp::DocCurrencyFactor(erp::Schema::A, events.entry(), c.companyCurrency, *ctx), c.factor)
            << c.event << " for " << c.companyCurrency;
    }
    ASSERT_TRUE(events.seekKey(QStringLiteral("4")));
    // An unknown currency throws and gives no default factor; a factor of 1 would post foreign
    // amounts unconverted without a word.
    EXPECT_ANY_THROW(erp::DocCurrencyFactor(erp::Schema::A, events.entry(), 1, *ctx));
}

// The event is stored either way, but its legs are written only where the company is hosted. The
// second half checks which schema posts when both engines are switched on.
TEST_F(EventPostingTest, OnlyTheHostingInstancePosts)
{
    server->HostedHere = false;
    ASSERT_TRUE(save(2, QString(), Invoice()).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_K_ACCOUNT")), "0");
    server->HostedHere = true;
    // With both engines on, schema A posts (schema G's tables do not even exist here).
    server->State<ErpSwitches>().UseLocalERP = true;
    ASSERT_TRUE(save(2, QString(), Invoice()).ok);
    // 3 is the second invoice's legs alone: the first one, saved while not hosted, is not posted
    // afterwards.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_K_ACCOUNT")), "3");
}

// A rule that can't be worked out counts as 0 and is written to the log, and the save goes on. The
// three rules cover a sum of two fields, a broken expression and a field plus a constant.
TEST_F(EventPostingTest, ARuleThatIsNoNumberPostsZero)
{
    // With net 100 and VAT 24 the first rule gives 124, the broken one 0 and the last 24 + 100 =
    // 124.
    exec(QStringLiteral("UPDATE OV_T_EVENT SET KL1_X = '=NET_AMOUNT + VAT_AMOUNT', KL3_P = '=NOSUCH(', "
                        "KL5_P = '=VAT_AMOUNT + 100' WHERE OV_T_EVENT = 1"));
    exec(QStringLiteral("UPDATE OV_T_EVENT SET KL3_LOG = '70.00' WHERE OV_T_EVENT = 1"));
    server->State<ErpSwitches>().UseGeneralAccounting = 1;
    app.Settings.ErpCheckBalance = 0;
    CollectingLog log;
    // The sink is a pointer to a local object, so it must be taken out before the test ends.
    SetLogSink(&log);
    const FormSaveReply reply = save(2, QString(), Invoice());
    // Clearing the sink and restoring the setting come before the assertion, which would leave the
    // test at once on failure and skip them.
    ClearLogSink(&log);
    app.Settings.ErpCheckBalance = 1;
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    // The leg of the broken rule is still written, with 0 on both sides, so the entry keeps its
    // three rows.
    EXPECT_EQ(rows(QStringLiteral("SELECT DEBIT, GREDIT FROM OV_K_ACCOUNT ORDER BY ARTH_NO")),
              (QStringList{"124|0", "0|0", "0|124"}));
    // The log names the rule by its event type and column, for the one who writes the rules.
    EXPECT_TRUE(log.text().contains(QStringLiteral("The posting rule KL3_P of OV_T_EVENT 1 (\"=NOSUCH(\")")))
        << log.text().toStdString();
}

// The boxes the posting showed, by their argument.
class ShownBoxes : public UserInteraction {
public:
    QStringList shown;
    // Writes each box down as title, body, arguments and yes button in one string, and answers
    // false. The save must therefore succeed without a confirmation.
    bool Ask(const QString& titleCode, const QString& bodyCode, const QStringList& args, const QString& yesCode,
             const QString&) override
    {
        shown << titleCode + u' ' + bodyCode + u' ' + args.join(u',') + u' ' + yesCode;
        return false;
    }
};

TEST_F(EventPostingTest, ANewEventsNumberIsShownOnceItIsStoredWhenTheApplicationAsks)
{
    // Shared ownership: the application holds the object while the posting runs, and the test
    // keeps its own hold to read the boxes afterwards.
    const auto boxes = std::make_shared<ShownBoxes>();
    app.User = boxes;
    ASSERT_TRUE(save(2, QString(), Invoice()).ok);
    EXPECT_TRUE(boxes->shown.isEmpty()) << "the application does not ask for it";

    app.Settings.ShowEventNumber = 1;
    const FormSaveReply made = save(2, QString(), Invoice());
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    // The number shown is the event's key, the same one the save returned, so the box can only be
    // built once the key is known.
    EXPECT_EQ(boxes->shown,
              QStringList{"DLG_ATTENTION A_USERS_MESSAGE Ο αριθμός Γεγονότος είναι : " + made.key + " DLG_CONTINUE"});
    // An edit and a refused save follow with the setting still on; neither may add to the one box
    // already recorded.
    ASSERT_TRUE(save(1, made.key, Invoice()).ok);
    Invoice unbalanced;
    unbalanced.vat = QStringLiteral("23.99");
    exec(QStringLiteral("UPDATE OV_T_EVENT SET KL5_P = '24' WHERE OV_T_EVENT = 1"));
    EXPECT_FALSE(save(2, QString(), unbalanced).ok);
    EXPECT_EQ(boxes->shown.size(), 1) << "neither an edited event nor a refused one shows a number";
    // The setting and the box recorder are taken back from the application so that nothing of this
    // test stays behind in it.
    app.Settings.ShowEventNumber = 0;
    app.User.reset();
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

// The same engine over the Greek-named tables: the fiscal use's period check comes first.
class SchemaGPostingTest : public PostingFixture {
protected:
    // The schema is set in the constructor because GoogleTest runs SetUp only after construction,
    // so the base setup already sees it.
    SchemaGPostingTest() { schemaKind = erp::Schema::G; }
};

// The counterpart of the first schema A test: the same amounts, legs and counter, read from the
// tables and columns of schema G.
TEST_F(SchemaGPostingTest, AnInvoicePostsInTheGreekNamedBooks)
{
    Invoice invoice;
    invoice.number = QStringLiteral("5");
    const FormSaveReply reply = save(2, QString(), invoice);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    const QString article = QString(14, u' ') + reply.key;
    // Besides names, reason and period, the header gets a document label: the invoice's number 5
    // filled up with zeros to six digits behind its prefix.
    EXPECT_EQ(rows(QStringLiteral("SELECT APO, PROS_NAME, AITIOL1, PER, e_UPDATE_KEF, e_soDocum FROM EVENT")),
              QStringList{"100|Alpha Ltd|Alpha Ltd|1|1|ΠAP000005"});
    EXPECT_EQ(rows(QStringLiteral("SELECT LOG, VADOD, ARTH_NO, X, P FROM K_LOG ORDER BY ARTH_NO")),
              (QStringList{"30.00.200|1|" + article + "-1|124|0", "70.00|1|" + article + "-2|0|100",
                           "54.00|1|" + article + "-3|0|24"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT VADOD, EVENT FROM EETAIR")), QStringList{"1|" + reply.key});
    EXPECT_EQ(rows(QStringLiteral("SELECT POSON, POSO FROM EVENT_N")), QStringList{"124|124"});
    EXPECT_EQ(value(QStringLiteral("SELECT AUTONUM FROM T_EVENT WHERE T_EVENT = 1")), "6");
}

// The first line gives no reason and takes the event's, the second brings its own and keeps it, as
// the account lines of schema A do.
TEST_F(SchemaGPostingTest, AnAnalyticLineWithoutAReasonTakesItsEventsFirstReason)
{
    FormSaveRequest request = InvoiceRequest(erp::Schema::G, 2, QString(), Invoice());
    AddAnalyticLines(
        request, {AnalyticLine{QStringLiteral("1"), QStringLiteral("40")},
                  AnalyticLine{QStringLiteral("2"), QStringLiteral("60"), QStringLiteral("0"), QStringLiteral("Lab")}});
    const FormSaveReply reply = saveRequest(request);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT AITIOL FROM KE_ALOG ORDER BY KE_ALOG")), (QStringList{"Alpha Ltd", "Lab"}));
}

TEST_F(SchemaGPostingTest, APriceListGetsItsTitle)
{
    // A type of kind 23 with accounting off: the event posts no legs, but gets a row in TIMOKAT.
    exec(QStringLiteral("INSERT INTO T_EVENT (T_EVENT, CODE, KEVNT1, K_LOG) VALUES (4, 'PL', 23, 0)"));
    Invoice list;
    list.type = QStringLiteral("4");
    FormSaveRequest request = InvoiceRequest(erp::Schema::G, 2, QString(), list);
    request.tables[0].fields << QStringLiteral("DATE1") << QStringLiteral("DATE2");
    // Day numbers again: 45292 is 2024-01-01 and 45322 is 30 days later, 2024-01-31, the two dates
    // that appear in the title.
    request.tables[0].rows[0] << QStringLiteral("45292") << QStringLiteral("45322");
    const FormSaveReply reply = saveRequest(request);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    // The title is put together from the partner's name and the two dates, written day first; the
    // blanks around the dash are part of the expected text.
    EXPECT_EQ(rows(QStringLiteral("SELECT EVENT, TIMOKAT_D FROM TIMOKAT")),
              QStringList{reply.key + "|Alpha Ltd : 01/01/2024 -  31/01/2024"});
    // Stored again, the title is rewritten, not doubled.
    ASSERT_TRUE(saveRequest(InvoiceRequest(erp::Schema::G, 1, reply.key, list)).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TIMOKAT")), "1");
}

// Checks the wording of the refusals in schema G and that they write nothing, for zero amounts, a
// date outside the fiscal use and an unbalanced entry.
TEST_F(SchemaGPostingTest, RefusalsSpeakGreekAndWriteNothing)
{
    ASSERT_TRUE(save(2, QString(), Invoice()).ok);
    const QStringList before = books();
    Invoice outside;
    outside.date = QStringLiteral("45700");  // 2025-02-12, after the fiscal use
    Invoice unbalanced;
    Invoice zero;
    zero.net = QStringLiteral("0");
    zero.vat = QStringLiteral("0");
    // The zero invoice has to be tried before the VAT rule becomes the constant 24, since after
    // that one leg would no longer be zero.
    const FormSaveReply refused = save(2, QString(), zero);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error,
              QStringLiteral("Όλα τα ποσά του Γεγονότος είναι μηδενικά: δεν υπάρχει τίποτα να καταχωρηθεί !"));
    EXPECT_EQ(books(), before);
    unbalanced.vat = QStringLiteral("23.99");
    exec(QStringLiteral("UPDATE T_EVENT SET KL5_P = '24' WHERE T_EVENT = 1"));
    struct Case {
        const char* name;
        Invoice invoice;
        const char* reason;
    } const cases[] = {
        {"a date outside the fiscal use", outside, "Η ημερομηνία είναι εκτός χρήσης !"},
        {"an entry that does not balance", unbalanced, "Το Λογιστικό Αρθρο δεν είναι ισοζυγισμένο !"},
    };
    // Taken again after the rule was changed, so the two cases below are compared with the books
    // as they stand now.
    const QStringList typed = books();
    for (const Case& c : cases) {
        const FormSaveReply reply = save(2, QString(), c.invoice);
        EXPECT_FALSE(reply.ok) << c.name;
        EXPECT_EQ(reply.error, QString::fromUtf8(c.reason)) << c.name;
        EXPECT_EQ(books(), typed) << c.name;
    }
    // Changing the rule rewrites a cell but adds no row, so both snapshots must have the same
    // number of lines.
    EXPECT_EQ(before.size(), typed.size());
}

// The rules every account ledger row passes and the columns an account line hands to its
// row, in both schemas: a line or a row stored on its own form is checked against its
// event, type and account; an empty amount is 0; a deleted row changes nothing else in
// schema A and notes its account in schema G.
class AccountRowRulesTest : public PostingFixture, public ::testing::WithParamInterface<erp::Schema> {
protected:
    // The parameter can already be read while the fixture is constructed, so the schema is chosen
    // before SetUp prepares the tables.
    AccountRowRulesTest() { schemaKind = GetParam(); }

    void SetUp() override
    {
        PostingFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The first name is used twice because the type's table and its key column are called the
        // same; the kind column differs between the schemas and so comes from names().
        exec(QStringLiteral("INSERT INTO %1 (%1, CODE, %2, K_LOG) VALUES (3, 'JV', 7, '1')")
                 .arg(names().eventType, names().kind1));
    }

    // One record saved on a form of its own table: mode 2 new, 3 delete.
    FormSaveReply saveAlone(int mode, const QString& table, const QString& key, const QStringList& fields,
                            const QStringList& values)
    {
        // An ordinary invoice request is used for its company and fiscal year only; its tables are
        // then replaced by the single record to be saved.
        FormSaveRequest request = InvoiceRequest(schemaKind, mode, key, Invoice());
        request.tables = {FormSaveTable{table, QString(), fields, {values}}};
        return saveRequest(request);
    }

    bool g() const { return schemaKind == erp::Schema::G; }
};

// Saves lines and ledger rows without their event's form, so the checks can't rely on an event
// being saved around them. They run from event to type to account, and each case passes the steps
// before the one it fails.
TEST_P(AccountRowRulesTest, ALineOrARowOnItsOwnFormIsRefusedForAMissingEventTypeOrAccount)
{
    const erp::PostingNames& n = names();
    // An event of a type that is not there, stored without its form.
    exec(QStringLiteral("INSERT INTO %1 (%2, %3, DATE) VALUES (50, 77, '2024-01-01')")
             .arg(n.event, n.eventKey, n.eventTypeColumn));
    // Event 51 has an existing type, so the line that uses it can fail only for its account.
    exec(QStringLiteral("INSERT INTO %1 (%2, %3, DATE) VALUES (51, 3, '2024-01-01')")
             .arg(n.event, n.eventKey, n.eventTypeColumn));
    const QStringList before = books();
    const QStringList line{n.eventKey, n.accountKey, n.debit};
    const QStringList row{n.accountKey, n.debit, n.companyKey};
    struct Case {
        const char* name;
        QString table;
        QStringList fields, values;
        const char* reason;
    } const cases[] = {
        {"a line of a missing event", n.accountLine, line, {"999", "70.00", "5"}, "Δεν Βρέθηκε το Γεγονός (1024)"},
        {"a line of an event without its type",
         n.accountLine,
         line,
         {"50", "70.00", "5"},
         "Δεν Βρέθηκε ο Τύπος Γεγονότος (1025)"},
        {"a line to a missing account", n.accountLine, line, {"51", "99.99", "5"}, "Δεν Βρέθηκε ο Λογαριασμός (1026)"},
        {"a row to a missing account", n.accountLedger, row, {"99.99", "5", "1"}, "Δεν Βρέθηκε ο Λογαριασμός (1090)"},
        {"a row to an account of movable flag 2",
         n.accountLedger,
         row,
         {"38.00", "5", "1"},
         "O λογαριασμός38.00 δεν επιτρ. να κινηθεί !"},
    };
    for (const Case& c : cases) {
        const FormSaveReply reply = saveAlone(2, c.table, QString(), c.fields, c.values);
        EXPECT_FALSE(reply.ok) << c.name;
        EXPECT_EQ(reply.error, QString::fromUtf8(c.reason)) << c.name;
        EXPECT_EQ(books(), before) << c.name;
        // The line's own table is counted separately, so a line that was stored although its
        // posting was refused would be found.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(n.accountLine)), "0") << c.name;
    }
}

// An amount left empty on the form must reach the ledger as 0 and not as an empty cell.
TEST_P(AccountRowRulesTest, ARowWithEmptyAmountsIsStoredWithZeros)
{
    const erp::PostingNames& n = names();
    const FormSaveReply reply = saveAlone(2, n.accountLedger, QString(),
                                          {n.accountKey, n.debit, n.credit, n.companyKey}, {"70.00", "", "", "1"});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT %2, %3, %4 FROM %1").arg(n.accountLedger, n.accountKey, n.debit, n.credit)),
              QStringList{"70.00|0|0"});
}

TEST_P(AccountRowRulesTest, ADeletedRowChangesNothingElseButSchemaGNotesItsAccount)
{
    const erp::PostingNames& n = names();
    // The row is put in directly, so it has no event, entry or other trace that its deletion could
    // be expected to clear.
    exec(QStringLiteral("INSERT INTO %1 (%1, %2, %3, %4, %5) VALUES (7, '70.00', 5, 0, 1)")
             .arg(n.accountLedger, n.accountKey, n.debit, n.credit, n.companyKey));
    if (g()) {
        exec(QStringLiteral("UPDATE %1 SET %2 = '70' WHERE %1 = '70.00'").arg(n.account, n.accountParent));
        // Emptied after the setup so that whatever is found there at the end was written by the
        // delete itself.
        exec(QStringLiteral("DELETE FROM %1").arg(n.touchedAccounts));
    }
    QStringList expected = books();
    // The expected books are the present ones less the deleted row, found by its key 7 and account
    // at the start of the line. The filter depends on books() listing the key first and the
    // account second.
    expected.removeIf([](const QString& line) { return line.startsWith(u"7|70.00|"); });
    const FormSaveReply reply = saveAlone(3, n.accountLedger, QStringLiteral("7"), {n.accountKey}, {"70.00"});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(n.accountLedger)), "0");
    EXPECT_EQ(books(), expected);
    // Schema G notes the account together with its parent, here 70, which was set on the account
    // above for this purpose.
    if (g()) {
        EXPECT_EQ(rows(QStringLiteral("SELECT %2, %3 FROM %1").arg(n.touchedAccounts, n.accountKey, n.accountParent)),
                  QStringList{"70.00|70"});
    }
}

// A line's goods columns are copied to the ledger row it posts. In schema G the project goes along
// too, unless the server's registry key name is VARDEN.
TEST_P(AccountRowRulesTest, AnAccountLinesRowTakesItsGoodsColumnsAndSchemaGItsProjectButAtVarden)
{
    const erp::PostingNames& n = names();
    // Line columns, then the ledger row's columns they go to.
    const QStringList lineColumns = g() ? QStringList{"EIDH0", "APOTH", "X_POS", "P_POS", "MISTH", "PAG", "ERGO"}
                                        : QStringList{"OV_GOOD", "OV_WAREHOUSE", "DEBIT_Q", "GREDIT_Q"};
    // In schema A the warehouse changes its name on the way, from OV_WAREHOUSE on the line to
    // WAREHOUSE on the row; schema G uses the same names on both.
    const QStringList rowColumns = g() ? lineColumns : QStringList{"OV_GOOD", "WAREHOUSE", "DEBIT_Q", "GREDIT_Q"};
    const QStringList values = g() ? QStringList{"1", "2", "3", "0", "4", "5", "6"} : QStringList{"1", "2", "3", "0"};
    struct Case {
        const char* registryKeyName;
        QString project;  // the row's ERGO (schema G)
    } const cases[] = {{"ORVO", "6"}, {"VARDEN", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registryKeyName);
        // The name is switched between two saves on the same server, so it has to be read at each
        // posting.
        server->RegistryKeyName = QLatin1String(c.registryKeyName);
        Invoice invoice;
        invoice.type = QStringLiteral("3");
        invoice.customer = QStringLiteral("201");
        // With no amounts in the header, the 10 against 10 of the lines is all there is to post,
        // and it is enough for the event not to count as zero.
        invoice.net = invoice.vat = QStringLiteral("0");
        FormSaveRequest request = InvoiceRequest(schemaKind, 2, QString(), invoice);
        FormSaveTable lines{n.accountLine, n.eventKey, {n.accountKey, n.debit, n.credit}, {}};
        lines.fields += lineColumns;
        lines.rows << QStringList{"70.00", "10", "0"} + values;
        // The second line only balances the first. Its extra cells are empty strings, as many as
        // there are extra columns, so that the row still matches the field list.
        lines.rows << QStringList{"54.00", "0", "10"} + QStringList(values.size());
        request.tables << lines;
        const FormSaveReply reply = saveRequest(request);
        ASSERT_TRUE(reply.ok) << reply.error.toStdString();
        QStringList expected = values;
        // Only schema G has a project, and it is the last of the columns; the schema A expectation
        // is the same under both names.
        if (g())
            expected.last() = c.project;
        EXPECT_EQ(rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4 AND %5 = '70.00'")
                           .arg(rowColumns.join(u','), n.accountLedger, n.eventKey, reply.key, n.accountKey)),
                  QStringList{expected.join(u'|')});
    }
}

// Runs every test of the suite once for each schema.
INSTANTIATE_TEST_SUITE_P(BothSchemas, AccountRowRulesTest, ::testing::Values(erp::Schema::G, erp::Schema::A),
                         [](const ::testing::TestParamInfo<erp::Schema>& info) {
                             // GoogleTest needs a unique suffix of letters, digits or underscores
                             // for each instance, so the schema's name is used in place of a bare
                             // index.
                             return std::string("Schema") + erp::SchemaName(info.param);
                         });

}  // namespace
}  // namespace zentra::test
