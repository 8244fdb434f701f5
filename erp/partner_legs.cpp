/*
 * Writes partner ledger rows from three sources: an amount line, which gives up to two rows worked
 * out by rules; a partner line, whose amounts are copied; and an account line, whose debit and
 * credit the caller hands over. The rows take their date and document text from the event, and
 * TYPE ("1", "9" or "11") tells the sources apart. PartnerRowBeforePost then moves the amounts of
 * a row flagged as budget to the budget pair.
 */
#include "erp/partner_legs.h"

#include "core/context/zthread.h"
#include "erp/fixed_point.h"
#include "erp/posting_messages.h"
#include "erp/posting_rules.h"
#include "erp/posting_tables.h"
#include "platform/db/dialect_column_names.h"

#include <array>

namespace zentra::erp {

namespace {

// Runs parallel to amountColumns: the rule at position i fills the column at position i, so for
// leg "1" the rule in KS1_XA gives the second debit. Reordering one list alone would put amounts
// in the wrong columns.
constexpr std::array<const char*, 6> kRuleSuffixes{"X", "P", "XA", "PA", "XP", "PP"};

using SixAmounts = std::array<Amount, 6>;

std::array<QString, 6> amountColumns(const PostingNames& n)
{
    return {n.debit, n.credit, n.secondDebit, n.secondCredit, n.budgetDebit, n.budgetCredit};
}

QString eventDateColumn(PostingRun& run)
{
    return db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour);
}

// The columns a partner row takes from its event, whoever writes it.
void fillFromEvent(PostingRun& run, TSTable& row, TSTable& event, const QString& currency)
{
    const PostingNames& n = run.names;
    if (HasField(row, n.budgetFlag))
        SetFieldText(row, n.budgetFlag, FieldText(event, n.budgetFlag));
    SetFieldValue(row, n.partnerDate, FieldValue(event, eventDateColumn(run)));
    SetFieldText(row, n.documentText,
                 PartnerDocumentText(FieldText(event, QStringLiteral("CODE")),
                                     FieldText(event, db::DialectColumnName(n.number, run.session.SqlFlavour))));
    SetFieldText(row, n.currencyColumn, currency);
}

struct Leg {
    QString number;  // "1" or "2"
    QString company, partner, reason;
    // Values 1 and 2 let the payment method's rules add to the amounts; with others the event
    // type's rules stand alone.
    quint32 kind;
};

void postLeg(PostingRun& run, TableCopy& ledger, TSTable& line, TSTable& event, const Record& type,
             const Record& payment, const Leg& leg)
{
    const PostingNames& n = run.names;
    const QString prefix = QStringLiteral("KS%1_").arg(leg.number);
    // The event type alone decides whether the leg gets a row. If its six rules are blank nothing
    // is written, even when the payment method has rules for this leg; rules that come to 0 still
    // give a row.
    bool any = false;
    for (const char* suffix : kRuleSuffixes)
        any = any || !type.value(prefix + QLatin1String(suffix)).trimmed().isEmpty();
    if (!any)
        return;
    const std::vector<TSTable*> scope{&line, &event};
    const QString typeKey = type.value(n.eventType.toUpper());
    SixAmounts amounts;
    for (size_t i = 0; i < amounts.size(); ++i) {
        const QString column = prefix + QLatin1String(kRuleSuffixes[i]);
        amounts[i] = EvaluateRule(run.engine, type.value(column), scope, run.session, {n.eventType, typeKey, column});
    }
    // Payment rules add to the type's and do not replace them: 100 from the type and 20 from the
    // payment make 120. The loop stops at four, so the budget pair comes from the type alone.
    if ((leg.kind == 1 || leg.kind == 2) && !payment.isEmpty()) {
        const QString paymentKey = payment.value(n.payment.toUpper());
        for (size_t i = 0; i < 4; ++i) {
            const QString column = prefix + QLatin1String(kRuleSuffixes[i]);
            amounts[i] +=
                EvaluateRule(run.engine, payment.value(column), scope, run.session, {n.payment, paymentKey, column});
        }
    }

    // The rules are worked out before the append, so one that raises leaves no half-filled row
    // behind.
    TSTable& row = ledger.entry();
    ledger.append();
    SetFieldText(row, n.partner, leg.partner);
    fillFromEvent(run, row, event, FieldText(line, n.currencyColumn));
    SetFieldText(row, n.lineReason, leg.reason);
    const int decimals = run.schema == Schema::G ? PatternDecimals(run.context.eventPattern) : 4;
    const auto columns = amountColumns(n);
    for (size_t i = 0; i < amounts.size(); ++i)
        SetFieldAmount(row, columns[i], amounts[i], decimals);
    SetFieldText(row, n.companyKey, leg.company);
    SetFieldText(row, QStringLiteral("TYPE"), QStringLiteral("1"));
    SetFieldText(row, QStringLiteral("CREAT"), FieldText(line, n.eventCurrency));
    SetFieldText(row, n.eventKey, FieldText(line, n.eventKey));
    ledger.post();
}

}  // namespace

QString PartnerDocumentText(const QString& code, const QString& number)
{
    // Spaces inside the parts go too: "AB 1" and "0 42" make "AB1042". Copies are taken because
    // remove works in place.
    return QString(code).remove(u' ') + QString(number).remove(u' ');
}

