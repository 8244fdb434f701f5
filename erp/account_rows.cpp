/*
 * Keeps the account ledger's own rules and turns an entered account line into ledger rows.
 * PostAccountLine checks the line's event, type and account, gathers its partners, and writes one
 * set of rows per side that has a company: ledger row, partner rows, security movement. The row
 * rules work around each store: the one before posting settles the amounts and may refuse the
 * account, the one after it adds them to the running sums in the shared context, so the sums see
 * the settled amounts. Touched accounts are noted after a store and before a delete.
 */
#include "erp/account_rows.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/account_legs.h"
#include "erp/account_securities.h"
#include "erp/partner_legs.h"
#include "erp/posting_messages.h"
#include "erp/posting_tables.h"
#include "platform/db/dialect_column_names.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"

namespace zentra::erp {

namespace {

Record rowByKey(PostingRun& run, const QString& table, const QString& key)
{
    return RowByKey(run.context, run.session, table, key);
}

QString withoutBlanks(QString text)
{
    return text.remove(u' ');
}

// The goods and reference columns a ledger row takes from its account line, line column
// first; schema G's ERGO is added apart, as one installation leaves it empty.
struct LineColumnCopy {
    const char* line;
    const char* row;
};
constexpr LineColumnCopy kSchemaGLineColumns[] = {{"EIDH0", "EIDH0"}, {"APOTH", "APOTH"}, {"X_POS", "X_POS"},
                                                  {"P_POS", "P_POS"}, {"MISTH", "MISTH"}, {"PAG", "PAG"}};
constexpr LineColumnCopy kSchemaALineColumns[] = {
    {"OV_GOOD", "OV_GOOD"}, {"OV_WAREHOUSE", "WAREHOUSE"}, {"DEBIT_Q", "DEBIT_Q"}, {"GREDIT_Q", "GREDIT_Q"}};

// Copies only the columns the line has, value for value. Schema A's table renames one of them,
// OV_WAREHOUSE to WAREHOUSE, while the other schema's columns keep their names.
void copyAccountLineGoodsColumns(PostingRun& run, TSTable& line, TSTable& row)
{
    const auto copy = [&](const LineColumnCopy& column) {
        const QString from = QLatin1String(column.line);
        if (HasField(line, from))
            SetFieldValue(row, QLatin1String(column.row), FieldValue(line, from));
    };
    if (run.schema == Schema::A) {
        for (const LineColumnCopy& column : kSchemaALineColumns)
            copy(column);
        return;
    }
    for (const LineColumnCopy& column : kSchemaGLineColumns)
        copy(column);
    // The installation registered as VARDEN keeps its projects out of the ledger rows.
    const bool varden = run.session.Application && run.session.Application->RegistryKeyName == u"VARDEN";
    if (!varden)
        copy({"ERGO", "ERGO"});
}

// What one account line writes in the books of one side's company.
struct AccountLineSide {
    QString company, entry;
};

// The line's ledger row, then a partner row for each partner the line brings (the one it
// names, the one its account is linked to), then the securities ledger row of a security
// it names.
void WriteAccountLineRows(PostingRun& run, TSTable& line, TableCopy& ledger, TableCopy* partnerLedger,
                          const Record& event, const QString& account, const AccountLineSide& side,
                          const QStringList& partners)
{
    const PostingNames& n = run.names;
    TSTable& row = ledger.entry();
    const QString eventKey = event.value(n.eventKey.toUpper());
    // The line table's own key field names the column when it has one. The key goes into the
    // ledger row and the partner rows, tying them to the line they came from.
    const QString lineKey = FieldText(line, line.keyField ? line.keyField->name : n.accountLine);
    const QString dateColumn = db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour);
    ledger.append();
    if (HasField(row, n.budgetFlag))
        SetFieldText(row, n.budgetFlag, event.value(n.budgetFlag.toUpper()));
    SetFieldText(row, n.accountKey, account);
    SetFieldText(row, dateColumn, event.value(dateColumn.toUpper()));
    // The event's number keeps its blanks here, unlike the partner rows' document text.
    SetFieldText(row, n.documentText,
                 withoutBlanks(event.value(QStringLiteral("CODE")))
                     + event.value(db::DialectColumnName(n.number, run.session.SqlFlavour).toUpper()));
    SetFieldText(row, n.lineReason, FieldText(line, n.lineReason));
    // The amounts are taken as entered, without netting or conversion, and the row carries the
    // event's currency whichever side it is written for.
    SetFieldAmount(row, n.debit, FieldAmount(line, n.debit), 4);
    SetFieldAmount(row, n.credit, FieldAmount(line, n.credit), 4);
    if (run.schema == Schema::G)
        SetFieldValue(row, QStringLiteral("DATE_KAL"), FieldValue(line, QStringLiteral("DATE_KAL")));
    SetFieldText(row, QStringLiteral("TYPE"), QStringLiteral("7"));
    SetFieldText(row, QStringLiteral("CREAT"), lineKey);
    SetFieldText(row, n.eventKey, eventKey);
    SetFieldText(row, n.companyEntryKey, side.entry);
    SetFieldText(row, n.companyKey, side.company);
    SetFieldText(row, n.currencyColumn, event.value(n.currencyColumn.toUpper()));
    SetFieldText(row, QStringLiteral("ARTH_NO"), ArticleLineText(eventKey, QStringLiteral("1")));
    // ELINK takes only the partner the line names, not the one its account is linked to.
    // MakeSecurityOfPartnerRow later reads this column to decide whether the row makes a security.
    SetFieldText(row, QStringLiteral("ELINK"), FieldText(line, n.partner));
    copyAccountLineGoodsColumns(run, line, row);
    ledger.post();
    // The partner ledger pointer is null when there are no partners. It is dereferenced only
    // inside this loop, which then doesn't run, so the caller must keep opening that ledger
    // whenever the list has an entry.
    for (const QString& partner : partners)
        WriteAccountLinePartnerRow(run, *partnerLedger, event,
                                   {.partner = partner,
                                    .company = side.company,
                                    .reason = FieldText(line, n.lineReason),
                                    .lineKey = lineKey,
                                    .debit = FieldAmount(line, n.debit),
                                    .credit = FieldAmount(line, n.credit)});
    WriteLineSecurityRow(run, line, event, account);
}

}  // namespace

