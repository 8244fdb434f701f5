/*
 * Turns one numbered leg of an event into up to two account ledger rows, the first from the event
 * type's rule and the second from the payment method's. Both rows share the side picked from the
 * leg number and one currency factor. For each, the rule's texts are read, its account is looked
 * up, its debit and credit are evaluated against the event, and the netted result is appended and
 * posted. A missing account refuses the posting before that rule's amounts are evaluated.
 */
#include "erp/account_legs.h"

#include "core/context/zthread.h"
#include "erp/currency_factor.h"
#include "erp/posting_messages.h"
#include "erp/posting_rules.h"
#include "platform/db/dialect_column_names.h"
#include "storage/schema/schema_model.h"

namespace zentra::erp {

namespace {

struct Side {
    QString company, entry, pattern, reason;
    int currency = 0;
};

// The remainder by 2 picks the side: legs 1, 3 and 5 take the from-side values with the first
// reason, legs 2, 4 and 6 the to-side values with the second. The braces fill the fields in the
// order Side declares them, so the two must change together.
Side sideOf(const PostingContext& c, int leg)
{
    if (leg % 2 == 1)
        return {c.fromCompany, c.fromRecord, c.fromPattern, c.reason1, c.fromCurrency};
    return {c.toCompany, c.toRecord, c.toPattern, c.reason2, c.toCurrency};
}

struct Rule {
    QString account, debit, credit, suffix;
};

// Leg 2 reads KL2_LOG, KL2_X, KL2_P and KL2_N, in the field order of Rule. Only the account is
// trimmed, because a blank one means that the leg has no rule.
Rule ruleOf(const Record& holder, int leg)
{
    const QString prefix = QStringLiteral("KL%1_").arg(leg);
    return {holder.value(prefix + QStringLiteral("LOG")).trimmed(), holder.value(prefix + u'X'),
            holder.value(prefix + u'P'), holder.value(prefix + u'N')};
}

// One row of the leg: the rule's amounts, netted and converted, in the side's books.
void writeRow(PostingRun& run, TableCopy& ledger, TSTable& event, const Rule& rule, const Side& side,
              const QString& accountKey, Amount debit, Amount credit, qint64 factor)
{
    const NettedAmounts net = NetLegAmounts(debit, credit, factor);
    AppendLedgerRow(run, ledger, event,
                    {accountKey, side.company, side.entry, side.reason, rule.suffix, side.currency, net.debit,
                     net.credit, PatternDecimals(side.pattern)});
    ledger.post();
}

// Reads the key back from the account table instead of trusting the rule's text, so an empty
// answer means that no such account exists.
QString accountOf(PostingRun& run, const QString& key)
{
    const Record account =
        FirstRow(run.session, QStringLiteral("SELECT %1 FROM %1 WHERE (%1 = :K)").arg(run.names.account), {key});
    return account.value(run.names.account.toUpper());
}

}  // namespace

TSTable& AppendLedgerRow(PostingRun& run, TableCopy& ledger, TSTable& event, const LedgerRowValues& values)
{
    const PostingNames& n = run.names;
    TSTable& row = ledger.entry();
    const QString eventKey = FieldText(event, n.eventKey);
    const QString dateColumn = db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour);
    // The new row has to be opened before the fields below are set on it.
    ledger.append();
    // The flag matters when the row is stored: AccountRowBeforePost moves the amounts of a row
    // flagged "1" to the budget columns.
    if (HasField(row, n.budgetFlag))
        SetFieldText(row, n.budgetFlag, FieldText(event, n.budgetFlag));
    SetFieldText(row, n.accountKey, values.accountKey);
    SetFieldValue(row, dateColumn, FieldValue(event, dateColumn));
    SetFieldText(row, n.eventKey, eventKey);
    SetFieldText(row, n.companyKey, values.company);
    SetFieldText(row, n.companyEntryKey, values.entry);
    SetFieldText(row, n.currencyColumn, QString::number(values.currency));
    SetFieldText(row, n.lineReason, values.reason);
    SetFieldText(row, QStringLiteral("ARTH_NO"), ArticleLineText(eventKey, values.suffix));
    SetFieldAmount(row, n.debit, values.debit, values.decimals);
    SetFieldAmount(row, n.credit, values.credit, values.decimals);
    return row;
}

