/*
 * Keeps the balance row of a company, partner and currency equal to sums taken afresh from the
 * partner ledger. The two record events reduce a ledger row to its key and hand it to
 * RecountPartnerBalance, which locks or creates the balance, sums the ledger and writes ten
 * amounts back. The statements are built from each schema's column names and shared by later
 * calls. Apart from this, CopyCompanyDetails fills a company record from the partner record it
 * points to.
 */
#include "erp/partner_balances.h"

#include "core/context/zthread.h"
#include "erp/fixed_point.h"
#include "erp/posting_tables.h"
#include "storage/query/service_queries.h"

#include <utility>

namespace zentra::erp {

namespace {

// The division drops the fraction before the test, so "0", "0.00" and even "0.4" count as no key.
bool isZeroKey(const QString& text)
{
    return Amount::FromText(text.trimmed()).units() / Amount::Scale == 0;
}

// The statements of a recount, written once per schema: every partner row posted runs them.
struct RecountStatements {
    explicit RecountStatements(const PostingNames& n)
    {
        const QString where =
            QStringLiteral("(%1 = :C) AND (%2 = :P) AND (%3 = :N)").arg(n.companyKey, n.partner, n.currencyColumn);
        lock = QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %3").arg(n.partnerBalance, n.companyKey, where);
        count = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(n.partnerBalance, where);
        insert = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:C, :P, :N)")
                     .arg(n.partnerBalance, n.companyKey, n.partner, n.currencyColumn);
        // The order is binding: column i is summed as Si, read back as Si and written as Vi, and
        // the recount nets position 0 with 1 and 2 with 3.
        sums = {n.debit, n.credit, n.secondDebit, n.secondCredit, n.budgetDebit, n.budgetCredit};
        QStringList items;
        for (int i = 0; i < sums.size(); ++i)
            items << QStringLiteral("SUM(%1) AS S%2").arg(sums[i]).arg(i);
        total = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(items.join(u", "), n.partnerLedger, where);
        // The ledger's name is also the name of its key column. The excluded key is the last
        // parameter, so its value goes after the three of the balance key.
        totalWithout = total + QStringLiteral(" AND (%1 <> :X)").arg(n.partnerLedger);
        QStringList columns = sums;
        // The nets follow the six sums, so V6 to V9 hold the two net pairs; the budget pair has no
        // net.
        columns << n.netDebit << n.netCredit << n.secondNetDebit << n.secondNetCredit;
        QStringList assignments;
        for (int i = 0; i < columns.size(); ++i)
            assignments << QStringLiteral("%1 = :V%2").arg(columns[i]).arg(i);
        write = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(n.partnerBalance, assignments.join(u", "), where);
    }
    QString lock, count, insert, total, totalWithout, write;
    QStringList sums;  // the columns summed, in the order of the totals
};

const RecountStatements& recountStatementsOf(Schema schema)
{
    // Both sets are built at the first call, whichever schema asks, and live as long as the
    // program, so the returned reference stays valid.
    static const RecountStatements a(NamesOf(Schema::A)), g(NamesOf(Schema::G));
    return schema == Schema::A ? a : g;
}

// The first pair's and the second pair's net: the larger side keeps the difference.
std::pair<Amount, Amount> netOf(Amount debit, Amount credit)
{
    // Debit 100 and credit 30 give 70 and 0; debit 30 and credit 100 give 0 and 70; equal sides
    // give 0 and 0. A net is thus never negative.
    if (credit > debit)
        return {Amount(), credit - debit};
    return {debit - credit, Amount()};
}

}  // namespace

PartnerKey PartnerKeyOf(PostingRun& run, TSTable& record)
{
    const PostingNames& n = run.names;
    return {FieldText(record, n.companyKey), FieldText(record, n.partner), FieldText(record, n.currencyColumn)};
}

