/*
 * Turns an event's payment lines into securities, records each line as a movement of its security,
 * and writes the ledger row that closes the account the security stood on. SecurityLineBeforePost
 * makes or updates the security and puts its key into the line; SecurityLineAfterPost checks the
 * line's references, links the security back and calls WriteSecurityRow. CloseSecurityAccounts
 * works only after securitiesMark has been set there. The steps share the run's context: the
 * made-security flag joins the first two, and the from and to companies decide which side's books
 * are used.
 */
#include "erp/security_lines.h"

#include "core/context/zthread.h"
#include "erp/currency_factor.h"
#include "erp/event_header_posting.h"
#include "erp/posting_messages.h"
#include "erp/posting_rules.h"
#include "erp/posting_tables.h"
#include "erp/security_records.h"
#include "platform/db/dialect_column_names.h"

namespace zentra::erp {

namespace {

constexpr int kKindIssuing = 2;    // the from-partner holds a new security
constexpr int kKindReceiving = 3;  // the to-partner holds it
constexpr int kKindWithoutSecurity = 5;

// Drops the decimals by whole division: "2.0000" and "2" both give 2.
qint64 wholeOf(const QString& text)
{
    return Amount::FromText(text.trimmed()).units() / Amount::Scale;
}

// Schema G's "0" names nothing; schema A takes any text that is not empty.
bool hasValue(const PostingRun& run, const QString& text)
{
    return run.schema == Schema::G ? !IsNoKey(text) : !text.isEmpty();
}

// Schema G marks the sides with Greek letters, A with D and G. These texts are compared with the
// type's KL7_N and KL8_N and with the side GetSecurityAccount reports, so they must match the
// stored ones exactly.
QString debitMarker(const PostingRun& run)
{
    return run.schema == Schema::G ? QStringLiteral("Χ") : QStringLiteral("D");
}

QString creditMarker(const PostingRun& run)
{
    return run.schema == Schema::G ? QStringLiteral("Π") : QStringLiteral("G");
}

// An absent key gives an empty record without a lookup, so callers test isEmpty() for both "not
// set" and "not found".
Record byKey(PostingRun& run, const QString& table, const QString& key)
{
    if (IsNoKey(key))
        return {};
    return RowByKey(run.context, run.session, table, key);
}

QString numberColumn(const PostingRun& run)
{
    return db::DialectColumnName(QStringLiteral("NUMBER"), run.session.SqlFlavour);
}

QString dateColumn(const PostingRun& run)
{
    return db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour);
}

// The key is rewritten as a plain whole number, so a field that reads "17.0000" seeks and stores
// as "17".
QString lineSecurity(const PostingRun& run, TSTable& line)
{
    return QString::number(wholeOf(FieldText(line, run.names.security)));
}

// A rule of the event type or the payment method over the line and its event.
Amount evaluate(PostingRun& run, const QString& rule, TSTable& line, TSTable& event, const QString& table,
                const QString& key, bool* isNumber)
{
    // The line comes before the event in the rule's scope. KA_KAL names the rule column for event
    // types and payment methods alike.
    return EvaluateRule(run.engine, rule, {&line, &event}, run.session, {table, key, QStringLiteral("KA_KAL")},
                        isNumber);
}

}  // namespace