QString ArticleLineText(const QString& eventKey, const QString& suffix)
{
    // Key "123" with suffix "2" gives twelve blanks and then "123-2". A key longer than 15
    // characters is padded no further and is not cut.
    return QStringLiteral("%1").arg(eventKey, 15) + u'-' + suffix;
}

NettedAmounts NetLegAmounts(Amount debit, Amount credit, qint64 factor)
{
    // With debit 100, credit 30 and factor 15000, the difference 70 becomes a debit of 105 and the
    // credit is 0. With the two swapped, 105 lands in the credit. Equal amounts take the second
    // return and give 0 on both sides.
    if (debit - credit > Amount())
        return {(debit - credit).convertedBy(factor), Amount()};
    return {Amount(), (credit - debit).convertedBy(factor)};
}

void PostAccountLeg(PostingRun& run, TableCopy& ledger, TSTable& event, const Record& eventType, int leg)
{
    const PostingNames& n = run.names;
    const Side side = sideOf(run.context, leg);
    const qint64 factor = DocCurrencyFactor(run.schema, event, side.currency, run.session);
    const std::vector<TSTable*> scope{&event};
    const QString typeKey = eventType.value(n.eventType.toUpper());

    const Rule typeRule = ruleOf(eventType, leg);
    // A type rule with an account writes its row even when both amounts come out as 0, unlike the
    // payment rule below.
    if (!typeRule.account.isEmpty()) {
        const QString account = accountOf(run, typeRule.account);
        if (account.isEmpty())
            RefusePosting(PostingMessage(1016, run.schema), run.session);
        const Amount debit = EvaluateRule(run.engine, typeRule.debit, scope, run.session,
                                          {n.eventType, typeKey, QStringLiteral("KL%1_X").arg(leg)});
        const Amount credit = EvaluateRule(run.engine, typeRule.credit, scope, run.session,
                                           {n.eventType, typeKey, QStringLiteral("KL%1_P").arg(leg)});
        writeRow(run, ledger, event, typeRule, side, account, debit, credit, factor);
    }

    // Payment methods have rules for legs 1 to 4 only, so legs 5 and 6 end with the type's row.
    if (leg > 4)
        return;
    const QString paymentKey = FieldText(event, n.paymentColumn);
    const Record payment =
        paymentKey.isEmpty()
            ? Record()
            : FirstRow(run.session, QStringLiteral("SELECT * FROM %1 WHERE (%1 = :K)").arg(n.payment), {paymentKey});
    const Rule paymentRule = ruleOf(payment, leg);
    if (payment.isEmpty() || paymentRule.account.isEmpty())
        return;
    const QString account = accountOf(run, paymentRule.account);
    if (account.isEmpty())
        RefusePosting(PostingMessage(1017, run.schema), run.session);
    const Amount debit = EvaluateRule(run.engine, paymentRule.debit, scope, run.session,
                                      {n.payment, paymentKey, QStringLiteral("KL%1_X").arg(leg)});
    const Amount credit = EvaluateRule(run.engine, paymentRule.credit, scope, run.session,
                                       {n.payment, paymentKey, QStringLiteral("KL%1_P").arg(leg)});
    // The test looks at the amounts before netting: 0 and 0 write nothing, but 50 against 50 still
    // writes a row whose netted sides are both 0.
    if (debit == Amount() && credit == Amount())
        return;
    writeRow(run, ledger, event, paymentRule, side, account, debit, credit, factor);
}

}  // namespace zentra::erp
