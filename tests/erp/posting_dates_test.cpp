// The posting date checks on a real database: lock ranges, fiscal uses and periods,
// journal days; a refused post leaves no row.

#include "builtins/data/coded_numbers.h"
#include "erp/posting_dates.h"
#include "platform/base/day_number.h"
#include "storage/tables/ztable.h"
#include "tests/builtins/builtins_fixture.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Gives a calendar date as the day number the date checks take, on the scale a DATE field's
// asFloat() has in the posting hook below; 2024-01-01 is 45292.
double day(int y, int m, int d)
{
    return daynum::fromDate(QDate(y, m, d));
}

// Runs f and turns its outcome into one string, so a test can compare refusals and successes
// alike: the text of the exception, read as UTF-8 because the messages are Greek, or "accepted"
// when nothing was thrown. Anything not derived from std::exception passes through and fails the
// test.
QString message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("accepted");
}

class PostingDatesTest : public test::BuiltinsFixture {
protected:
    void SetUp() override
    {
        BuiltinsFixture::SetUp();
        // A fatal failure or skip in the base SetUp only returns from that function, so it has to
        // be tested here before the tables are created.
        if (HasFatalFailure() || IsSkipped())
            return;
        exec("CREATE TABLE EVENT_LCK (ID INTEGER PRIMARY KEY, DRANGE1_D1 DATETIME, DRANGE1_D2 DATETIME, "
             "DRANGE2_D1 DATETIME, DRANGE2_D2 DATETIME, DRANGE3_D1 DATETIME, DRANGE3_D2 DATETIME, "
             "DRANGE4_D1 DATETIME, DRANGE4_D2 DATETIME, DRANGE5_D1 DATETIME, DRANGE5_D2 DATETIME)");
        // Only range 1 is complete and locks January. Range 2 has just a start, range 3 just an
        // end, and 4 and 5 are null, so none of these may lock a day.
        exec("INSERT INTO EVENT_LCK (ID, DRANGE1_D1, DRANGE1_D2, DRANGE2_D1, DRANGE3_D2) "
             "VALUES (1, '2024-01-01', '2024-01-31', '2024-06-01', '2024-06-30')");
        exec("CREATE TABLE T_EVENT (T_EVENT INTEGER PRIMARY KEY, OIKONOM_FLAG INTEGER)");
        exec("INSERT INTO T_EVENT VALUES (1, 0)");
        exec("INSERT INTO T_EVENT VALUES (2, 1)");
        exec("CREATE TABLE XRHSH (XRHSH INTEGER PRIMARY KEY, D1 DATETIME, D2 DATETIME)");
        exec("INSERT INTO XRHSH VALUES (7, '2024-01-01', '2024-12-31')");
        exec("CREATE TABLE PER (PER INTEGER PRIMARY KEY, XRHSH INTEGER, D1 DATETIME, D2 DATETIME, SPEC_FLAG "
             "VARCHAR(2))");
        // The three periods overlap in March on purpose: 70 spans the quarter, 71 and 72 only
        // March. Flags '0' and '' both count as ordinary while '2' is special, so a choice for a
        // March date must settle on 71.
        exec("INSERT INTO PER VALUES (70, 7, '2024-01-01', '2024-03-31', '0')");
        exec("INSERT INTO PER VALUES (71, 7, '2024-03-01', '2024-03-31', '')");
        exec("INSERT INTO PER VALUES (72, 7, '2024-03-01', '2024-03-31', '2')");
        exec("CREATE TABLE HMER_XRHSHS (XRHSH INTEGER, HMER INTEGER, APO DATETIME, EOS DATETIME, KLEISIMO DATETIME)");
        // Journal 3 of use 7 is printed for the whole of February, and its KLEISIMO date, 31 May,
        // is the day the lock is counted back from.
        exec("INSERT INTO HMER_XRHSHS VALUES (7, 3, '2024-02-01', '2024-02-29', '2024-05-31')");
        exec("CREATE TABLE EVENT (EVENT INTEGER PRIMARY KEY AUTOINCREMENT, T_EVENT INTEGER, PER INTEGER, "
             "DATE DATETIME)");
    }
};

