/*
 * Carries an event header through its write, from the defaults filled in before it to the books
 * and ledgers written after it. EventBeforeWrite clears the ledger rows the event had, completes
 * the header and leaves the partners, entry keys, journals and write state in run.context.
 * EventAfterPost works from that context rather than deriving it again, so it must follow
 * EventBeforeWrite on the same run; it writes the company entries, the amount line, the counters
 * and the account legs. The two checks, of balance and of amounts, read the ledgers back and so
 * belong after the legs are posted. The remaining functions serve single rows of the amount line,
 * the ledgers and the company entries.
 */
#include "erp/event_header_posting.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "erp/account_legs.h"
#include "erp/analytic_accounts.h"
#include "erp/goods_schema.h"
#include "erp/partner_balances.h"
#include "erp/partner_legs.h"
#include "erp/posting_dates.h"
#include "erp/posting_messages.h"
#include "erp/posting_sql.h"
#include "erp/posting_tables.h"
#include "erp/secondary_legs.h"
#include "erp/security_records.h"
#include "platform/base/exception.h"
#include "platform/db/dataset.h"
#include "platform/db/dialect_column_names.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/tables/ztable.h"

#include <QSet>

namespace zentra::erp {

namespace {

// Records are read under upper-case column names, so a name from PostingNames has to pass through
// here before it is used as a key.
QString upper(const QString& name)
{
    return name.toUpper();
}

// An absent key gives an empty record without a query; callers test isEmpty() and so treat no key
// and no row alike.
Record rowByKey(PostingRun& run, const QString& table, const QString& key)
{
    if (IsNoKey(key))
        return {};
    return RowByKey(run.context, run.session, table, key);
}

// The own company whose partner record is the partner; empty when it is none.
QString companyOfPartner(PostingRun& run, const QString& partner)
{
    if (IsNoKey(partner))
        return {};
    const PostingNames& n = run.names;
    // Kept for the set while the companies are not written: each side of each event asks.
    return KeptRow(run.context, run.session, n.company,
                   QStringLiteral("SELECT %1 FROM %2 WHERE (%3 = :P)").arg(n.companyKey, n.company, n.companyPartner),
                   {partner})
        .value(n.companyKey.toUpper());
}

// The stored value is cut to a whole currency key. EventAfterPost takes 0 to mean that the side
// has no currency and borrows the other side's.
int companyCurrency(PostingRun& run, const QString& company)
{
    const PostingNames& n = run.names;
    const QString column = run.schema == Schema::A ? n.currencyColumn : QStringLiteral("NOM");
    const QString value = QueryValue(
        &run.session, QStringLiteral("SELECT %1 FROM %2 WHERE (%3 = :C)").arg(column, n.companyDetails, n.companyKey),
        {company});
    return int(Amount::FromText(value).units() / Amount::Scale);
}

// The number pattern of a currency: its own in schema G, made from its minor unit in A.
QString currencyPattern(PostingRun& run, int currency)
{
    const PostingNames& n = run.names;
    const QString value =
        QueryValue(&run.session, QStringLiteral("SELECT %1 FROM %2 WHERE (%2 = :C)").arg(n.currencyPattern, n.currency),
                   {QString::number(currency)});
    if (run.schema == Schema::G)
        return value;
    // A minor unit of 2 gives "%12.2f".
    return QStringLiteral("%12.") + QString::number(int(Amount::FromText(value).units() / Amount::Scale)) + u'f';
}

// Reads text as a fixed-point amount and drops the fraction toward zero, so 12.7 gives 12. The
// flags, kinds, journals and counters of the header go through it.
int wholeNumber(const QString& text)
{
    return int(Amount::FromText(text).units() / Amount::Scale);
}

QString dateColumn(PostingRun& run)
{
    return db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour);
}

// A closed event keeps what is stored: the changes pending on its record are put back.
void restoreStoredValues(PostingRun& run, TSTable& header)
{
    const QString key = FieldText(header, run.names.eventKey);
    const Record stored = rowByKey(run, run.names.event, key);
    for (int i = 0; i < header.fldcount; ++i) {
        const TSField* def = header.FieldAt(i);
        // The key field stays, and so does the pending value of a field the stored row does not
        // have. When no stored row is found, nothing is put back.
        if (!def || def == header.keyField || !stored.contains(upper(def->name)))
            continue;
        const QString value = stored.value(upper(def->name));
        // An empty value of a number or date field goes back as null; a text field takes the empty
        // text itself.
        if (value.isEmpty() && !ftype::IsText(def->dtype))
            SetFieldValue(header, def->name, QVariant());
        else
            SetFieldText(header, def->name, value);
    }
}

// 1 is a delete, 3 an insert and 2 a change, which also covers a header without an open dataset.
// The state is kept in the context because after the post the dataset is no longer in its insert
// state.
quint8 headerState(int code, TSTable& header)
{
    if (code == table_event::BeforeDelete)
        return 1;
    return header.TableData && header.TableData->state() == db::Dataset::State::Insert ? 3 : 2;
}

// The partner accounts of the header (step "partner accounts"): the partner's own
// account, else the event type's fallback with composite partners, else a refusal when
// the settings check simple partners.
void fillPartnerAccount(PostingRun& run, TSTable& header, const Record& type, const Record& partner,
                        const QString& partnerName, bool fromSide)
{
    const PostingNames& n = run.names;
    const PostingSettings settings = CurrentPostingSettings();
    const QString column = fromSide ? n.connAccount1 : n.connAccount2;
    const QString own = partner.value(upper(n.partnerAccount)).trimmed();
    // With composite partners the column is overwritten in every case, even by an empty fallback,
    // and nothing is refused here.
    if (settings.compositePartners) {
        SetFieldText(header, column,
                     own.isEmpty() ? type.value(fromSide ? QStringLiteral("KSL1_LOG") : QStringLiteral("KSL2_LOG"))
                                   : own);
        return;
    }
    // With simple partners and the check switched off, a partner without an account leaves the
    // header's column as it stands.
    if (!own.isEmpty())
        SetFieldText(header, column, own);
    else if (settings.checkPartners)
        RefusePosting(MissingPartnerAccountMessage(run.schema, partnerName, fromSide), run.session);
}

// The event's entry in one company's books: kept when it exists, else made; its key.
QString writeCompanyEntry(PostingRun& run, TSTable& header, const QString& company, const QString& entryKey,
                          int journal)
{
    const PostingNames& n = run.names;
    TableCopy entries(run.session, n.companyEntry);
    TSTable& entry = entries.entry();
    const bool existing = entries.seekKey(entryKey);
    // Both schemas keep their journals in HMER_XRHSHS, under the same rules.
    const QString oldDate = existing ? FieldText(entry, QStringLiteral("HDATE")) : QString();
    // The check gets the new date and, for an existing entry, the date it is stored under, so
    // moving an entry to another date is judged on both. It runs before edit or append, ahead of
    // any change to the row.
    CheckJournalOpen(run.context.fiscalUse, QString::number(journal), FieldText(header, dateColumn(run)), oldDate,
                     run.session);
    if (existing)
        entries.edit();
    else
        entries.append();
    SetFieldText(entry, n.companyKey, company);
    SetFieldText(entry, n.eventKey, FieldText(header, n.eventKey));
    SetFieldValue(entry, QStringLiteral("HDATE"), FieldValue(header, dateColumn(run)));
    SetFieldText(entry, QStringLiteral("HMER"), QString::number(journal));
    entries.post();
    // The key matters most for an appended entry: EventAfterPost stores it in the context and
    // clears the account ledger by it.
    return entries.lastKey();
}

void writeEventAmountLine(PostingRun& run, TSTable& header)
{
    const PostingNames& n = run.names;
    const QString eventKey = FieldText(header, n.eventKey);
    const QString lineKey = QueryValue(
        &run.session, QStringLiteral("SELECT %1 FROM %1 WHERE (%2 = :E)").arg(n.eventCurrency, n.eventKey), {eventKey});
    TableCopy lines(run.session, n.eventCurrency);
    TSTable& line = lines.entry();
    if (lines.seekKey(lineKey))
        lines.edit();
    else
        lines.append();
    const Amount total = FieldAmount(header, n.total);
    const Amount rate = FieldAmount(header, n.rate);
    SetFieldText(line, n.eventKey, eventKey);
    SetFieldText(line, n.currencyColumn, FieldText(header, n.currencyColumn));
    const QString& inCurrency = n.amountInCurrency;
    // A rate of zero or below means no conversion: a total of 250 is stored as 250 in both amount
    // columns, with rate 1. The plain amount column receives the unconverted total in either case.
    if (rate > Amount()) {
        SetFieldAmount(line, inCurrency, total.convertedBy(rate.units()), 4);
        SetFieldAmount(line, n.rate, rate, 4);
    } else {
        SetFieldAmount(line, inCurrency, total, 4);
        SetFieldAmount(line, n.rate, Amount::FromUnits(Amount::Scale), 4);
    }
    SetFieldAmount(line, n.amount, total, 4);
    lines.post();
}

// Schema G's price lists (events of the first kind 23) carry a title of their reason and
// validity.
void writePriceListTitle(PostingRun& run, TSTable& header)
{
    const PostingNames& n = run.names;
    const QString eventKey = FieldText(header, n.eventKey);
    // The title is looked up by its event, so posting the same price list again rewrites its title
    // instead of adding a second one.
    const QString titleKey =
        QueryValue(&run.session, QStringLiteral("SELECT TIMOKAT FROM TIMOKAT WHERE (EVENT = :E)"), {eventKey});
    TableCopy titles(run.session, QStringLiteral("TIMOKAT"));
    if (titles.seekKey(titleKey))
        titles.edit();
    else
        titles.append();
    SetFieldText(titles.entry(), QStringLiteral("EVENT"), eventKey);
    SetFieldText(titles.entry(), QStringLiteral("TIMOKAT_D"),
                 FieldText(header, n.reason1) + QStringLiteral(" : ") + FieldText(header, QStringLiteral("DATE1"))
                     + QStringLiteral(" -  ") + FieldText(header, QStringLiteral("DATE2")));
    titles.post();
}

void deleteEventAmountLine(PostingRun& run, const QString& eventKey)
{
    const PostingNames& n = run.names;
    // The table and its key column share one name, which is why %1 stands for both. The line's key
    // is looked up first, and an event without a line costs no delete.
    const QString lineKey = QueryValue(
        &run.session, QStringLiteral("SELECT %1 FROM %1 WHERE (%2 = :E)").arg(n.eventCurrency, n.eventKey), {eventKey});
    if (!lineKey.isEmpty())
        ExecuteStatement(&run.session, QStringLiteral("DELETE FROM %1 WHERE (%1 = :K)").arg(n.eventCurrency),
                         {lineKey});
}

// A deleted event leaves no entry in its companies' books. Each goes through its table, so
// the journal check refuses the delete of an event in a printed or locked journal.
void deleteCompanyEntries(PostingRun& run, const QString& eventKey)
{
    const PostingNames& n = run.names;
    const QList<ServiceRow> entries = QueryRows(
        &run.session, QStringLiteral("SELECT %1 FROM %1 WHERE (%2 = :E)").arg(n.companyEntry, n.eventKey), {eventKey});
    if (entries.isEmpty())
        return;
    TableCopy copy(run.session, n.companyEntry);
    for (const ServiceRow& entry : entries)
        if (copy.seekKey(entry.value(upper(n.companyEntry))))
            copy.remove();
}

// Moves a counter on by one when the event took its current number (a counter the event
// did not take stays, so a hand-typed number does not skip one). The update holds only
// while the counter is unchanged, so two sessions cannot both move it from the same value.
void advanceCounter(PostingRun& run, const QString& table, const QString& keyColumn, const QString& key,
                    const QString& counter, int eventNumber)
{
    const int current = wholeNumber(counter);
    // With the counter at 41, event 41 moves it to 42, while a hand-typed 57 leaves it at 41. A
    // zero on either side means there is no number to count.
    if (eventNumber == 0 || current == 0 || eventNumber != current)
        return;
    ExecuteStatement(
        &run.session,
        QStringLiteral("UPDATE %1 SET AUTONUM = :NEXT WHERE (%2 = :K) AND (AUTONUM = :NOW)").arg(table, keyColumn),
        {QString::number(current + 1), key, counter});
}

void advanceNumbering(PostingRun& run, TSTable& header, const Record& eventType)
{
    const PostingNames& n = run.names;
    Record type = eventType;
    // The type's reason2 column can hold the CODE of another event type, whose counter and series
    // are then used in place of its own. A code that matches no type falls back to the event's own
    // type.
    const QString numberingCode = eventType.value(upper(n.reason2)).trimmed();
    if (!numberingCode.isEmpty()) {
        const Record other = FirstRow(
            run.session, QStringLiteral("SELECT * FROM %1 WHERE (CODE = :C)").arg(n.eventType), {numberingCode});
        if (!other.isEmpty())
            type = other;
    }
    const QString typeKey = type.value(upper(n.eventType));
    const int number = wholeNumber(FieldText(header, db::DialectColumnName(n.number, run.session.SqlFlavour)));
    const QString series = FieldText(header, QStringLiteral("SEIRA")).trimmed();
    // A header with a series counts in that series alone. If the series has no row for the type,
    // no counter moves: the return below also keeps the type's own AUTONUM untouched.
    if (!series.isEmpty()) {
        const Record row = FirstRow(
            run.session,
            QStringLiteral("SELECT * FROM %1 WHERE (%2 = :T) AND (SEIRA = :S)").arg(n.eventTypeSeries, n.eventType),
            {typeKey, series});
        if (!row.isEmpty())
            advanceCounter(run, n.eventTypeSeries, n.eventTypeSeries, row.value(upper(n.eventTypeSeries)),
                           row.value(QStringLiteral("AUTONUM")), number);
        return;
    }
    if (!type.value(QStringLiteral("AUTONUM")).trimmed().isEmpty())
        advanceCounter(run, n.eventType, n.eventType, typeKey, type.value(QStringLiteral("AUTONUM")), number);
}

// Lists the first kinds that get no amount line; a kind not listed, such as 13 or 16, gets one.
// Kind 23 is listed, and in schema G it gets a price list title instead.
bool writesAmountLine(quint32 kind)
{
    static const QSet<quint32> without{7, 8, 9, 10, 11, 12, 14, 15, 17, 18, 20, 21, 22, 23};
    return !without.contains(kind);
}

}  // namespace