// Keeps one note per account: the first touch adds it, and a later touch only rewrites the parent
// if the account has moved under another one since. Schemas other than G return before any query.
void NoteTouchedAccount(PostingRun& run, const Record& account)
{
    const PostingNames& n = run.names;
    if (run.schema != Schema::G)
        return;
    const QString key = account.value(n.account.toUpper());
    const QString parent = account.value(n.accountParent);
    const Record noted = FirstRow(
        run.session,
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE (%1 = :K)").arg(n.accountKey, n.accountParent, n.touchedAccounts),
        {key});
    if (!noted.isEmpty()) {
        if (noted.value(n.accountParent) != parent)
            ExecuteStatement(&run.session,
                             QStringLiteral("UPDATE %1 SET %2 = :P WHERE (%3 = :K)")
                                 .arg(n.touchedAccounts, n.accountParent, n.accountKey),
                             {parent, key});
        return;
    }
    TableCopy touched(run.session, n.touchedAccounts);
    touched.append();
    SetFieldText(touched.entry(), n.accountKey, key);
    SetFieldText(touched.entry(), n.accountParent, parent);
    touched.post();
}

// Settles the row's amounts first and then checks its account, raising to refuse the row. The
// changes are made on the row itself, so they are what gets stored.
void AccountRowBeforePost(PostingRun& run, TSTable& row)
{
    const PostingNames& n = run.names;
    // A flagged row with debit 50 ends with budget debit 50 and debit 0. Since AccountRowAfterPost
    // adds up the plain debit and credit, such a row adds 0 to the entry's sums.
    if (HasField(row, n.budgetFlag) && FieldText(row, n.budgetFlag) == u"1") {
        SetFieldValue(row, n.budgetDebit, FieldAmount(row, n.debit).toDouble());
        SetFieldValue(row, n.budgetCredit, FieldAmount(row, n.credit).toDouble());
        SetFieldValue(row, n.debit, 0.0);
        SetFieldValue(row, n.credit, 0.0);
    }
    for (const QString& amount : {n.debit, n.credit})
        if (FieldText(row, amount).isEmpty())
            SetFieldValue(row, amount, 0.0);
    const Record account = rowByKey(run, n.account, FieldText(row, n.accountKey));
    if (account.isEmpty())
        RefusePosting(PostingMessage(1090, run.schema), run.session);
    // Only the exact value "1", blanks aside, lets the account move; an empty column refuses it as
    // well.
    if (account.value(n.accountMovable.toUpper()).trimmed() != u"1")
        RefusePosting(QStringLiteral("O λογαριασμός") + account.value(QStringLiteral("CODE"))
                          + QStringLiteral(" δεν επιτρ. να κινηθεί !"),
                      run.session);
}

