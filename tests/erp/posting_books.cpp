#include "tests/erp/posting_books.h"

#include "core/zthread.h"
#include "erp/fixed_point.h"
#include "storage/schema_ddl.h"
#include "storage/zquery.h"
#include "tests/storage/schema_fixture.h"

#include <stdexcept>

namespace zentra::test {

namespace {

constexpr int kText = 1, kInteger = 3, kFloat = 6, kDate = 9, kCounter = 14;

QList<FieldSpec> legColumns(int legs)
{
    QList<FieldSpec> columns;
    for (int n = 1; n <= legs; ++n)
        for (const char* part : {"LOG", "X", "P", "N"})
            columns.append(FieldSpec(qPrintable(QStringLiteral("KL%1_%2").arg(n).arg(QLatin1String(part))), kText, 60));
    return columns;
}

// The six rules of each of the two partner legs.
QList<FieldSpec> partnerLegColumns()
{
    QList<FieldSpec> columns;
    for (int n = 1; n <= 2; ++n)
        for (const char* part : {"X", "P", "XA", "PA", "XP", "PP"})
            columns.append(FieldSpec(qPrintable(QStringLiteral("KS%1_%2").arg(n).arg(QLatin1String(part))), kText, 60));
    return columns;
}

FieldSpec field(const QString& name, int type, int length = 10)
{
    return FieldSpec(qPrintable(name), type, length);
}

TableSpec table(const QString& name, const QString& key, QList<FieldSpec> fields, QList<IndexSpec> more = {})
{
    QList<IndexSpec> indexes{{name + QStringLiteral("_KEY"), key}};
    indexes += more;
    TableSpec spec(qPrintable(name), qPrintable(key), std::move(fields), std::move(indexes));
    return spec;
}

// The ledger tables of a schema, named by their roles: the same books in G and A.
QList<TableSpec> schemaTables(erp::Schema schema)
{
    const erp::PostingNames& n = erp::NamesOf(schema);
    const bool g = schema == erp::Schema::G;
    QList<FieldSpec> eventType{field(n.eventType, kCounter),
                               field(QStringLiteral("CODE"), kText, 20),
                               field(QStringLiteral("DESCR"), kText, 60),
                               field(n.kind1, kInteger),
                               field(n.kind2, kInteger),
                               field(QStringLiteral("K_LOG"), g ? kInteger : kText, 1),
                               field(n.recordBook1, kInteger),
                               field(n.recordBook2, kInteger),
                               field(QStringLiteral("KSL1_LOG"), kText, 20),
                               field(QStringLiteral("KSL2_LOG"), kText, 20),
                               field(QStringLiteral("AUTONUM"), kText, 10),
                               field(n.reason2, kText, 40)};
    eventType += legColumns(6);
    eventType += partnerLegColumns();
    QList<FieldSpec> payment{field(n.payment, kCounter), field(QStringLiteral("CODE"), kText, 20),
                             field(QStringLiteral("DESCR"), kText, 60), field(n.recordBook1, kInteger),
                             field(n.recordBook2, kInteger)};
    payment += legColumns(4);
    payment += partnerLegColumns();
    QList<FieldSpec> event{field(n.eventKey, kCounter),
                           field(n.eventTypeColumn, kInteger),
                           field(n.paymentColumn, kInteger),
                           field(QStringLiteral("DATE"), kDate),
                           field(QStringLiteral("CODE"), kText, 20),
                           field(n.number, kText, 20),
                           field(QStringLiteral("SEIRA"), kText, 10),
                           field(n.fromPartner, kInteger),
                           field(n.toPartner, kInteger),
                           field(n.fromName, kText, 60),
                           field(n.toName, kText, 60),
                           field(n.fromWarehouse, kInteger),
                           field(n.toWarehouse, kInteger),
                           field(n.reason1, kText, 60),
                           field(n.reason2, kText, 60),
                           field(n.currencyColumn, kInteger),
                           field(n.rate, kFloat),
                           field(n.eventPeriod, kInteger),
                           field(n.total, kFloat),
                           field(QStringLiteral("NET_AMOUNT"), kFloat),
                           field(QStringLiteral("VAT_AMOUNT"), kFloat),
                           field(QStringLiteral("CLSD"), kInteger),
                           field(QStringLiteral("CLS"), kInteger),
                           field(QStringLiteral("TMP"), kText, 1),
                           field(n.connAccount1, kText, 20),
                           field(n.connAccount2, kText, 20),
                           field(n.budgetFlag, kText, 1)};
    if (!g)  // what payment coverage reads and writes
        event += QList<FieldSpec>{
            field(QStringLiteral("EVENT_E"), kInteger),           field(QStringLiteral("OV_COVER_SCEN"), kInteger),
            field(QStringLiteral("OV_PROC_CLIST_LST"), kInteger), field(QStringLiteral("AS_SECUR_FLAG"), kText, 1),
            field(QStringLiteral("ISSUE_DATE"), kDate),           field(QStringLiteral("AMOUNT"), kFloat)};
    if (g)
        event += QList<FieldSpec>{field(QStringLiteral("DATE1"), kDate), field(QStringLiteral("DATE2"), kDate),
                                  field(QStringLiteral("e_UPDATE_KEF"), kInteger),
                                  field(QStringLiteral("e_soDocum"), kText, 20)};
    QList<FieldSpec> company{field(n.company, kCounter), field(QStringLiteral("DESCR"), kText, 60),
                             field(n.companyPartner, kInteger)};
    if (!g)
        company.append(field(n.currencyColumn, kInteger));

    QList<TableSpec> tables{
        table(n.currency, n.currency,
              {field(n.currency, kInteger), field(QStringLiteral("CODE"), kText, 3),
               field(QStringLiteral("EUROISOT"), kFloat), field(n.currencyPattern, g ? kText : kInteger, 10)}),
        table(n.partner, n.partner,
              {field(n.partner, kCounter), field(n.partnerName, kText, 60), field(n.partnerAccount, kText, 20)}),
        table(n.company, n.company, company, {{n.company + QStringLiteral("_PARTNER"), n.companyPartner, "Asc"}}),
        table(n.account, n.account,
              {field(n.account, kText, 20), field(QStringLiteral("CODE"), kText, 20),
               field(QStringLiteral("DESCR"), kText, 60), field(n.accountMovable, kInteger), field(n.partner, kInteger),
               field(QStringLiteral("LOG0"), kText, 20)}),
        table(n.eventType, n.eventType, eventType),
        table(n.eventTypeSeries, n.eventTypeSeries,
              {field(n.eventTypeSeries, kCounter), field(n.eventType, kInteger),
               field(QStringLiteral("SEIRA"), kText, 10), field(QStringLiteral("AUTONUM"), kText, 10)}),
        table(n.payment, n.payment, payment),
        table(n.event, n.eventKey, event),
        table(n.eventCurrency, n.eventCurrency,
              {field(n.eventCurrency, kCounter), field(n.eventKey, kInteger), field(n.currencyColumn, kInteger),
               field(n.amountInCurrency, kFloat), field(n.rate, kFloat), field(n.amount, kFloat)}),
        table(n.companyEntry, n.companyEntry,
              {field(n.companyEntry, kCounter), field(n.companyKey, kInteger), field(n.eventKey, kInteger),
               field(QStringLiteral("HDATE"), kDate), field(QStringLiteral("HMER"), kInteger)},
              {{n.companyEntryIndex, n.companyKey + u';' + n.eventKey, "Asc"}}),
        table(n.accountLedger, n.accountLedger,
              {field(n.accountLedger, kCounter), field(n.accountKey, kText, 20), field(QStringLiteral("DATE"), kDate),
               field(n.eventKey, kInteger), field(n.companyKey, kInteger), field(n.companyEntryKey, kInteger),
               field(n.currencyColumn, kInteger), field(QStringLiteral("ARTH_NO"), kText, 40),
               field(n.lineReason, kText, 60), field(n.debit, kFloat), field(n.credit, kFloat),
               field(n.budgetFlag, kText, 1), field(QStringLiteral("TYPE"), kText, 5),
               field(QStringLiteral("CREAT"), kInteger), field(QStringLiteral("ELINK"), kInteger),
               field(n.budgetDebit, kFloat), field(n.budgetCredit, kFloat), field(n.documentText, kText, 40),
               field(QStringLiteral("DATE_KAL"), kDate)},
              {{n.accountLedger + QStringLiteral("_ENTRY"), n.companyEntryKey, "Asc"}}),
        table(n.accountLine, n.accountLine,
              {field(n.accountLine, kCounter), field(n.eventKey, kInteger), field(n.accountKey, kText, 20),
               field(n.lineReason, kText, 60), field(n.debit, kFloat), field(n.credit, kFloat)}),
    };
    const QString partnerKey = n.companyKey + u';' + n.partner + u';' + n.currencyColumn;
    QList<FieldSpec> partnerAmounts{field(n.debit, kFloat),       field(n.credit, kFloat),
                                    field(n.secondDebit, kFloat), field(n.secondCredit, kFloat),
                                    field(n.budgetDebit, kFloat), field(n.budgetCredit, kFloat)};
    QList<FieldSpec> partnerRow{field(n.partnerLedger, kCounter),
                                field(n.partner, kInteger),
                                field(n.companyKey, kInteger),
                                field(n.currencyColumn, kInteger),
                                field(n.partnerDate, kDate),
                                field(n.documentText, kText, 40),
                                field(n.lineReason, kText, 60),
                                field(n.budgetFlag, kText, 1),
                                field(QStringLiteral("TYPE"), kText, 5),
                                field(QStringLiteral("CREAT"), kInteger),
                                field(n.eventKey, kInteger)};
    tables.append(table(n.partnerLedger, n.partnerLedger, partnerRow + partnerAmounts,
                        {{n.partnerLedger + QStringLiteral("_BALANCE"), partnerKey, "Asc"}}));
    tables.append(
        table(n.partnerLine, n.partnerLine,
              QList<FieldSpec>{field(n.partnerLine, kCounter), field(n.eventKey, kInteger), field(n.partner, kInteger)}
                  + partnerAmounts));
    tables.append(table(n.partnerBalance, n.partnerBalance,
                        QList<FieldSpec>{field(n.partnerBalance, kCounter), field(n.companyKey, kInteger),
                                         field(n.partner, kInteger), field(n.currencyColumn, kInteger),
                                         field(n.netDebit, kFloat), field(n.netCredit, kFloat),
                                         field(n.secondNetDebit, kFloat), field(n.secondNetCredit, kFloat)}
                            + partnerAmounts,
                        {{n.partnerBalanceIndex, partnerKey, "Asc"}}));
    for (const QString& ledger : n.eventLedgers)
        if (ledger != n.accountLedger && ledger != n.partnerLedger)
            tables.append(table(ledger, ledger, {field(ledger, kCounter), field(n.eventKey, kInteger)}));
    if (!g)
        tables.append(table(QStringLiteral("OV_KE_EVENT"), QStringLiteral("OV_KE_EVENT"),
                            {field(QStringLiteral("OV_KE_EVENT"), kCounter),
                             field(QStringLiteral("OV_EVENT"), kInteger), field(QStringLiteral("EVENT0"), kInteger),
                             field(QStringLiteral("AMOUNT"), kFloat), field(QStringLiteral("OV_CURRENCY"), kInteger)}));
    if (g)
        tables.append(table(QStringLiteral("TIMOKAT"), QStringLiteral("TIMOKAT"),
                            {field(QStringLiteral("TIMOKAT"), kCounter), field(QStringLiteral("EVENT"), kInteger),
                             field(QStringLiteral("TIMOKAT_D"), kText, 100)}));
    if (g)
        tables.append(table(n.touchedAccounts, n.accountKey,
                            {field(n.accountKey, kText, 20), field(QStringLiteral("LOG0"), kText, 20)}));
    if (g)
        tables.append(
            table(n.companyDetails, n.companyKey, {field(n.companyKey, kInteger), field(n.currency, kInteger)}));
    tables.append(table(n.fiscalUse, n.fiscalUse,
                        {field(n.fiscalUse, kInteger), field(n.useFirst, kDate), field(n.useLast, kDate)}));
    tables.append(table(n.period, n.period,
                        {field(n.period, kInteger), field(n.fiscalUse, kInteger), field(n.useFirst, kDate),
                         field(n.useLast, kDate), field(QStringLiteral("SPEC_FLAG"), kText, 2)}));
    // Both schemas keep their journals in the same table.
    tables.append(table(QStringLiteral("HMER_XRHSHS"), QStringLiteral("HMER_XRHSHS"),
                        {field(QStringLiteral("HMER_XRHSHS"), kCounter), field(QStringLiteral("XRHSH"), kInteger),
                         field(QStringLiteral("HMER"), kInteger), field(QStringLiteral("APO"), kDate),
                         field(QStringLiteral("EOS"), kDate), field(QStringLiteral("KLEISIMO"), kDate)}));
    return tables;
}

}  // namespace

namespace {

void insert(TZThread& session, const QString& table, const QStringList& columns, const QStringList& values)
{
    QStringList marks;
    for (const QString& column : columns)
        marks << u':' + column;
    TZQuery query(&session);
    query.SQL =
        QStringList{QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks.join(u','))};
    query.ParamValues = values;
    query.Execute();
}

void execute(TZThread& session, const QString& sql)
{
    TZQuery query(&session);
    query.SQL = QStringList{sql};
    query.Execute();
}

}  // namespace

