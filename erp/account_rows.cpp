#include "erp/account_rows.h"

#include "agents/service_queries.h"
#include "core/zthread.h"
#include "erp/account_legs.h"
#include "erp/posting_messages.h"
#include "erp/posting_tables.h"
#include "storage/schema_model.h"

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

void writeAccountLineRow(PostingRun& run, TableCopy& ledger, TSTable& line, const Record& event, const QString& account,
                         const QString& company, const QString& entry, const QString& accountPartner)
{
    const PostingNames& n = run.names;
    TSTable& row = ledger.entry();
    const QString eventKey = event.value(n.eventKey.toUpper());
    const QString dateColumn = ReservedColumn(QStringLiteral("DATE"), run.session.SqlFlavour);
    ledger.append();
    if (HasField(row, n.budgetFlag))
        SetFieldText(row, n.budgetFlag, event.value(n.budgetFlag.toUpper()));
    SetFieldText(row, n.accountKey, account);
    SetFieldText(row, dateColumn, event.value(dateColumn.toUpper()));
    // The event's number keeps its blanks here, unlike the partner rows' document text.
    SetFieldText(row, n.documentText,
                 withoutBlanks(event.value(QStringLiteral("CODE")))
                     + event.value(ReservedColumn(n.number, run.session.SqlFlavour).toUpper()));
    SetFieldText(row, n.lineReason, FieldText(line, n.lineReason));
    SetFieldAmount(row, n.debit, FieldAmount(line, n.debit), 4);
    SetFieldAmount(row, n.credit, FieldAmount(line, n.credit), 4);
    if (run.schema == Schema::G)
        SetFieldValue(row, QStringLiteral("DATE_KAL"), FieldValue(line, QStringLiteral("DATE_KAL")));
    SetFieldText(row, QStringLiteral("TYPE"), QStringLiteral("7"));
    SetFieldText(row, QStringLiteral("CREAT"), FieldText(line, line.keyField ? line.keyField->name : n.accountLine));
    SetFieldText(row, n.eventKey, eventKey);
    SetFieldText(row, n.companyEntryKey, entry);
    SetFieldText(row, n.companyKey, company);
    SetFieldText(row, n.currencyColumn, event.value(n.currencyColumn.toUpper()));
    SetFieldText(row, QStringLiteral("ARTH_NO"), ArticleLineText(eventKey, QStringLiteral("1")));
    SetFieldText(row, QStringLiteral("ELINK"), accountPartner);
    ledger.post();
}

}  // namespace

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

void AccountRowBeforePost(PostingRun& run, TSTable& row)
{
    const PostingNames& n = run.names;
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
    if (account.value(n.accountMovable.toUpper()).trimmed() != u"1")
        RefusePosting(QStringLiteral("O λογαριασμός") + account.value(QStringLiteral("CODE"))
                          + QStringLiteral(" δεν επιτρ. να κινηθεί !"),
                      run.session);
}

void AccountRowAfterPost(PostingRun& run, TSTable& row)
{
    const PostingNames& n = run.names;
    run.context.debitSum += FieldAmount(row, n.debit);
    run.context.creditSum += FieldAmount(row, n.credit);
    const Record account = rowByKey(run, n.account, FieldText(row, n.accountKey));
    if (!account.isEmpty())
        NoteTouchedAccount(run, account);
}

void AccountRowBeforeDelete(PostingRun& run, TSTable& row)
{
    const Record account = rowByKey(run, run.names.account, FieldText(row, run.names.accountKey));
    if (!account.isEmpty())
        NoteTouchedAccount(run, account);
}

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
    const QString accountPartner = account.value(n.partner.toUpper());
    const PostingContext& c = run.context;
    if (c.fromCompany.isEmpty() && c.toCompany.isEmpty())
        return;
    TableCopy ledger(run.session, n.accountLedger);
    if (!c.fromCompany.isEmpty())
        writeAccountLineRow(run, ledger, line, event, accountKey, c.fromCompany, c.fromRecord, accountPartner);
    if (!c.toCompany.isEmpty())
        writeAccountLineRow(run, ledger, line, event, accountKey, c.toCompany, c.toRecord, accountPartner);
}

}  // namespace zentra::erp