// Only a line with a maturity makes a security, and only when its event, payment method and event
// type are all found. The security is posted first, because the line needs its key before being
// stored itself.
void SecurityLineBeforePost(PostingRun& run, TSTable& line)
{
    const PostingNames& n = run.names;
    // Reset before any early return, so that the step after the post does not act on the flag of
    // an earlier line.
    run.context.securityLineMadeSecurity = false;
    if (FieldText(line, n.lineMaturity).trimmed().isEmpty())
        return;
    const Record event = byKey(run, n.event, FieldText(line, n.eventKey));
    if (event.isEmpty())
        return;
    const Record payment = byKey(run, n.payment, event.value(n.paymentColumn.toUpper()));
    const Record type = byKey(run, n.eventType, event.value(n.eventTypeColumn.toUpper()));
    if (payment.isEmpty() || type.isEmpty())
        return;
    const qint64 kind = wholeOf(type.value(n.kind1.toUpper()));
    // Two cases end without a security: an event type of kind 5, and a payment method whose
    // security type is 0.
    if (kind == kKindWithoutSecurity || wholeOf(payment.value(n.securityType.toUpper())) == 0)
        return;

    const QString number = FieldText(line, numberColumn(run));
    TableCopy securities(run.session, n.security);
    TSTable& security = securities.entry();
    const bool known = securities.seekKey(lineSecurity(run, line));
    if (known) {
        securities.edit();
        // An empty number on the line does not wipe out the one a known security already has.
        if (!number.isEmpty())
            SetFieldText(security, numberColumn(run), number);
    } else {
        securities.append();
        SetFieldText(security, numberColumn(run), number);
        // Only a new security starts with nothing covered; an edit must keep what has been covered
        // so far.
        SetFieldAmount(security, n.securityCovered, Amount(), 4);
    }
    const QString from = event.value(n.fromPartner.toUpper());
    const QString to = event.value(n.toPartner.toUpper());
    QString holder;
    // The holder is written as first party: the from-partner for kind 2, the to-partner for kind
    // 3. Other kinds leave the security's parties alone, and the line's holder becomes empty.
    if (kind == kKindIssuing || kind == kKindReceiving) {
        holder = kind == kKindIssuing ? from : to;
        SetFieldText(security, n.firstParty, holder);
        SetFieldText(security, n.secondParty, kind == kKindIssuing ? to : from);
    }
    SetFieldValue(security, n.maturityDate, FieldValue(line, n.lineMaturity));
    SetFieldValue(security, n.faceAmount, FieldValue(line, n.faceAmount));
    SetFieldText(security, QStringLiteral("TRAP"), FieldText(line, n.lineBank));
    SetFieldText(security, n.securityType, payment.value(n.securityType.toUpper()));
    SetFieldText(security, QStringLiteral("COMM2"), FieldText(line, n.lineReason));
    securities.post();
    // Read after the post, when a newly appended security has its key.
    const QString key = securities.lastKey();
    if (!known && number.isEmpty() && securities.seekKey(key)) {
        // A new security without a number is numbered by the key the database gave it:
        // the highest key plus one is another session's too while both are storing.
        securities.edit();
        SetFieldText(security, numberColumn(run), key);
        securities.post();
    }

    SetFieldText(line, n.security, key);
    SetFieldText(line, n.receiveType, event.value(n.receiveType.toUpper()));
    // The number is copied back from the security, so a line entered without one shows the known
    // number or the key that replaced it.
    SetFieldText(line, numberColumn(run), FieldText(security, numberColumn(run)));
    SetFieldText(line, n.securityHolder, holder);
    run.context.securityLineMadeSecurity = true;
}

// Runs once the line is stored. Each record the movement depends on is looked up first, and a
// missing one goes to RefusePosting with a message of its own.
void SecurityLineAfterPost(PostingRun& run, TSTable& line)
{
    const PostingNames& n = run.names;
    PostingContext& c = run.context;
    // Tells CloseSecurityAccounts that this run has handled security lines; without the mark it
    // returns at once.
    c.securitiesMark = 1;
    TableCopy securities(run.session, n.security);
    if (!securities.seekKey(lineSecurity(run, line)))
        RefusePosting(PostingMessage(1040, run.schema), run.session);
    // The security takes the key of the line that made it only now, after the line's post. The
    // flag is cleared at once, so it counts for one line.
    if (c.securityLineMadeSecurity) {
        c.securityLineMadeSecurity = false;
        securities.edit();
        SetFieldText(securities.entry(), n.securityLine, FieldText(line, n.securityLine));
        securities.post();
    }
    TableCopy events(run.session, n.event);
    if (!events.seekKey(FieldText(line, n.eventKey)))
        RefusePosting(PostingMessage(1041, run.schema), run.session);
    TSTable& event = events.entry();
    if (byKey(run, n.eventType, FieldText(event, n.eventTypeColumn)).isEmpty())
        RefusePosting(PostingMessage(1042, run.schema), run.session);
    // A payment method is optional: only a key above zero has to lead to a record.
    if (wholeOf(FieldText(event, n.paymentColumn)) > 0
        && byKey(run, n.payment, FieldText(event, n.paymentColumn)).isEmpty())
        RefusePosting(PostingMessage(1043, run.schema), run.session);
    // A line without a maturity moves an existing security by its face amount. A line with one
    // passes zero, which makes WriteSecurityRow ask the event type's rule instead.
    const Amount amount =
        FieldText(line, n.lineMaturity).trimmed().isEmpty() ? FieldAmount(line, n.faceAmount) : Amount();
    WriteSecurityRow(run, line, event, FieldText(line, n.securityHolder), c.reason1, amount);
}