void LayOutPostingBooks(TZThread& session, TRdb& schema, erp::Schema schemaKind)
{
    TZThread* ctx = &session;
    const QList<TableSpec> tables = schemaTables(schemaKind);
    BuildSchema(schema, tables);
    for (const TableSpec& spec : tables) {
        TSTable* table = schema.FindTable(spec.name);
        if (!table)
            throw std::runtime_error("a table of the books is not in the dictionary");
        TZQuery create(ctx);
        create.SQL = ddl::CreateTableLines(ctx->SqlFlavour, *table, table->keyField->name);
        create.Execute();
        for (int i = 0; i < table->indcount; ++i) {
            TZQuery index(ctx);
            index.SQL = ddl::CreateIndexLines(ctx->SqlFlavour, *table, *table->IndexAt(i));
            index.Execute();
        }
    }
    execute(session,
            QStringLiteral("CREATE TABLE OV_DATAUPDATE_LOG (OV_DATAUPDATE_LOG INTEGER PRIMARY KEY, REC_ID TEXT(20), "
                           "REC_NAME TEXT(30), UTIME DATETIME, UDATE DATETIME, DURATION_MIN FLOAT, KEY1 INTEGER, "
                           "KEY2 INTEGER, KEY3 INTEGER, OV_PROCESS TEXT(20), UMODE TEXT(20), OV_USER TEXT(20), "
                           "HOST TEXT(60))"));  // every save writes its line of the update log
    const erp::PostingNames& n = erp::NamesOf(schemaKind);
    const bool g = schemaKind == erp::Schema::G;
    for (const auto& [code, decimals] : {std::pair{1, 2}, {2, 2}, {3, 0}})
        insert(session, n.currency, {n.currency, QStringLiteral("CODE"), QStringLiteral("EUROISOT"), n.currencyPattern},
               {QString::number(code), QStringList{"EUR", "USD", "JPY"}[code - 1], QStringLiteral("0"),
                g ? QStringLiteral("%12.%1f").arg(decimals) : QString::number(decimals)});
    insert(session, n.fiscalUse, {n.fiscalUse, n.useFirst, n.useLast}, {"2024", "2024-01-01", "2024-12-31"});
    insert(session, n.period, {n.period, n.fiscalUse, n.useFirst, n.useLast, QStringLiteral("SPEC_FLAG")},
           {"1", "2024", "2024-01-01", "2024-12-31", ""});
    const QStringList partner{n.partner, n.partnerName, n.partnerAccount};
    insert(session, n.partner, partner, {"100", "Our Company", "38.00.01"});
    insert(session, n.partner, partner, {"200", "Alpha Ltd", "30.00.200"});
    insert(session, n.partner, partner, {"201", "Beta SA", "30.00.201"});
    insert(session, n.partner, partner, {"202", "Gamma", ""});
    if (g) {
        insert(session, n.company, {n.company, QStringLiteral("DESCR"), n.companyPartner}, {"1", "Our Company", "100"});
        insert(session, n.companyDetails, {n.companyKey, n.currency}, {"1", "1"});
    } else {
        insert(session, n.company, {n.company, QStringLiteral("DESCR"), n.companyPartner, n.currencyColumn},
               {"1", "Our Company", "100", "1"});
    }
    // 38.00 groups the cash accounts and takes no rows of its own.
    for (const auto& [code, description, movable] : {std::tuple{"30.00.200", "Alpha Ltd", "1"},
                                                     {"30.00.201", "Beta SA", "1"},
                                                     {"70.00", "Sales", "1"},
                                                     {"54.00", "VAT", "1"},
                                                     {"38.00", "Cash accounts", "2"},
                                                     {"38.00.01", "Cash", "1"}})
        insert(session, n.account, {n.account, QStringLiteral("CODE"), QStringLiteral("DESCR"), n.accountMovable},
               {code, code, description, movable});
    const QStringList type{n.eventType, QStringLiteral("CODE"),  QStringLiteral("DESCR"),  n.kind1,
                           n.kind2,     QStringLiteral("K_LOG"), QStringLiteral("AUTONUM")};
    insert(session, n.eventType,
           type
               + QStringList{"KL1_LOG", "KL1_X", "KL1_N", "KL3_LOG", "KL3_P", "KL3_N", "KL5_LOG", "KL5_P", "KL5_N",
                             "KS2_X"},
           {"1", "INV", "Invoice", "1", "2", "1", "5", "30.00.200", "=" + n.total, "1", "70.00", "=NET_AMOUNT", "2",
            "54.00", "=VAT_AMOUNT", "3", "=" + n.amount});
    insert(session, n.eventType, type + QStringList{"KL1_LOG", "KL1_P", "KL1_N", "KL3_LOG", "KL3_X", "KL3_N", "KS2_P"},
           {"2", "REC", "Receipt", "5", "6", "1", "", "30.00.200", "=" + n.total, "1", "38.00.01", "=" + n.total, "2",
            "=" + n.amount});
    insert(session, n.payment, {n.payment, QStringLiteral("DESCR"), "KL1_LOG", "KL1_X", "KL1_N"},
           {"1", "Cash", "38.00.01", "=" + n.total, "1"});
}