void RecountPartnerBalance(PostingRun& run, const PartnerKey& key, const QString& excludedRow)
{
    if (isZeroKey(key.company) || isZeroKey(key.partner) || isZeroKey(key.currency))
        return;
    const RecountStatements& statements = recountStatementsOf(run.schema);
    const QStringList keyValues{key.company, key.partner, key.currency};
    // An update that changes nothing takes the row's lock until the save ends.
    ExecuteStatement(&run.session, statements.lock, keyValues);
    // A new balance starts with its key alone; the write at the end fills in the amounts.
    if (QueryValue(&run.session, statements.count, keyValues) == u"0")
        ExecuteStatement(&run.session, statements.insert, keyValues);

    // Sought by the ledger's index on company, partner and currency: the cost follows the
    // partner's rows, not the ledger's size.
    QStringList values = keyValues;
    if (!excludedRow.isEmpty())
        values << excludedRow;
    const Record totals =
        FirstRow(run.session, excludedRow.isEmpty() ? statements.total : statements.totalWithout, values);
    QList<Amount> amounts;
    for (int i = 0; i < statements.sums.size(); ++i)
        amounts << Amount::FromText(totals.value(QStringLiteral("S%1").arg(i)));
    const auto [netDebit, netCredit] = netOf(amounts[0], amounts[1]);
    const auto [secondNetDebit, secondNetCredit] = netOf(amounts[2], amounts[3]);
    amounts << netDebit << netCredit << secondNetDebit << secondNetCredit;
    QStringList update;
    for (const Amount& amount : amounts)
        update << amount.toText(4);
    // The ten amounts go before the key because SET stands before WHERE in the statement.
    ExecuteStatement(&run.session, statements.write, update + keyValues);
}

QList<PartnerKey> PartnerKeysOfEvent(PostingRun& run, const QString& eventKey)
{
    const PostingNames& n = run.names;
    QList<PartnerKey> keys;
    // DISTINCT gives one entry per key, so five rows of an event for the same company, partner and
    // currency cost one recount.
    for (const Record& row :
         QueryRows(&run.session,
                   QStringLiteral("SELECT DISTINCT %1 AS C, %2 AS P, %3 AS N FROM %4 WHERE (%5 = :E)")
                       .arg(n.companyKey, n.partner, n.currencyColumn, n.partnerLedger, n.eventKey),
                   {eventKey}))
        keys << PartnerKey{row.value(QStringLiteral("C")), row.value(QStringLiteral("P")),
                           row.value(QStringLiteral("N"))};
    return keys;
}

void PartnerRowBeforeDelete(PostingRun& run, TSTable& row)
{
    // The row is still in the ledger at this point, so it has to be left out by its key; a plain
    // recount would still include it.
    RecountPartnerBalance(run, PartnerKeyOf(run, row), FieldText(row, run.names.partnerLedger));
}

void PartnerRowAfterPost(PostingRun& run, TSTable& row)
{
    RecountPartnerBalance(run, PartnerKeyOf(run, row));
}

void CopyCompanyDetails(PostingRun& run, TSTable& company)
{
    const PostingNames& n = run.names;
    // With no partner named, or none found under the key, the company keeps the details it has.
    const QString partnerKey = FieldText(company, n.companyPartner);
    if (partnerKey.trimmed().isEmpty())
        return;
    const Record partner = RowByKey(run.context, run.session, n.partner, partnerKey);
    if (partner.isEmpty())
        return;
    // company column <- partner column
    static const std::pair<const char*, const char*> g[] = {{"VADOD_D", "PERIGR"}, {"POLI", "POLI"}, {"ODOS", "ODAR"},
                                                            {"TAXKO", "TXKD"},     {"TEL", "TEL"},   {"FAX", nullptr},
                                                            {"AFM", "AFM_AT"},     {"DOY", "DOY"},   {"EPAG", "OCCUP"}};
    static const std::pair<const char*, const char*> a[] = {{"COMPANY_D", "TITLE"},   {"CITY", "CITY"},
                                                            {"ADDRESS", "STREET_NO"}, {"PHONE", "TELEPHONE"},
                                                            {"VAT_NO", "VAT_NO"},     {"OCCUP", "OCCUPATION"}};
    // Generic because the two lists differ in length. A null source writes an empty text, so in
    // schema G the copy clears FAX.
    const auto copy = [&](const auto& pairs) {
        for (const auto& [to, from] : pairs)
            SetFieldText(company, QLatin1String(to), from ? partner.value(QLatin1String(from)) : QString());
    };
    if (run.schema == Schema::G)
        copy(g);
    else
        copy(a);
}

}  // namespace zentra::erp