QString CompanyOfPartner(PostingRun& run, const QString& partner)
{
    return companyOfPartner(run, partner);
}

// The number replaces the tail of a nine-character base: "1234" keeps the first five characters
// and gives "ΠAP001234". Seven digits or more begin to cover the letters, nine replace the whole
// base, and a longer number throws.
QString DocumentNumberText(const QString& number)
{
    const QString base = QStringLiteral("ΠAP000000");
    if (number.size() > base.size())
        throw Exception(QStringLiteral("The event number %1 is longer than the %2 characters of a document number")
                            .arg(number)
                            .arg(base.size()));
    return base.left(base.size() - number.size()) + number;
}

void DeleteEventLedgerRows(PostingRun& run, const QString& eventKey)
{
    if (IsNoKey(eventKey))
        return;
    // A statement raises no row events: the balances its partner rows counted in are
    // recounted after it.
    const QList<PartnerKey> balances = PartnerKeysOfEvent(run, eventKey);
    // Like the partner keys, these are collected before the deletes, because they are found
    // through the event's rows. In schema A the list stays empty and the last loop does nothing.
    const QList<AnalyticKey> analytic =
        run.schema == Schema::G ? AnalyticKeysOfEvent(run, eventKey) : QList<AnalyticKey>();
    const QStringList securities = SecuritiesOfEvent(run, eventKey);
    for (const QString& ledger : run.names.eventLedgers)
        ExecuteStatement(&run.session, posting_sql::DeleteEventRows(ledger, run.names.eventKey), {eventKey});
    for (const QString& security : securities)
        RecountSecurity(run, security);
    for (const PartnerKey& key : balances)
        RecountPartnerBalance(run, key);
    for (const AnalyticKey& key : analytic)
        RecountAnalyticAccount(run, key);
}