FormSaveRequest InvoiceRequest(erp::Schema schemaKind, int mode, const QString& key, const Invoice& invoice)
{
    FormSaveRequest request;
    request.caller = QStringLiteral("maria;127.0.0.1");
    request.mode = mode;
    request.masterKey = key;
    request.formFile = QStringLiteral("INVOICE.FM");
    request.fiscalYear = QStringLiteral("2024");
    request.company = QStringLiteral("1");
    const erp::Amount total = erp::Amount::FromText(invoice.net) + erp::Amount::FromText(invoice.vat);
    const erp::PostingNames& n = erp::NamesOf(schemaKind);
    FormSaveTable header{n.event,
                         QString(),
                         {n.eventTypeColumn, "DATE", n.number, n.toPartner, n.currencyColumn, n.rate, "NET_AMOUNT",
                          "VAT_AMOUNT", n.total},
                         {}};
    const auto marked = [](QString text) { return text.replace(u'.', QStringLiteral("_ds_")); };
    if (mode != 3)
        header.rows << QStringList{invoice.type,        invoice.date,        invoice.number,
                                   invoice.customer,    invoice.currency,    marked(invoice.rate),
                                   marked(invoice.net), marked(invoice.vat), marked(total.toText(4))};
    else
        header.rows << QStringList{invoice.type, invoice.date, invoice.number, invoice.customer, invoice.currency,
                                   QString(),    QString(),    QString(),      QString()};
    request.tables << header;
    return request;
}

}  // namespace zentra::test