// Adds the stored amounts to the context's sums before the account is looked up, so the row counts
// whatever that lookup finds. An account that is not found only skips the note and the security.
void AccountRowAfterPost(PostingRun& run, TSTable& row)
{
    const PostingNames& n = run.names;
    run.context.debitSum += FieldAmount(row, n.debit);
    run.context.creditSum += FieldAmount(row, n.credit);
    const Record account = rowByKey(run, n.account, FieldText(row, n.accountKey));
    if (account.isEmpty())
        return;
    NoteTouchedAccount(run, account);
    MakeSecurityOfPartnerRow(run, row);
}

// Runs while the row can still tell which account it belonged to.
void AccountRowBeforeDelete(PostingRun& run, TSTable& row)
{
    const Record account = rowByKey(run, run.names.account, FieldText(row, run.names.accountKey));
    if (!account.isEmpty())
        NoteTouchedAccount(run, account);
}

// Makes its three checks before it opens a ledger, so a line with a missing event, type or account
// is refused with nothing written here. The type's record is needed only for its existence.
void PostAccountLine(PostingRun& run, TSTable& line)
{
    const PostingNames& n = run.names;
    const Record event = rowByKey(run, n.event, FieldText(line, n.eventKey));
    if (event.isEmpty())
        RefusePosting(PostingMessage(1024, run.schema), run.session);
    if (rowByKey(run, n.eventType, event.value(n.eventTypeColumn.toUpper())).isEmpty())
        RefusePosting(PostingMessage(1025, run.schema), run.session);
    const Record account = rowByKey(run, n.account, FieldText(line, n.accountKey));
    if (account.isEmpty())
        RefusePosting(PostingMessage(1026, run.schema), run.session);
    const QString accountKey = account.value(n.account.toUpper());
    // The partners the line's rows are kept for: the one it names, then the one its
    // account stands for (both, when it has both). A line naming the partner its account
    // stands for counts once: a second row would double that partner's balance.
    QStringList partners;
    // A line naming partner 12 on an account linked to 12 gives one entry; linked to 15 it gives
    // 12 and then 15, and the partner rows follow that order. Trimming before the comparison keeps
    // "12 " and "12" from counting as two.
    for (const QString& partner : {FieldText(line, n.partner), account.value(n.partner.toUpper())})
        if (!IsNoKey(partner) && !partners.contains(partner.trimmed()))
            partners << partner.trimmed();
    const PostingContext& c = run.context;
    if (!c.fromCompany.isEmpty() || !c.toCompany.isEmpty()) {
        TableCopy ledger(run.session, n.accountLedger);
        std::unique_ptr<TableCopy> partnerLedger;
        // Opened only when there is a partner to write, and shared by both sides.
        if (!partners.isEmpty())
            partnerLedger = std::make_unique<TableCopy>(run.session, n.partnerLedger);
        // An event with a company on both sides writes the line twice, first in the from-company's
        // books and then in the to-company's, with the same amounts and partners but each side's
        // own company and entry.
        if (!c.fromCompany.isEmpty())
            WriteAccountLineRows(run, line, ledger, partnerLedger.get(), event, accountKey,
                                 {c.fromCompany, c.fromRecord}, partners);
        if (!c.toCompany.isEmpty())
            WriteAccountLineRows(run, line, ledger, partnerLedger.get(), event, accountKey, {c.toCompany, c.toRecord},
                                 partners);
    }
    // Made also when no company of the group keeps the event in its books.
    MakeDatedSecurity(run, line, event, account);
}

}  // namespace zentra::erp