TEST_F(PostingDatesTest, LockRangesCountOnlyWithBothBounds)
{
    EXPECT_FALSE(IsDateInLockRanges(day(2024, 1, 1), *ctx));  // a bound lies inside
    EXPECT_FALSE(IsDateInLockRanges(day(2024, 1, 31), *ctx));
    EXPECT_TRUE(IsDateInLockRanges(day(2024, 2, 1), *ctx));
    EXPECT_TRUE(IsDateInLockRanges(day(2024, 6, 15), *ctx));  // ranges 2 and 3 lack a bound
    EXPECT_EQ(message([&] { CheckEventDateLock("2", day(2024, 1, 10), *ctx); }),
              QStringLiteral("Η ημερομηνία του γεγονότος είναι εκτός ορίων !"));
    // The refusal is thrown and its text is also left in the context, so both are checked.
    EXPECT_EQ(ctx->LastError, QStringLiteral("Η ημερομηνία του γεγονότος είναι εκτός ορίων !"));
    EXPECT_TRUE(CheckEventDateLock("1", day(2024, 1, 10), *ctx));  // OIKONOM_FLAG 0: exempt
    EXPECT_TRUE(CheckEventDateLock("2", day(2024, 2, 10), *ctx));
}

// Each of the five ranges locks its days, both bounds included, the last range as well;
// no lock row locks nothing.
TEST_F(PostingDatesTest, EachOfTheFiveRangesLocksItsDays)
{
    for (int range = 1; range <= 5; ++range) {
        SCOPED_TRACE(range);
        exec("DELETE FROM EVENT_LCK");
        // One arg() call fills both places of %1, so range 3 sets DRANGE3_D1 and DRANGE3_D2 and
        // leaves the other four ranges null.
        exec(QStringLiteral("INSERT INTO EVENT_LCK (ID, DRANGE%1_D1, DRANGE%1_D2) VALUES (1, '2024-09-10', "
                            "'2024-09-20')")
                 .arg(range));
        EXPECT_TRUE(IsDateInLockRanges(day(2024, 9, 9), *ctx));
        EXPECT_FALSE(IsDateInLockRanges(day(2024, 9, 10), *ctx));
        EXPECT_FALSE(IsDateInLockRanges(day(2024, 9, 20), *ctx));
        EXPECT_TRUE(IsDateInLockRanges(day(2024, 9, 21), *ctx));
    }
    // 15 September lies inside the range the last pass stored, so the row must go before an empty
    // table can be shown to lock nothing.
    exec("DELETE FROM EVENT_LCK");
    EXPECT_TRUE(IsDateInLockRanges(day(2024, 9, 15), *ctx));
}

TEST_F(PostingDatesTest, APostIntoALockedRangeIsRefusedAndWritesNothing)
{
    TZTable events(ctx);
    events.SetTableName(QStringLiteral("EVENT"));
    events.Activate(true);
    // The checks run inside the post, before the row is written, so an exception from either one
    // stops the insert. The period check gets the record itself because it may fill in PER.
    events.events().beforePost = [this](db::Dataset& record) {
        CheckEventDateLock(record.fieldByName("T_EVENT").asString(), record.fieldByName("DATE").asFloat(), *ctx);
        CheckDocumentPeriod(record, QStringLiteral("7"), *ctx);
    };
    events.append();
    events.fieldByName("T_EVENT").setAsInteger(2);
    events.fieldByName("PER").setAsInteger(0);
    events.fieldByName("DATE").setValue(QDate(2024, 1, 15));
    EXPECT_EQ(message([&] { events.post(); }), QStringLiteral("Η ημερομηνία του γεγονότος είναι εκτός ορίων !"));
    // The refused record is still pending in the dataset and is dropped before the count and the
    // next append.
    events.cancel();
    EXPECT_EQ(row("SELECT COUNT(*) FROM EVENT"), QStringLiteral("0"));

    // A date outside the locks: the period is chosen (the later ordinary one) and the row posted.
    events.append();
    events.fieldByName("T_EVENT").setAsInteger(2);
    // -1 stands for no period, as 0 does. Periods 70 and 71 both hold 15 March, and the stored 71
    // shows that the choice reached the record before it was written.
    events.fieldByName("PER").setAsInteger(-1);
    events.fieldByName("DATE").setValue(QDate(2024, 3, 15));
    EXPECT_EQ(message([&] { events.post(); }), QStringLiteral("accepted"));
    EXPECT_EQ(row("SELECT COUNT(*), MAX(PER) FROM EVENT"), QStringLiteral("1|71"));
}

