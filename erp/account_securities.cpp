/*
 * Makes securities out of posted account rows and lines and records a movement for each. A ledger
 * row with a partner finds or creates the security its number describes, a line with a due date
 * appends a new one, and a line that names a security only adds a movement to it. Where a security
 * is stored here, it has to be posted before its movement is appended, because the movement refers
 * to the key that the store leaves behind.
 */
#include "erp/account_securities.h"

#include "core/context/zthread.h"
#include "erp/partner_legs.h"
#include "erp/security_records.h"
#include "platform/db/dialect_column_names.h"
#include "storage/schema/schema_model.h"

#include <QVariant>

namespace zentra::erp {

namespace {

// A record by its key (named as its table); empty for a key that names none.
Record securitiesRecord(PostingRun& run, const QString& table, const QString& key)
{
    // Keys that stand for no record are turned away without a query.
    if (IsNoKey(key))
        return {};
    return FirstRow(run.session, QStringLiteral("SELECT * FROM %1 WHERE (%1 = :K)").arg(table), {key.trimmed()});
}

QString securitiesPartnerName(PostingRun& run, const QString& partnerKey)
{
    return securitiesRecord(run, run.names.partner, partnerKey).value(run.names.partnerName.toUpper());
}

QString eventDocumentText(PostingRun& run, const Record& event)
{
    const QString number = db::DialectColumnName(run.names.number, run.session.SqlFlavour).toUpper();
    return PartnerDocumentText(event.value(QStringLiteral("CODE")), event.value(number));
}

QString securityNumberColumn(PostingRun& run)
{
    return db::DialectColumnName(QStringLiteral("NUMBER"), run.session.SqlFlavour);
}

}  // namespace

// Works from the stored ledger row and returns quietly unless it has a partner, an event with a
// payment date and an amount above 0. The security's number is built from the row itself, so
// storing a row with the same name, date and amount again edits the known security instead of
// adding another.
void MakeSecurityOfPartnerRow(PostingRun& run, TSTable& row)
{
    const PostingNames& n = run.names;
    const QString partnerKey = FieldText(row, QStringLiteral("ELINK")).trimmed();
    // The key is compared as a number, so "0" in ELINK counts as no partner.
    if (!(Amount::FromText(partnerKey) > Amount()))
        return;
    const Record event = securitiesRecord(run, n.event, FieldText(row, n.eventKey));
    const QString paymentDate = event.value(n.paymentDate.toUpper());
    if (event.isEmpty() || paymentDate.trimmed().isEmpty())
        return;
    const Amount debit = FieldAmount(row, n.debit);
    const Amount credit = FieldAmount(row, n.credit);
    const bool debited = debit > Amount();
    // A row of no amount gives no number to find its security by: sought by an empty
    // number it would take over any security stored without one.
    if (!debited && !(credit > Amount()))
        return;
    // For a partner named "ABCDEFGHIJ", a payment date text D and a debit reading 150, the number
    // is "ABCDEFGH, D, 150". It doubles as the search key, so a change to its parts or their
    // format would stop earlier securities from being found.
    const QString number = securitiesPartnerName(run, partnerKey).left(8) + QStringLiteral(", ") + paymentDate
                           + QStringLiteral(", ") + FieldText(row, debited ? n.debit : n.credit);

    const QString numberColumn = securityNumberColumn(run);
    const QString known =
        FirstRow(run.session, QStringLiteral("SELECT %1 FROM %1 WHERE (%2 = :N)").arg(n.security, numberColumn),
                 {number})
            .value(n.security.toUpper());
    TableCopy securities(run.session, n.security);
    // An edit needs both a known key and a copy that could be placed on it; otherwise a new
    // security is appended.
    if (!known.isEmpty() && securities.seekKey(known))
        securities.edit();
    else
        securities.append();
    TSTable& security = securities.entry();
    SetFieldText(security, n.maturityDate, paymentDate);
    SetFieldText(security, n.securityType, QStringLiteral("2"));
    SetFieldText(security, n.securityStatus, QStringLiteral("2"));
    // The debit wins when both amounts are above 0, the same choice the number above makes.
    const Amount face = debited ? debit : credit;
    SetFieldAmount(security, n.faceAmount, face, 4);
    // A debited row puts its partner as second party and the event's from-partner as first; a
    // credited row puts its partner as first and the event's to-partner as second. Only the name
    // of the event's partner is written, beside its key.
    if (debited) {
        const QString from = event.value(n.fromPartner.toUpper());
        SetFieldText(security, n.secondParty, partnerKey);
        SetFieldText(security, n.firstParty, from);
        SetFieldText(security, n.firstPartyName, securitiesPartnerName(run, from));
    } else {
        const QString to = event.value(n.toPartner.toUpper());
        SetFieldText(security, n.firstParty, partnerKey);
        SetFieldText(security, n.secondParty, to);
        SetFieldText(security, n.secondPartyName, securitiesPartnerName(run, to));
    }
    SetFieldAmount(security, QStringLiteral("Y"), face, 4);
    SetFieldText(security, numberColumn, number);
    securities.post();

    const QString dateColumn = db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour);
    // The movement takes its date, currency and reason from the ledger row, its document text from
    // the event, and names the ledger row's key as its creator.
    AppendSecurityMovement(run, {.security = securities.lastKey(),
                                 .date = FieldValue(row, dateColumn),
                                 .document = eventDocumentText(run, event),
                                 .currency = FieldText(row, n.currencyColumn),
                                 .reason = FieldText(row, n.lineReason),
                                 .status = QStringLiteral("2"),
                                 .eventKey = event.value(n.eventKey.toUpper()),
                                 .type = QStringLiteral("10"),
                                 .createdBy = FieldText(row, n.accountLedger)});
}