// Runs before a post and before a delete. Both clear the event's ledger rows, amount line and
// context; the header's own fields are completed for a post alone. The order matters: partners are
// defaulted before their rows, names and entry keys are read from them.
void EventBeforeWrite(PostingRun& run, int code, TSTable& header)
{
    const PostingNames& n = run.names;
    PostingContext& c = run.context;
    c.headerState = headerState(code, header);
    // Only a change of a closed event is undone; an insert or a delete passes. The steps below
    // then run on the restored values, so the event is posted again as it was stored.
    if (wholeNumber(FieldText(header, QStringLiteral("CLSD"))) == 1 && c.headerState == 2)
        restoreStoredValues(run, header);

    const QString eventKey = FieldText(header, n.eventKey);
    // The old rows go on every write, not just on a delete, since EventAfterPost posts the legs
    // afresh and would otherwise add them to the earlier ones. A new event without a key has
    // nothing to clear.
    DeleteEventLedgerRows(run, eventKey);
    const Record type = rowByKey(run, n.eventType, FieldText(header, n.eventTypeColumn));
    if (type.isEmpty())
        RefusePosting(PostingMessage(1013, run.schema), run.session);

    Record fromPartner, toPartner;
    if (code == table_event::BeforePost) {
        c.kind1 = quint32(wholeNumber(type.value(upper(n.kind1))));
        c.kind2 = quint32(wholeNumber(type.value(upper(n.kind2))));
        const Record company = rowByKey(run, n.company, c.company);
        const QString ownPartner = company.value(upper(n.companyPartner));
        // An empty side defaults to the partner of the active company. If both sides end up as
        // that partner, the receiving side is cleared below: with own partner 7 and neither side
        // filled, both become 7 and the event is left going from 7 to nobody.
        if (IsNoKey(FieldText(header, n.fromPartner)) && !ownPartner.isEmpty())
            SetFieldText(header, n.fromPartner, ownPartner);
        if (IsNoKey(FieldText(header, n.toPartner)) && !ownPartner.isEmpty())
            SetFieldText(header, n.toPartner, ownPartner);
        if (!ownPartner.isEmpty() && FieldText(header, n.fromPartner) == ownPartner
            && FieldText(header, n.toPartner) == ownPartner)
            SetFieldValue(header, n.toPartner, QVariant());

        // Read after the defaults above, so the names copied into the header belong to the
        // partners it is stored with.
        fromPartner = rowByKey(run, n.partner, FieldText(header, n.fromPartner));
        toPartner = rowByKey(run, n.partner, FieldText(header, n.toPartner));
        if (!fromPartner.isEmpty()) {
            c.fromPartnerName = fromPartner.value(upper(n.partnerName));
            SetFieldText(header, n.fromName, c.fromPartnerName);
        }
        if (!toPartner.isEmpty()) {
            c.toPartnerName = toPartner.value(upper(n.partnerName));
            SetFieldText(header, n.toName, c.toPartnerName);
        }
        c.reason1 = FieldText(header, n.reason1);
        c.reason2 = FieldText(header, n.reason2);
        // The defaults cross over: the first reason takes the receiving partner's name and the
        // second the giving partner's. Each side's lines, which take reason1 for the from side and
        // reason2 for the to side, thus name the counterparty.
        if (c.reason1.isEmpty())
            c.reason1 = c.toPartnerName;
        if (c.reason2.isEmpty())
            c.reason2 = c.fromPartnerName;
        SetFieldText(header, n.reason1, c.reason1);
        SetFieldText(header, n.reason2, c.reason2);

        if (IsNoKey(FieldText(header, n.currencyColumn)) && !c.company.isEmpty())
            SetFieldText(header, n.currencyColumn, QString::number(companyCurrency(run, c.company)));
        SetFieldText(header, QStringLiteral("CLS"), QStringLiteral("0"));

        // An insert sets the mark to 1; a change turns 0 into 2 and leaves any other value, so an
        // event edited while still at 1 stays at 1. The document number is written under the same
        // condition, so a header without this field gets neither.
        if (run.schema == Schema::G && HasField(header, QStringLiteral("e_UPDATE_KEF"))) {
            if (c.headerState == 3)
                SetFieldText(header, QStringLiteral("e_UPDATE_KEF"), QStringLiteral("1"));
            else if (wholeNumber(FieldText(header, QStringLiteral("e_UPDATE_KEF"))) == 0)
                SetFieldText(header, QStringLiteral("e_UPDATE_KEF"), QStringLiteral("2"));
            SetFieldText(header, QStringLiteral("e_soDocum"), DocumentNumberText(FieldText(header, n.number)));
        }
    }

    // Taken from the header again because the defaults above may have changed it. EventAfterPost
    // uses these copies to find the companies.
    c.fromPartner = FieldText(header, n.fromPartner);
    c.toPartner = FieldText(header, n.toPartner);
    c.fromWarehouse = FieldText(header, n.fromWarehouse);
    c.toWarehouse = FieldText(header, n.toWarehouse);
    c.fromRecord.clear();
    c.toRecord.clear();

    const bool generalLedger = GeneralLedgerOn(run);
    const QString typeSwitch = type.value(QStringLiteral("K_LOG")).trimmed();
    // Schema A accepts K_LOG as the exact text "1", while schema G compares its numeric value, so
    // "01" counts there too. Without the general ledger the switch is off whatever the type says.
    c.accountSwitch = generalLedger && (run.schema == Schema::A ? typeSwitch == u"1" : wholeNumber(typeSwitch) == 1);

    // Finds the event's existing entry in the books of the partner's company. An empty result, for
    // a new event or a partner that is no own company, makes EventAfterPost append an entry if one
    // is due.
    const auto entryOf = [&](const QString& partner) {
        const QString company = companyOfPartner(run, partner);
        if (company.isEmpty() || IsNoKey(eventKey))
            return QString();
        return QueryValue(&run.session,
                          QStringLiteral("SELECT %1 FROM %1 WHERE (%2 = :C) AND (%3 = :E)")
                              .arg(n.companyEntry, n.companyKey, n.eventKey),
                          {company, eventKey});
    };
    c.fromRecord = entryOf(c.fromPartner);
    c.toRecord = entryOf(c.toPartner);

    // Removed on every write and written again by EventAfterPost if the kind calls for it, so an
    // event whose type changed to a kind without an amount line keeps no old one.
    if (!IsNoKey(eventKey))
        deleteEventAmountLine(run, eventKey);
    // On a change the entries stay, to be edited under the same key by writeCompanyEntry.
    if (c.headerState == 1 && !IsNoKey(eventKey))
        deleteCompanyEntries(run, eventKey);

    if (c.headerState == 1 || !generalLedger)
        return;
    // The event type gives both journals, and the payment method overrides a side when its own
    // book is above zero. With type books 3 and 4 and payment books 9 and 0, the event goes to
    // journals 9 and 4.
    c.fromJournal = wholeNumber(type.value(upper(n.recordBook1)));
    c.toJournal = wholeNumber(type.value(upper(n.recordBook2)));
    const Record payment = rowByKey(run, n.payment, FieldText(header, n.paymentColumn));
    if (!payment.isEmpty()) {
        if (const int book = wholeNumber(payment.value(upper(n.recordBook1))); book > 0)
            c.fromJournal = book;
        if (const int book = wholeNumber(payment.value(upper(n.recordBook2))); book > 0)
            c.toJournal = book;
    }
    if (code != table_event::BeforePost)
        return;
    // Schema G fills each present partner's account by itself, whatever the account switch says.
    // Schema A does so with the switch on and both partners present, so a one-sided event there
    // gets no partner account.
    if (run.schema == Schema::G) {
        if (!IsNoKey(c.fromPartner))
            fillPartnerAccount(run, header, type, fromPartner, c.fromPartnerName, true);
        if (!IsNoKey(c.toPartner))
            fillPartnerAccount(run, header, type, toPartner, c.toPartnerName, false);
    } else if (c.accountSwitch && !IsNoKey(c.fromPartner) && !IsNoKey(c.toPartner)) {
        fillPartnerAccount(run, header, type, fromPartner, c.fromPartnerName, true);
        fillPartnerAccount(run, header, type, toPartner, c.toPartnerName, false);
    }
}