TEST_F(PostingDatesTest, FiscalUseAndPeriodMessages)
{
    TZTable events(ctx);
    events.SetTableName(QStringLiteral("EVENT"));
    events.Activate(true);
    // Calls the period check directly on a pending record and then cancels it, so no case leaves a
    // row behind or affects the next one.
    const auto check = [&](const char* use, int per, QDate date) {
        events.append();
        events.fieldByName("PER").setAsInteger(per);
        events.fieldByName("DATE").setValue(date);
        const QString m = message([&] { CheckDocumentPeriod(events, QString::fromLatin1(use), *ctx); });
        events.cancel();
        return m;
    };
    EXPECT_EQ(check("7", 0, QDate(2025, 1, 5)), QStringLiteral("Η ημερομηνία είναι εκτός χρήσης !"));
    // With use 0 the message depends on PER: a positive one reports the missing use, -1 an
    // unsuitable date or period, and 0 a missing period.
    EXPECT_EQ(check("0", 3, QDate(2024, 3, 5)), QStringLiteral("Δεν έχει ορισθεί χρήση !"));
    EXPECT_EQ(check("0", 1, QDate(2024, 3, 5)), QStringLiteral("Δεν έχει ορισθεί χρήση !"));
    EXPECT_EQ(check("0", -1, QDate(2024, 3, 5)), QStringLiteral("Δέν ορίσθηκε κατάλληλη ημερομηνία ή περίοδος !"));
    EXPECT_EQ(check("0", 0, QDate(2024, 3, 5)), QStringLiteral("Δέν έχει καθορισθεί Περίοδος !"));
    EXPECT_EQ(check("7", 70, QDate(2024, 3, 5)), QStringLiteral("accepted"));
    // 5 April is within use 7 but past 31 March, the end of period 70, so the period's message
    // comes and not the use's.
    EXPECT_EQ(check("7", 70, QDate(2024, 4, 5)), QStringLiteral("Η ημερομηνία είναι εκτός Περιόδου !"));
    EXPECT_EQ(check("7", 0, QDate(2024, 5, 5)), QStringLiteral("Δέν ορίσθηκε κατάλληλη ημερομηνία ή περίοδος !"));
    // The first and last days of a period and of a use are inside them.
    EXPECT_EQ(check("7", 70, QDate(2024, 1, 1)), QStringLiteral("accepted"));
    EXPECT_EQ(check("7", 70, QDate(2024, 3, 31)), QStringLiteral("accepted"));
    // The last day of the use passes the use check; it is refused only because no period holds a
    // December date.
    EXPECT_EQ(check("7", 0, QDate(2024, 12, 31)), QStringLiteral("Δέν ορίσθηκε κατάλληλη ημερομηνία ή περίοδος !"));

    // Without a period the last ordinary period of the use that holds the date is chosen:
    // 70 and 71 hold it, 72 to 74 too but they are special, one of each flag, and 75 is
    // another use's; a period's first and last days are its own.
    exec("INSERT INTO PER VALUES (73, 7, '2024-03-01', '2024-03-31', '1')");
    exec("INSERT INTO PER VALUES (74, 7, '2024-03-01', '2024-03-31', '3')");
    exec("INSERT INTO XRHSH VALUES (8, '2024-01-01', '2024-12-31')");
    exec("INSERT INTO PER VALUES (75, 8, '2024-03-01', '2024-03-31', '0')");
    const auto chosen = [&](QDate date) {
        events.append();
        events.fieldByName("PER").setAsInteger(0);
        events.fieldByName("DATE").setValue(date);
        const QString m = message([&] { CheckDocumentPeriod(events, QStringLiteral("7"), *ctx); });
        // PER has to be read before cancel() discards the record. The result joins message and
        // key, as in "accepted 71".
        const QString per = events.fieldByName("PER").asString();
        events.cancel();
        return QStringLiteral("%1 %2").arg(m, per);
    };
    // Before March only 70 (flag "0", ordinary) holds the date, the use's first day too.
    EXPECT_EQ(chosen(QDate(2024, 3, 1)), "accepted 71");
    EXPECT_EQ(chosen(QDate(2024, 3, 5)), "accepted 71");
    EXPECT_EQ(chosen(QDate(2024, 3, 31)), "accepted 71");
    EXPECT_EQ(chosen(QDate(2024, 2, 15)), "accepted 70");
    EXPECT_EQ(chosen(QDate(2024, 1, 1)), "accepted 70");
    // A period keyed 0 is no period.
    exec("INSERT INTO PER VALUES (0, 7, '2024-12-01', '2024-12-31', '')");
    // Period 0 does hold this date, yet its key reads as none, so the message differs from the one
    // for a date no period holds.
    EXPECT_EQ(chosen(QDate(2024, 12, 15)), "Δέν έχει καθορισθεί Περίοδος ! 0");
    // The periods that hold the date are read eleven at most.
    for (int per = 80; per <= 90; ++per)
        exec(QStringLiteral("INSERT INTO PER VALUES (%1, 7, '2024-11-01', '2024-11-30', '')").arg(per));
    // Periods 80 to 90 are exactly eleven, and the last, 90, is chosen.
    EXPECT_EQ(chosen(QDate(2024, 11, 15)), "accepted 90");
    exec("INSERT INTO PER VALUES (91, 7, '2024-11-01', '2024-11-30', '')");
    // The twelfth matching period raises an error instead of being ignored, and PER stays 0.
    EXPECT_EQ(chosen(QDate(2024, 11, 15)), "Range check error 0");
}

