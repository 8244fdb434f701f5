/*
 * Compares dates as day numbers, held in doubles, with limits read from the database, where an
 * empty value counts as 0. The SELECTs run through Query, and a date that is not allowed ends in
 * refuse(), which raises with the user's message; IsDateInLockRanges alone just answers yes or no.
 * The form's check finds the type and date in the form's record and passes them on to the lock
 * check. The period check can also write: for an event without a period it picks one and stores it
 * in the record. Nothing is kept between calls.
 */
#include "erp/posting_dates.h"

#include "erp/posting_schema.h"
#include "erp/posting_sql.h"

#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/db/dataset.h"
#include "platform/db/dialect_column_names.h"
#include "platform/db/field.h"
#include "script/format_bridge.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/table_builtins.h"

#include <optional>

namespace zentra {

namespace {

using Row = QHash<QString, QString>;

// A date column's value as a day number: a date field gives its day number, a text its
// date, a number itself.
double dayNumber(db::Field& field)
{
    const QString text = field.asString();
    // An empty value becomes 0, and the checks below rely on that: they test bounds with "> 0" to
    // tell a filled one from an unfilled one.
    if (text.isEmpty())
        return 0;
    double value = 0;
    // Text that parses as a number in the application's format is already the day number; other
    // text, such as a written date, is left to the field's own conversion.
    if (TryStrToFloatApp(text, value, AppFormatSettings()))
        return value;
    return field.asFloat();
}

// A SELECT that is run as it is constructed, so the object already stands on its first row, if
// there is one. day() and text() read the current row, so callers test atRow() first.
struct Query {
    explicit Query(TZThread& session, QStringList sql) : q(&session)
    {
        q.SQL = std::move(sql);
        q.Activate(true);
    }
    bool atRow() const { return !q.isEmpty() && !q.eof(); }
    double day(const char* name) { return dayNumber(q.fieldByName(QString::fromLatin1(name))); }
    QString text(const char* name) { return q.fieldByName(QString::fromLatin1(name)).asString(); }
    TZQuery q;
};

[[noreturn]] void refuse(const QString& message, TZThread& session)
{
    raise_exception(message, &session);
    throw Exception(message);  // not reached: raise_exception raises for a message
}

QString key(const QString& text)
{
    // The result is pasted into SQL text, so it goes through an integer first: "42" stays 42,
    // while an empty or non-numeric text becomes 0 and cannot alter the statement.
    return QString::number(StrToInt64Safe(text, 0));
}

}  // namespace

bool IsDateInLockRanges(double date, TZThread& session)
{
    Query locks(session, {QStringLiteral("SELECT * FROM EVENT_LCK")});
    // Without a row in EVENT_LCK nothing is locked. Note the sense of the result: true means the
    // date is free, false that it is locked.
    if (!locks.atRow())
        return true;
    for (int i = 1; i <= 5; ++i) {
        const double d1 = dayNumber(locks.q.fieldByName(QStringLiteral("DRANGE%1_D1").arg(i)));
        const double d2 = dayNumber(locks.q.fieldByName(QStringLiteral("DRANGE%1_D2").arg(i)));
        // A range with only one bound filled locks nothing. Both ends are included: with 45000 to
        // 45030, day 45030 is locked and 45031 is free.
        if (d1 > 0 && d2 > 0 && d1 <= date && date <= d2)
            return false;
    }
    return true;
}

bool CheckEventDateLock(const QString& eventType, double eventDate, TZThread& session)
{
    Query type(session, {QStringLiteral("SELECT OIKONOM_FLAG FROM T_EVENT WHERE T_EVENT = %1").arg(key(eventType))});
    // Only a type that is found can be exempt, and an empty flag counts as 0. An unknown type goes
    // on to the range check like any other.
    if (type.atRow() && StrToInt64Safe(type.text("OIKONOM_FLAG"), 0) == 0)
        return true;
    if (!IsDateInLockRanges(eventDate, session))
        refuse(QStringLiteral("Η ημερομηνία του γεγονότος είναι εκτός ορίων !"), session);
    return true;
}

namespace {

// A form that edits a record another form saves: one of its groups opened from the schema
// links to an editing group of the same table. That other form's close checks the date.
bool editsALinkedRecord(const TDForm& form)
{
    const auto linkedToAnEditor = [](const TDataPanel& group) {
        const TDataPanel* linked = group.LinkedGroup();
        // All the conditions must hold: the group was opened from the application's schema, it has
        // a linked group, both show the same table, and the linked one is in an editing, appending
        // or browse-editing task.
        return group.SourceKind == TGroupSource::Application && linked && linked->Table == group.Table
               && (linked->Task == TTask::ptEdit || linked->Task == TTask::ptAppend
                   || linked->Task == TTask::ptBrowseEdit);
    };
    for (const TDataPanel* group : form.DataGroups()) {
        if (linkedToAnEditor(*group))
            return true;
        // The search goes one level down, to the direct children of each data group.
        for (const TDataPanel* child : group->Children())
            if (linkedToAnEditor(*child))
                return true;
    }
    return false;
}

}  // namespace

bool CheckFormEventDateLock(TDForm& form, TZThread& session)
{
    TDataPanel* group = form.DataGroups().empty() ? nullptr : form.DataGroups().front();
    const TSTable* table = group ? group->TableAt(0) : nullptr;
    db::Dataset* record = group ? group->MainRows() : nullptr;
    // The null tests come first because a form without data groups leaves both pointers null, and
    // the name is read from the table. Such a form passes, as nothing of EVENT is being saved
    // through it.
    if (!table || !record || table->name.compare(QLatin1String("EVENT"), Qt::CaseInsensitive) != 0
        || editsALinkedRecord(form))
        return true;
    const QString dateColumn = session.SqlFlavour == u"ORACLE" ? QStringLiteral("DATE_ORCL") : QStringLiteral("DATE");
    db::Field* date = record->findField(dateColumn);
    db::Field* type = record->findField(QStringLiteral("T_EVENT"));
    // A record lacking the type column is checked as type 0. One lacking the date column is
    // checked as day 0, which no range can hold since its lower bound must be above 0.
    return CheckEventDateLock(type ? type->asString() : QString(), date ? dayNumber(*date) : 0, session);
}

namespace {

// The period check's refusals; schema A says most of them in English, translated for the
// user's language where it always was.
struct PeriodMessages {
    QString outsideUse, noUse, outsidePeriod, noProperPeriod, noPeriod;
};

PeriodMessages periodMessages(erp::Schema schema, TZThread& session)
{
    if (schema == erp::Schema::G)
        return {QStringLiteral("Η ημερομηνία είναι εκτός χρήσης !"), QStringLiteral("Δεν έχει ορισθεί χρήση !"),
                QStringLiteral("Η ημερομηνία είναι εκτός Περιόδου !"),
                QStringLiteral("Δέν ορίσθηκε κατάλληλη ημερομηνία ή περίοδος !"),
                QStringLiteral("Δέν έχει καθορισθεί Περίοδος !")};
    return {TranslateText(&session, QStringLiteral("Date is invalid for this fiscal period !")),
            QStringLiteral("Δεν έχει ορισθεί χρήση !"), QStringLiteral("Date is invalid for this fiscal period !"),
            TranslateText(&session, QStringLiteral("Not defined proper date or period !")),
            TranslateText(&session, QStringLiteral("Undefined accounting period !"))};
}

}  // namespace

bool CheckDocumentPeriod(db::Dataset& record, const QString& fiscalUse, TZThread& session)
{
    // Fixes the schema to G; the rules themselves are in CheckEventPeriod.
    return CheckEventPeriod(erp::Schema::G, record, fiscalUse, session);
}

bool CheckEventPeriod(erp::Schema schema, db::Dataset& record, const QString& fiscalUse, TZThread& session)
{
    const erp::PostingNames& n = erp::NamesOf(schema);
    const PeriodMessages says = periodMessages(schema, session);
    const QString dateColumn = db::DialectColumnName(QStringLiteral("DATE"), session.SqlFlavour);
    const double date = dayNumber(record.fieldByName(dateColumn));
    const qint64 period = StrToInt64Safe(record.fieldByName(n.eventPeriod).asString(), 0);
    // One template serves both the fiscal use and the period. %3 stands for the table and also for
    // its key column, which has the same name; %4 is the key's value.
    const QString days = QStringLiteral("SELECT %1 AS D1, %2 AS D2 FROM %3 WHERE %3 = %4");
    // The text "0" means that no fiscal use is set. The branches below then refuse a record that
    // names a period with noUse, and one whose period is 0 with noPeriod.
    if (fiscalUse != u"0") {
        Query use(session, {days.arg(n.useFirst, n.useLast, n.fiscalUse, key(fiscalUse))});
        // A fiscal use that is not found gets the bounds 0 and 0, so any real date falls outside
        // it and is refused.
        const double d1 = use.atRow() ? use.day("D1") : 0, d2 = use.atRow() ? use.day("D2") : 0;
        if (date > d2 || date < d1)
            refuse(says.outsideUse, session);
    } else if (period >= 1) {
        refuse(says.noUse, session);
    } else if (period == 0) {
        refuse(says.noPeriod, session);
    }
    // A period already on the record is only verified, never replaced: its bounds are inclusive,
    // and the function leaves here by returning or by raising. What follows is for records without
    // one.
    if (period > 0) {
        // The first arg call takes three texts and fills %1 to %3, which leaves %4 for the
        // period's number in the second call.
        Query per(session, {days.arg(n.useFirst, n.useLast, n.period).arg(period)});
        const double d1 = per.atRow() ? per.day("D1") : 0, d2 = per.atRow() ? per.day("D2") : 0;
        if (d1 <= date && date <= d2)
            return true;
        refuse(says.outsidePeriod, session);
    }
    // Choose the period: the last row of the fiscal use whose period holds the date and
    // is not special.
    const QString literal = erp::posting_sql::DateLiteral(date, session.SqlFlavour);
    const QString& p = n.period;
    const QString& u = n.fiscalUse;
    // Joins each period to its fiscal use and keeps the periods whose first day is not after the
    // date and whose last day is not before it. Periods of every use come back; the loop narrows
    // them to the wanted one.
    Query periods(session, {QStringLiteral("SELECT %1.%1, %1.%2, %2.%3, %2.%4,").arg(p, u, n.useFirst, n.useLast),
                            QStringLiteral("%1.SPEC_FLAG FROM %1, %2").arg(p, u),
                            QStringLiteral("WHERE (%2.%2 = %1.%2) AND (%1.%3 >= %4)").arg(p, u, n.useLast, literal),
                            QStringLiteral("AND (%1.%2 <= %3)").arg(p, n.useFirst, literal)});
    std::optional<QString> chosen;
    int position = 0;
    for (; periods.atRow(); periods.q.next(), ++position) {
        if (periods.q.fieldByName(u).asString() != fiscalUse)
            continue;
        // position counts the rows of other uses too, since the loop header advances it even after
        // a continue. A row of this use at index 10 is still accepted; at index 11 or later it
        // raises.
        if (position > 10)
            throw Exception(QStringLiteral("Range check error"));
        // Flags 1, 2 and 3 mark special periods, which are passed over. Each later ordinary row
        // overwrites chosen, which is how the last one wins.
        const QString flag = periods.text("SPEC_FLAG").left(20);
        if (flag != u"1" && flag != u"2" && flag != u"3")
            chosen = periods.q.fieldByName(p).asString().left(20);
    }
    if (!chosen)
        refuse(says.noProperPeriod, session);
    // The field can be set only while the record is in edit or insert state, so a record that is
    // merely being browsed is put into edit first.
    if (record.state() != db::Dataset::State::Edit && record.state() != db::Dataset::State::Insert)
        record.edit();
    record.fieldByName(n.eventPeriod).setAsString(*chosen);
    // A chosen key that is empty, zero or not a number is no usable period, so the write is
    // refused although the field has just been set.
    if (StrToInt64Safe(*chosen, 0) == 0)
        refuse(says.noPeriod, session);
    return true;
}

void CheckJournalOpen(const QString& fiscalUse, const QString& journal, const QString& date1, const QString& date2,
                      TZThread& session)
{
    // An empty, zero or non-numeric journal means there is no journal to check.
    if (StrToInt64Safe(journal, 0) == 0)
        return;
    const FormatSettings& fs = AppFormatSettings();
    Query state(session, {QStringLiteral("SELECT APO, EOS, KLEISIMO"), QStringLiteral("FROM HMER_XRHSHS"),
                          QStringLiteral("WHERE (XRHSH = %1) AND ( HMER = %2)").arg(key(fiscalUse), key(journal))});
    if (!state.atRow())
        return;
    // APO and EOS bound the printed days and KLEISIMO is the closing day. An empty one reads as 0,
    // which switches off the tests that need it.
    const double from = state.day("APO"), to = state.day("EOS"), closing = state.day("KLEISIMO");
    const QString texts[] = {date1, date2};
    // Both dates are tested against the printed days before either is tested against the closing,
    // so the message about printing comes first when both would apply.
    for (const QString& text : texts) {
        const double d = StrToDateApp(text, 0, fs);
        if (d > 0 && from > 0 && to > 0 && from <= d && d <= to)
            refuse(QStringLiteral("Το Ημερολόγιο έχει εκτυπωμένη την ") + text + QStringLiteral(" !"), session);
    }
    for (const QString& text : texts) {
        const double d = StrToDateApp(text, 0, fs);
        // Exactly 15 days before the closing is still allowed. With a closing on day 45100, day
        // 45085 passes and 45084, which is 16 days before, is refused.
        if (d > 0 && from > 0 && closing > 0 && closing - d > 15)
            refuse(QStringLiteral("Το Ημερολόγιο έχει κλειδωμένη την ") + text + QStringLiteral(" !"), session);
    }
}

}  // namespace zentra