// Builds one movement of the line's security. Accounts, status and covered amount are each settled
// by falling back from the more specific source to the more general, and the finished values go to
// AppendSecurityMovement together.
void WriteSecurityRow(PostingRun& run, TSTable& line, TSTable& event, const QString& holder, const QString& reason,
                      Amount amount)
{
    const PostingNames& n = run.names;
    PostingContext& c = run.context;
    const QString typeKey = FieldText(event, n.eventTypeColumn);
    const Record type = byKey(run, n.eventType, typeKey);
    const QString paymentKey = FieldText(event, n.paymentColumn);
    const Record payment = byKey(run, n.payment, paymentKey);

    Amount covered = amount;
    // The rule is used only when the caller gave no amount; a given amount stands unless a payment
    // rule replaces it further down.
    if (covered == Amount() && !type.value(QStringLiteral("KA_KAL")).isEmpty())
        covered = evaluate(run, type.value(QStringLiteral("KA_KAL")), line, event, n.eventType, typeKey, nullptr);

    const QString from = FieldText(event, n.fromPartner);
    const QString to = FieldText(event, n.toPartner);
    // The companies are written into the shared context, not just used here, so later steps of the
    // run see this event's two sides.
    c.fromCompany = CompanyOfPartner(run, from);
    c.toCompany = CompanyOfPartner(run, to);
    const bool fromSet = hasValue(run, c.fromCompany);
    const bool toSet = hasValue(run, c.toCompany);

    // Accounts typed on the line win: once either of them is set, neither the type's accounts nor
    // the transfer below is consulted.
    QString debit =
        hasValue(run, FieldText(line, n.lineDebitAccount)) ? FieldText(line, n.lineDebitAccount) : QString();
    QString credit =
        hasValue(run, FieldText(line, n.lineCreditAccount)) ? FieldText(line, n.lineCreditAccount) : QString();
    const QString transfer = type.value(QStringLiteral("METAB_AXI"));
    // Without a transfer the type's fixed accounts apply, and only one side is tried. A from
    // company looks at KL7 for a credit and, when the marker differs, does not go on to KL8; the
    // KL8 debit is for events with a to company alone.
    if (debit.isEmpty() && credit.isEmpty() && IsNoKey(transfer)) {
        if (fromSet) {
            if (type.value(QStringLiteral("KL7_N")) == creditMarker(run))
                credit = type.value(QStringLiteral("KL7_LOG"));
        } else if (toSet && type.value(QStringLiteral("KL8_N")) == debitMarker(run)) {
            debit = type.value(QStringLiteral("KL8_LOG"));
        }
    }
    // In a transfer the security leaves the account it stands on: if it was debited to account 30,
    // then 30 is now credited, and the other way round.
    if (debit.isEmpty() && credit.isEmpty() && hasValue(run, transfer)) {
        const SecurityAccount at = GetSecurityAccount(run, lineSecurity(run, line), FieldText(event, dateColumn(run)),
                                                      FieldText(event, n.eventKey));
        const bool onDebit = at.side == debitMarker(run);
        const bool onCredit = at.side == creditMarker(run);
        if (onDebit)
            credit = at.account;
        else if (onCredit)
            debit = at.account;
        // Transfer "1" fills the opposite side too, with the account of the partner facing the
        // company: the from-partner when the to side has a company, else the to-partner when the
        // from side has one.
        if (transfer.trimmed() == u"1") {
            const QString partner = toSet ? from : fromSet ? to : QString();
            const QString own = byKey(run, n.partner, partner).value(n.partnerAccount.toUpper());
            if (onDebit)
                debit = own;
            else if (onCredit)
                credit = own;
        }
    }
    // A side without an account is stored as "0", not as an empty text.
    if (debit.isEmpty())
        debit = QStringLiteral("0");
    if (credit.isEmpty())
        credit = QStringLiteral("0");

    // The status comes from the line, then from the type's KA_KAT and, for kind 2 alone, from the
    // payment method's. Schema G keeps a line status of "0" at this first step, while A treats it
    // as unset.
    QString status = FieldText(line, n.securityStatus);
    if (run.schema == Schema::G ? status.isEmpty() : IsNoKey(status))
        status = type.value(QStringLiteral("KA_KAT"));
    // For kind 2 the payment method's rule has the last word on the covered amount, even over one
    // given by the caller. A result that is not a number changes nothing.
    if (wholeOf(type.value(n.kind1.toUpper())) == kKindIssuing && !payment.isEmpty()) {
        if (!payment.value(QStringLiteral("KA_KAL")).isEmpty()) {
            bool isNumber = false;
            const Amount ruled =
                evaluate(run, payment.value(QStringLiteral("KA_KAL")), line, event, n.payment, paymentKey, &isNumber);
            if (isNumber)
                covered = ruled;
        }
        if (IsNoKey(status))
            status = payment.value(QStringLiteral("KA_KAT"));
    }

    // Code and number are joined and their blanks removed: "AB 1" and "25" give "AB125".
    const QString document = FieldText(event, QStringLiteral("CODE")) + FieldText(event, n.number);
    AppendSecurityMovement(run,
                           {.security = lineSecurity(run, line),
                            .date = FieldValue(event, dateColumn(run)),
                            .document = QString(document).remove(u' '),
                            .currency = FieldText(event, n.currencyColumn),
                            .reason = reason + QStringLiteral(", ") + FieldText(line, numberColumn(run)).remove(u' '),
                            .status = status,
                            .eventKey = FieldText(line, n.eventKey),
                            .type = QStringLiteral("1"),
                            .createdBy = FieldText(line, n.securityLine),
                            .debitAccount = debit,
                            .creditAccount = credit,
                            .covered = covered,
                            .holder = holder,
                            .receiveType = FieldText(line, n.receiveType)});
}

