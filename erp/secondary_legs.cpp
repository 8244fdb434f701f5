/*
 * Posts, for one company side of an event, up to two ledger rows to the connected account of the
 * partner opposite. sideOf gathers what the posting context and the event hold for the side,
 * evaluate turns a pair of rule columns into debit and credit, and writeRow converts and stores
 * them. The first row follows the event type's rules, the second the payment method's. The
 * context's companies, records, currencies and kinds must be filled in before the call.
 */
#include "erp/secondary_legs.h"

#include "core/context/zthread.h"
#include "erp/account_legs.h"
#include "erp/currency_factor.h"
#include "erp/goods_schema.h"
#include "erp/partner_legs.h"
#include "erp/posting_rules.h"
#include "erp/posting_tables.h"
#include "platform/db/dialect_column_names.h"

namespace zentra::erp {

namespace {

// Schema A wants the exact text "1", while G compares the number, so "1.0000" switches the posting
// on in G but not in A.
bool movesValues(Schema schema, const Record& eventType)
{
    const QString value = eventType.value(GoodsNamesOf(schema).valueSwitch.toUpper()).trimmed();
    return schema == Schema::A ? value == u"1" : Amount::FromText(value).units() == Amount::Scale;
}

struct SecondarySide {
    QString account, company, entry, reason, pattern, linkedPartner;
    int currency = 0;
    quint32 kind = 0;
    int typeLeg = 0, paymentLeg = 0;  // whose KSLn rules the type and the payment method give
};

// The values are given by position and must keep the order of SecondarySide's fields. The books
// are one side's and the account the other's, so the legs cross over: side 1 uses the type's KSL2
// and the payment's KSL1, side 2 the type's KSL1 and the payment's KSL2.
SecondarySide sideOf(PostingRun& run, TSTable& event, int side)
{
    const PostingNames& n = run.names;
    const PostingContext& c = run.context;
    if (side == 1)
        return {FieldText(event, n.connAccount2), c.fromCompany,  c.fromRecord, c.reason1, c.fromPattern,
                FieldText(event, n.toPartner),    c.fromCurrency, c.kind1,      2,         1};
    return {FieldText(event, n.connAccount1), c.toCompany,  c.toRecord, c.reason2, c.toPattern,
            FieldText(event, n.fromPartner),  c.toCurrency, c.kind2,    1,         2};
}

struct DebitCredit {
    Amount debit, credit;
};

// The rules are texts in the holder's own row: leg 2 reads KSL2_X for the debit and KSL2_P for the
// credit. Table, key and column go along to name the rule.
DebitCredit evaluate(PostingRun& run, TSTable& event, const Record& holder, const QString& table, int leg)
{
    const std::vector<TSTable*> scope{&event};
    const QString key = holder.value(table.toUpper());
    const QString debit = QStringLiteral("KSL%1_X").arg(leg);
    const QString credit = QStringLiteral("KSL%1_P").arg(leg);
    return {EvaluateRule(run.engine, holder.value(debit), scope, run.session, {table, key, debit}),
            EvaluateRule(run.engine, holder.value(credit), scope, run.session, {table, key, credit})};
}

// AppendLedgerRow only opens the row, so the extra fields are set before the post at the end. Both
// amounts are converted by the same factor and take the decimals of the side's pattern.
void writeRow(PostingRun& run, TableCopy& ledger, TSTable& event, const SecondarySide& side, DebitCredit amounts,
              qint64 factor, const QString& suffix)
{
    const PostingNames& n = run.names;
    TSTable& row = AppendLedgerRow(run, ledger, event,
                                   {side.account, side.company, side.entry, side.reason, suffix, side.currency,
                                    amounts.debit.convertedBy(factor), amounts.credit.convertedBy(factor),
                                    PatternDecimals(side.pattern)});
    SetFieldText(row, n.documentText,
                 PartnerDocumentText(FieldText(event, QStringLiteral("CODE")),
                                     FieldText(event, db::DialectColumnName(n.number, run.session.SqlFlavour))));
    SetFieldText(row, QStringLiteral("TYPE"), QStringLiteral("600"));
    SetFieldText(row, QStringLiteral("ELINK"), side.linkedPartner);
    ledger.post();
}

}  // namespace

void PostSecondaryAccountLegs(PostingRun& run, TableCopy& ledger, TSTable& event, const Record& eventType, int sideNo)
{
    if (!movesValues(run.schema, eventType))
        return;
    const SecondarySide side = sideOf(run, event, sideNo);
    if (IsNoKey(side.account))
        return;
    const qint64 factor = DocCurrencyFactor(run.schema, event, side.currency, run.session);
    const PostingNames& n = run.names;
    // The type's row is written even when both amounts are zero; the payment's row below is not.
    writeRow(run, ledger, event, side, evaluate(run, event, eventType, n.eventType, side.typeLeg), factor,
             QStringLiteral("1"));

    if (side.kind != 1 && side.kind != 2)
        return;
    const QString paymentKey = FieldText(event, n.paymentColumn).trimmed();
    if (paymentKey.isEmpty())
        return;
    // The whole row is read, because evaluate takes both the key and the KSL columns from it.
    const Record payment =
        FirstRow(run.session, QStringLiteral("SELECT * FROM %1 WHERE (%1 = :K)").arg(n.payment), {paymentKey});
    if (payment.isEmpty())
        return;
    const DebitCredit amounts = evaluate(run, event, payment, n.payment, side.paymentLeg);
    if (amounts.debit == Amount() && amounts.credit == Amount())
        return;
    writeRow(run, ledger, event, side, amounts, factor, QStringLiteral("2"));
}

}  // namespace zentra::erp