void EventAfterPost(PostingRun& run, TSTable& header)
{
    const PostingNames& n = run.names;
    PostingContext& c = run.context;
    c.securitiesMark = 0;
    // The key is taken after the post, when the new row has it, and before the TMP test, so a
    // temporary event is also remembered for ShowNewEventNumber.
    if (c.headerState == 3)
        c.newEventKey = FieldText(header, n.eventKey);
    // A temporary event stops here: no company entry, amount line, counter or account leg is
    // written for it.
    if (FieldText(header, QStringLiteral("TMP")) == u"1")
        return;
    const Record type = rowByKey(run, n.eventType, FieldText(header, n.eventTypeColumn));
    if (type.isEmpty())
        RefusePosting(PostingMessage(1012, run.schema), run.session);

    c.fromCompany = companyOfPartner(run, c.fromPartner);
    c.toCompany = companyOfPartner(run, c.toPartner);
    if (!c.fromCompany.isEmpty()) {
        c.fromRecord = writeCompanyEntry(run, header, c.fromCompany, c.fromRecord, c.fromJournal);
        c.fromCurrency = companyCurrency(run, c.fromCompany);
        c.fromPattern = currencyPattern(run, c.fromCurrency);
    }
    if (!c.toCompany.isEmpty()) {
        c.toRecord = writeCompanyEntry(run, header, c.toCompany, c.toRecord, c.toJournal);
        c.toCurrency = companyCurrency(run, c.toCompany);
        c.toPattern = currencyPattern(run, c.toCurrency);
    }
    // A side without a currency takes the other side's currency and pattern together, so amounts
    // of both sides are formatted alike. If neither side is an own company and both are 0, they
    // stay 0.
    if (c.fromCurrency == 0) {
        c.fromCurrency = c.toCurrency;
        c.fromPattern = c.toPattern;
    } else if (c.toCurrency == 0) {
        c.toCurrency = c.fromCurrency;
        c.toPattern = c.fromPattern;
    }
    // Set before the amount line is written, because EventAmountBeforePost takes the number of
    // decimals from it.
    c.eventPattern = currencyPattern(run, wholeNumber(FieldText(header, n.currencyColumn)));

    if (writesAmountLine(c.kind1))
        writeEventAmountLine(run, header);
    if (run.schema == Schema::G && c.kind1 == 23)
        writePriceListTitle(run, header);
    advanceNumbering(run, header, type);

    if (!c.accountSwitch)
        return;
    // Cleared by entry key before the legs are posted, so an entry kept from an earlier post does
    // not hold its legs twice.
    for (const QString& entry : {c.fromRecord, c.toRecord})
        if (!entry.isEmpty())
            ExecuteStatement(&run.session,
                             QStringLiteral("DELETE FROM %1 WHERE (%2 = :KEY)").arg(n.accountLedger, n.companyEntryKey),
                             {entry});
    TableCopy ledger(run.session, n.accountLedger);
    // Odd legs belong to the giving side and even legs to the receiving side. A side whose partner
    // is no own company has no books here and posts none; between two own companies all six are
    // tried.
    if (!c.fromCompany.isEmpty())
        for (int leg : {1, 3, 5})
            PostAccountLeg(run, ledger, header, type, leg);
    if (!c.toCompany.isEmpty())
        for (int leg : {2, 4, 6})
            PostAccountLeg(run, ledger, header, type, leg);
    if (!c.fromCompany.isEmpty())
        PostSecondaryAccountLegs(run, ledger, header, type, 1);
    if (!c.toCompany.isEmpty())
        PostSecondaryAccountLegs(run, ledger, header, type, 2);
}