TEST_F(PostingDatesTest, JournalDaysPrintedThenLocked)
{
    const auto check = [&](const QString& d1, const QString& d2) {
        return message([&] { CheckJournalOpen(QStringLiteral("7"), QStringLiteral("3"), d1, d2, *ctx); });
    };
    EXPECT_EQ(check("10/02/2024", ""), QStringLiteral("Το Ημερολόγιο έχει εκτυπωμένη την 10/02/2024 !"));
    // From 15 May to 31 May is 16 days, which is locked; 16 May is 15 days away and still open.
    EXPECT_EQ(check("", "15/05/2024"), QStringLiteral("Το Ημερολόγιο έχει κλειδωμένη την 15/05/2024 !"));  // 16 days
    EXPECT_EQ(check("16/05/2024", ""), QStringLiteral("accepted"));                                        // 15 days
    // 1 April is 60 days before 31 May and would be locked by itself. The printed message for the
    // second date shows that both dates are tested against the printed days before either is
    // tested for the lock.
    EXPECT_EQ(check("01/04/2024", "10/02/2024"), QStringLiteral("Το Ημερολόγιο έχει εκτυπωμένη την 10/02/2024 !"));
    // The same day is refused for journal 3. Journal 0 means none, and journal 9 has no row for
    // this use, so neither restricts the date.
    EXPECT_EQ(message([&] { CheckJournalOpen("7", "0", "10/02/2024", "", *ctx); }), QStringLiteral("accepted"));
    EXPECT_EQ(message([&] { CheckJournalOpen("7", "9", "10/02/2024", "", *ctx); }), QStringLiteral("accepted"));
}

TEST_F(PostingDatesTest, NextCodeOfASeries)
{
    // No code fits the mask yet, so the series starts at 1, padded to the four underscores.
    EXPECT_EQ(GetNextMasked("", "ITEM", "ICODE", "INV-____", "1", ctx), QStringLiteral("INV-0001"));
    exec("INSERT INTO ITEM (ICODE, DESCR) VALUES ('INV-0041', 'a')");
    exec("INSERT INTO ITEM (ICODE, DESCR) VALUES ('INV-0009', 'b')");
    exec("INSERT INTO ITEM (ICODE, DESCR) VALUES ('XYZ-0099', 'c')");
    // The highest number within the mask counts, not the last row inserted: 41 gives 42, while 9
    // and the XYZ series have no effect.
    EXPECT_EQ(GetNextMasked("", "ITEM", "ICODE", "INV-____", "1", ctx), QStringLiteral("INV-0042"));
    // A code that is already filled in comes back unchanged.
    EXPECT_EQ(GetNextMasked("KEEP", "ITEM", "ICODE", "INV-____", "1", ctx), QStringLiteral("KEEP"));
    EXPECT_THROW(GetNextMasked("", "ITEM; DROP TABLE CUST", "ICODE", "INV-____", "1", ctx), std::exception);
    // Reached from scripts through the library routines, after script procedures.
    run(QStringLiteral("code = GetNextMasked(\"\", \"ITEM\", \"ICODE\", \"INV-____\", \"1\")"));
    // Asking for a code reserves nothing: with no row added since, the script gets the same 0042.
    EXPECT_EQ(var(QStringLiteral("code")), QStringLiteral("INV-0042"));
}

}  // namespace
}  // namespace zentra