void PostPartnerLegs(PostingRun& run, TSTable& amountLine)
{
    const PostingNames& n = run.names;
    const PostingContext& c = run.context;
    if (c.fromCompany.isEmpty() && c.toCompany.isEmpty())
        return;
    TableCopy events(run.session, n.event);
    // An event that cannot be found ends the work without a row, whereas PostPartnerLine refuses
    // the posting.
    if (!events.seekKey(FieldText(amountLine, n.eventKey)))
        return;
    TSTable& event = events.entry();
    const Record type = RowByKey(run.context, run.session, n.eventType, FieldText(event, n.eventTypeColumn));
    // Schema G's "0" names no payment method; schema A takes any value as a key.
    const QString paymentKey = FieldText(event, n.paymentColumn).trimmed();
    // A key of "0" is thus looked up in schema A but not in schema G; a blank one is looked up in
    // neither.
    const bool namesPayment =
        run.schema == Schema::A ? !paymentKey.isEmpty() : paymentKey != u"0" && !paymentKey.isEmpty();
    const Record payment =
        namesPayment
            ? FirstRow(run.session, QStringLiteral("SELECT * FROM %1 WHERE (%1 = :K)").arg(n.payment), {paymentKey})
            : Record();
    TableCopy ledger(run.session, n.partnerLedger);
    // The sides cross: the from company's row names the to partner, and the to company's row the
    // from partner. With both companies set two rows are stored, leg "2" first.
    if (!c.fromCompany.isEmpty())
        postLeg(run, ledger, amountLine, event, type, payment,
                {QStringLiteral("2"), c.fromCompany, c.toPartner, c.reason1, c.kind1});
    if (!c.toCompany.isEmpty())
        postLeg(run, ledger, amountLine, event, type, payment,
                {QStringLiteral("1"), c.toCompany, c.fromPartner, c.reason2, c.kind2});
}

void PostPartnerLine(PostingRun& run, TSTable& line)
{
    const PostingNames& n = run.names;
    TableCopy events(run.session, n.event);
    if (!events.seekKey(FieldText(line, n.eventKey)))
        RefusePosting(PostingMessage(1070, run.schema), run.session);
    TSTable& event = events.entry();
    TableCopy ledger(run.session, n.partnerLedger);
    TSTable& row = ledger.entry();
    ledger.append();
    fillFromEvent(run, row, event, FieldText(event, n.currencyColumn));
    SetFieldText(row, n.partner, FieldText(line, n.partner));
    // Reason and company come from the posting's first side alone, so one line makes one row; no
    // rules are run for its amounts.
    SetFieldText(row, n.lineReason, run.context.reason1);
    SetFieldText(row, n.companyKey, run.context.fromCompany);
    for (const QString& column : amountColumns(n))
        SetFieldAmount(row, column, FieldAmount(line, column), 4);
    SetFieldText(row, QStringLiteral("TYPE"), QStringLiteral("9"));
    SetFieldText(row, QStringLiteral("CREAT"), FieldText(line, n.partnerLine));
    SetFieldText(row, n.eventKey, FieldText(line, n.eventKey));
    ledger.post();
}

// The event comes as a Record here, so its columns are looked up in upper case. The caller owns
// the ledger copy and can write several rows through it. Only the first debit and credit are set.
void WriteAccountLinePartnerRow(PostingRun& run, TableCopy& ledger, const Record& event,
                                const AccountLinePartnerRow& line)
{
    const PostingNames& n = run.names;
    TSTable& row = ledger.entry();
    ledger.append();
    if (HasField(row, n.budgetFlag))
        SetFieldText(row, n.budgetFlag, event.value(n.budgetFlag.toUpper()));
    SetFieldText(row, n.partner, line.partner);
    SetFieldText(row, n.partnerDate, event.value(eventDateColumn(run).toUpper()));
    SetFieldText(row, n.documentText,
                 PartnerDocumentText(event.value(QStringLiteral("CODE")),
                                     event.value(db::DialectColumnName(n.number, run.session.SqlFlavour).toUpper())));
    SetFieldText(row, n.currencyColumn, event.value(n.currencyColumn.toUpper()));
    SetFieldText(row, n.lineReason, line.reason);
    SetFieldAmount(row, n.debit, line.debit, 4);
    SetFieldAmount(row, n.credit, line.credit, 4);
    SetFieldText(row, n.companyKey, line.company);
    SetFieldText(row, QStringLiteral("TYPE"), QStringLiteral("11"));
    SetFieldText(row, QStringLiteral("CREAT"), line.lineKey);
    SetFieldText(row, n.eventKey, event.value(n.eventKey.toUpper()));
    ledger.post();
}

void PartnerRowBeforePost(PostingRun& run, TSTable& row)
{
    const PostingNames& n = run.names;
    if (!HasField(row, n.budgetFlag) || FieldText(row, n.budgetFlag) != u"1")
        return;
    // Copy first, then clear: a debit of 50 becomes a budget debit of 50 and a debit of 0, while
    // the reverse order would store 0 in both. Earlier budget amounts are replaced; the second
    // pair is left alone.
    SetFieldValue(row, n.budgetDebit, FieldValue(row, n.debit));
    SetFieldValue(row, n.budgetCredit, FieldValue(row, n.credit));
    SetFieldAmount(row, n.debit, Amount(), 4);
    SetFieldAmount(row, n.credit, Amount(), 4);
}

}  // namespace zentra::erp