void ClearEntryTotals(PostingRun& run)
{
    run.context.debitSum = Amount();
    run.context.creditSum = Amount();
}

void CheckEntryBalance(PostingRun& run, TSTable& header)
{
    const QString key = FieldText(header, run.names.eventKey);
    if (!CurrentPostingSettings().checkBalance || IsNoKey(key))
        return;
    ClearEntryTotals(run);
    // The totals are summed into the context from zero, so figures of an earlier event do not
    // count. They must be equal to the last unit, with no tolerance; an event without rows gives 0
    // on both sides and passes.
    for (const ServiceRow& row : QueryRows(&run.session, posting_sql::EntryTotals(run.names), {key})) {
        run.context.debitSum += Amount::FromText(row.value(upper(run.names.debit)));
        run.context.creditSum += Amount::FromText(row.value(upper(run.names.credit)));
    }
    if (run.context.debitSum != run.context.creditSum)
        RefusePosting(UnbalancedEntryMessage(run.schema), run.session);
}

void RefuseEventWithoutAmounts(PostingRun& run, TSTable& header)
{
    const PostingNames& n = run.names;
    const QString key = FieldText(header, n.eventKey);
    // A deleted event has no rows left to check (its header stands on another record by now).
    if (IsNoKey(key) || run.context.headerState == 1)
        return;
    // With a list of columns it counts the rows holding an amount in them; with an empty list it
    // counts every row of the event.
    const auto count = [&](const QString& table, const QStringList& amounts) {
        return wholeNumber(QueryValue(&run.session, posting_sql::EventRowCount(table, n.eventKey, amounts), {key}));
    };
    // A budget row keeps its amounts in the budget pair, its debit and credit at zero.
    const QStringList accountAmounts{n.debit, n.credit, n.budgetDebit, n.budgetCredit};
    const QStringList partnerAmounts{n.debit, n.credit, n.secondDebit, n.secondCredit, n.budgetDebit, n.budgetCredit};
    // The common case, an event that moves amounts, is settled by the first count.
    if (count(n.accountLedger, accountAmounts) > 0 || count(n.partnerLedger, partnerAmounts) > 0)
        return;
    if (count(n.accountLedger, {}) + count(n.partnerLedger, {}) == 0)
        return;  // an event that posts no rows (an order, a temporary event) has nothing to check
    // Goods moved at no value (a delivery free of charge) are still a movement.
    const QString goodsLines = GoodsNamesOf(run.schema).line;
    // The goods table is looked for in the schema first, since an application without it could not
    // be asked for a count. The refusal below is therefore left for events that have ledger rows,
    // all at zero, and no goods lines.
    if (run.session.Application && run.session.Application->Schema
        && run.session.Application->Schema->FindTable(goodsLines) && count(goodsLines, {}) > 0)
        return;
    RefusePosting(ZeroAmountsEventMessage(run.schema), run.session);
}