// Writes one ledger row that takes the event's total off the account its security stands on. It
// needs the mark set by SecurityLineAfterPost, a company on at least one side and an event type
// with a transfer.
void CloseSecurityAccounts(PostingRun& run, TSTable& line)
{
    const PostingNames& n = run.names;
    PostingContext& c = run.context;
    if (!c.securitiesMark)
        return;
    // The side whose books take the row, as the header left it.
    const bool fromSide = !c.fromCompany.isEmpty();
    if (!fromSide && c.toCompany.isEmpty())
        return;
    // The side's values are copied out before the context's companies are set again below. When
    // both sides have a company, the from side is used.
    const QString company = fromSide ? c.fromCompany : c.toCompany;
    const QString reason = fromSide ? c.reason1 : c.reason2;
    const QString record = fromSide ? c.fromRecord : c.toRecord;
    const int currency = fromSide ? c.fromCurrency : c.toCurrency;
    const QString pattern = fromSide ? c.fromPattern : c.toPattern;

    TableCopy events(run.session, n.event);
    if (!events.seekKey(FieldText(line, n.eventKey)))
        return;
    TSTable& event = events.entry();
    const Record type = byKey(run, n.eventType, FieldText(event, n.eventTypeColumn));
    c.fromPartner = FieldText(event, n.fromPartner);
    c.toPartner = FieldText(event, n.toPartner);
    // The context is brought back to the event's own partners and companies before the transfer
    // test, so it is refreshed even when no row is written.
    c.fromCompany = CompanyOfPartner(run, c.fromPartner);
    c.toCompany = CompanyOfPartner(run, c.toPartner);
    if (IsNoKey(type.value(QStringLiteral("METAB_AXI"))))
        return;
    const SecurityAccount at = GetSecurityAccount(run, lineSecurity(run, line), FieldText(event, dateColumn(run)),
                                                  FieldText(line, n.eventKey));
    // With no account or side on record for the security there is nothing to close.
    if (IsNoKey(at.account) || IsNoKey(at.side))
        return;
    const qint64 factor = DocCurrencyFactor(run.schema, event, currency, run.session);
    // The whole event total is posted, converted into the currency of the side whose books take
    // the row.
    const Amount total = FieldAmount(event, n.total).convertedBy(factor);
    TableCopy ledger(run.session, n.accountLedger);
    TSTable& row = ledger.entry();
    ledger.append();
    SetFieldText(row, n.budgetFlag, QString());
    SetFieldText(row, n.accountKey, at.account);
    SetFieldValue(row, dateColumn(run), FieldValue(event, dateColumn(run)));
    SetFieldText(row, n.eventKey, FieldText(event, n.eventKey));
    SetFieldText(row, n.companyKey, company);
    SetFieldText(row, n.companyEntryKey, record);
    SetFieldText(row, n.currencyColumn, QString::number(currency));
    // The key is padded on the left to 15 places before "-1" is added: "1234" becomes eleven
    // blanks followed by "1234-1".
    SetFieldText(row, QStringLiteral("ARTH_NO"),
                 QStringLiteral("%1").arg(FieldText(line, n.eventKey), 15) + QStringLiteral("-1"));
    SetFieldText(row, n.lineReason, reason);
    // A side without a number pattern is rounded to two decimals.
    const int decimals = pattern.isEmpty() ? 2 : PatternDecimals(pattern);
    // The amount goes opposite to where the security stands: a debit of 500 is closed by a credit
    // of 500. Any side other than the debit marker is closed in the debit column.
    SetFieldAmount(row, at.side == debitMarker(run) ? n.credit : n.debit, total, decimals);
    ledger.post();
}

}  // namespace zentra::erp