// Appends a new security on each call, without searching for an existing one. PostAccountLine
// calls it once per line, after the ledger rows, however many sides were written.
void MakeDatedSecurity(PostingRun& run, TSTable& line, const Record& event, const Record& account)
{
    const PostingNames& n = run.names;
    const QString dueDateColumn = QStringLiteral("DATE_KAL");
    if (run.schema != Schema::G || FieldText(line, dueDateColumn).trimmed().isEmpty())
        return;
    TableCopy securities(run.session, n.security);
    TSTable& security = securities.entry();
    securities.append();
    SetFieldValue(security, n.maturityDate, FieldValue(line, dueDateColumn));
    SetFieldText(security, n.securityType, QStringLiteral("2"));
    SetFieldText(security, n.securityStatus, QStringLiteral("2"));
    const Amount debit = FieldAmount(line, n.debit);
    const Amount credit = FieldAmount(line, n.credit);
    const QString from = event.value(n.fromPartner.toUpper());
    // The credit is tested first here, while MakeSecurityOfPartnerRow starts with the debit. A
    // credit of 80 makes the event's from-partner the second party, a debit of 80 the first. With
    // neither above 0, no party or face amount is set.
    if (credit > Amount()) {
        SetFieldAmount(security, n.faceAmount, credit, 4);
        SetFieldText(security, n.secondParty, from);
        SetFieldText(security, n.secondPartyName, securitiesPartnerName(run, from));
    } else if (debit > Amount()) {
        SetFieldAmount(security, n.faceAmount, debit, 4);
        SetFieldText(security, n.firstParty, from);
        SetFieldText(security, n.firstPartyName, securitiesPartnerName(run, from));
    }
    // Read back from the security, so Y and the number below show the face amount as the field
    // holds it.
    SetFieldValue(security, QStringLiteral("Y"), FieldValue(security, n.faceAmount));
    SetFieldText(security, securityNumberColumn(run),
                 account.value(QStringLiteral("CODE")).left(10) + QStringLiteral(", ")
                     + FieldText(security, n.maturityDate) + QStringLiteral(", ") + FieldText(security, n.faceAmount));
    securities.post();

    const QString dateColumn = db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour).toUpper();
    // The movement carries the event's date and first reason; the line's due date lives only in
    // the security's maturity and number.
    AppendSecurityMovement(run, {.security = securities.lastKey(),
                                 .date = event.value(dateColumn),
                                 .document = eventDocumentText(run, event),
                                 .currency = event.value(n.currencyColumn.toUpper()),
                                 .reason = event.value(n.reason1.toUpper()),
                                 .status = QStringLiteral("2"),
                                 .eventKey = event.value(n.eventKey.toUpper()),
                                 .type = QStringLiteral("20"),
                                 .createdBy = FieldText(line, n.accountLine)});
}

// Adds a movement to a security that the line names and leaves the security's own record alone.
// WriteAccountLineRows calls it once per side, so a line kept in two companies' books asks for two
// movements.
void WriteLineSecurityRow(PostingRun& run, TSTable& line, const Record& event, const QString& account)
{
    const PostingNames& n = run.names;
    const QString security = FieldText(line, n.security).trimmed();
    // Schema G's "0" names no security; schema A takes any value as a key.
    if (run.schema == Schema::G ? IsNoKey(security) : security.isEmpty())
        return;
    const QString dateColumn = db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour).toUpper();
    // The account is named on the side that has an amount: a line with debit 40 and credit 0 gives
    // the account as debit account and "0" as credit account. A line without amounts gives "0" for
    // both.
    const bool debited = FieldAmount(line, n.debit) > Amount();
    const bool credited = FieldAmount(line, n.credit) > Amount();
    AppendSecurityMovement(run, {.security = security,
                                 .date = event.value(dateColumn),
                                 .document = eventDocumentText(run, event),
                                 .currency = event.value(n.currencyColumn.toUpper()),
                                 .reason = FieldText(line, n.lineReason),
                                 .status = FieldText(line, n.securityStatus),
                                 .eventKey = event.value(n.eventKey.toUpper()),
                                 .type = QStringLiteral("2"),
                                 .createdBy = FieldText(line, n.accountLine),
                                 .debitAccount = debited ? account : QStringLiteral("0"),
                                 .creditAccount = credited ? account : QStringLiteral("0")});
}

}  // namespace zentra::erp