// Brings the amount to the decimals of the event's currency: a pattern of "%12.2f" stores two.
// Without a pattern in the context the line is left as it came.
void EventAmountBeforePost(PostingRun& run, TSTable& line)
{
    if (run.context.eventPattern.isEmpty())
        return;
    const QString& column = run.names.amountInCurrency;
    SetFieldAmount(line, column, FieldAmount(line, column), PatternDecimals(run.context.eventPattern));
}

// Reads the event back by the line's key, so the header must be stored before its line. The TMP
// test comes before the type test: a temporary event is let through without legs even when its
// type is missing.
void PostEventAmountLine(PostingRun& run, TSTable& line)
{
    const PostingNames& n = run.names;
    const Record event = rowByKey(run, n.event, FieldText(line, n.eventKey));
    if (event.isEmpty())
        RefusePosting(PostingMessage(1014, run.schema), run.session);
    if (event.value(QStringLiteral("TMP")) == u"1")
        return;
    if (rowByKey(run, n.eventType, event.value(upper(n.eventTypeColumn))).isEmpty())
        RefusePosting(PostingMessage(1015, run.schema), run.session);
    PostPartnerLegs(run, line);
}

// Fills only an empty reason, and relies on the companies EventAfterPost left in the context. When
// both are set, reason2 is written last and is the one that stays; with neither, the line keeps
// its empty reason.
void AccountLineDefaultReason(PostingRun& run, TSTable& line)
{
    const PostingNames& n = run.names;
    if (!FieldText(line, n.lineReason).isEmpty())
        return;
    const Record event = rowByKey(run, n.event, FieldText(line, n.eventKey));
    if (event.isEmpty())
        return;
    if (!run.context.fromCompany.isEmpty())
        SetFieldText(line, n.lineReason, event.value(upper(n.reason1)));
    if (!run.context.toCompany.isEmpty())
        SetFieldText(line, n.lineReason, event.value(upper(n.reason2)));
}

// Unlike the account line's default, this takes reason1 whichever side has a company. A typed
// reason is kept, and a missing event leaves the line empty rather than refusing it.
void AnalyticLineDefaultReason(PostingRun& run, TSTable& line)
{
    const PostingNames& n = run.names;
    if (!FieldText(line, n.lineReason).isEmpty())
        return;
    const Record event = rowByKey(run, n.event, FieldText(line, n.eventKey));
    if (!event.isEmpty())
        SetFieldText(line, n.lineReason, event.value(upper(n.reason1)));
}

// Shows the key EventAfterPost stored for an inserted event, not the header's number column, and
// only when the settings ask for it.
void ShowNewEventNumber(PostingRun& run)
{
    if (run.context.newEventKey.isEmpty() || !CurrentPostingSettings().showEventNumber)
        return;
    UserAtScreen().Ask(QStringLiteral("DLG_ATTENTION"), QStringLiteral("A_USERS_MESSAGE"),
                       {QStringLiteral("Ο αριθμός Γεγονότος είναι : ") + run.context.newEventKey},
                       QStringLiteral("DLG_CONTINUE"), QString());
}

// Passes the entry's stored date as the old one and no new date, because a delete takes the entry
// out of its journal without placing it under another date.
void CompanyEntryBeforeDelete(PostingRun& run, TSTable& entry)
{
    CheckJournalOpen(run.context.fiscalUse, FieldText(entry, QStringLiteral("HMER")), QString(),
                     FieldText(entry, QStringLiteral("HDATE")), run.session);
}

}  // namespace zentra::erp
