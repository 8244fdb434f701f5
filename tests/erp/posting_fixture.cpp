#include "tests/erp/posting_fixture.h"

#include "core/erp_switches.h"
#include "erp/fixed_point.h"
#include "erp/table_event_dispatch.h"
#include "services/form_data_save.h"
#include "storage/schema_ddl.h"
#include "storage/zquery.h"
#include "tests/storage/schema_fixture.h"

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

QList<TableSpec> schemaATables()
{
    QList<FieldSpec> eventType{{"OV_T_EVENT", kCounter},    {"CODE", kText, 20},         {"DESCR", kText, 60},
                               {"KEVENT1", kInteger},       {"KEVENT2", kInteger},       {"K_LOG", kText, 1},
                               {"RECORD_BOOK_1", kInteger}, {"RECORD_BOOK_2", kInteger}, {"KSL1_LOG", kText, 20},
                               {"KSL2_LOG", kText, 20},     {"AUTONUM", kText, 10},      {"REASON2", kText, 40}};
    eventType += legColumns(6);
    QList<FieldSpec> payment{
        {"OV_T_PAYMENT", kCounter}, {"DESCR", kText, 60}, {"RECORD_BOOK_1", kInteger}, {"RECORD_BOOK_2", kInteger}};
    payment += legColumns(4);
    const auto ledger = [](const char* name) {
        return TableSpec(name, name, {{name, kCounter}, {"OV_EVENT", kInteger}},
                         {{QString::fromLatin1(name) + QStringLiteral("_KEY"), QString::fromLatin1(name)}});
    };
    return {
        {"OV_CURRENCY",
         "OV_CURRENCY",
         {{"OV_CURRENCY", kInteger}, {"CODE", kText, 3}, {"EUROISOT", kFloat}, {"MINOR_UNIT", kInteger}},
         {{"OV_CURRENCY_KEY", "OV_CURRENCY"}}},
        {"OV_BUSINESS",
         "OV_BUSINESS",
         {{"OV_BUSINESS", kCounter}, {"DESCR", kText, 60}, {"CONN_ACCOUNT", kText, 20}},
         {{"OV_BUSINESS_KEY", "OV_BUSINESS"}}},
        {"OV_COMPANY",
         "OV_COMPANY",
         {{"OV_COMPANY", kCounter}, {"DESCR", kText, 60}, {"OV_BUSINESS", kInteger}, {"OV_CURRENCY", kInteger}},
         {{"OV_COMPANY_KEY", "OV_COMPANY"}, {"OV_COMPANY_BUSINESS", "OV_BUSINESS", "Asc"}}},
        {"OV_ACCOUNT",
         "OV_ACCOUNT",
         {{"OV_ACCOUNT", kText, 20}, {"DESCR", kText, 60}},
         {{"OV_ACCOUNT_KEY", "OV_ACCOUNT"}}},
        {"OV_T_EVENT", "OV_T_EVENT", eventType, {{"OV_T_EVENT_KEY", "OV_T_EVENT"}}},
        {"OV_T_EVENT_SEIR",
         "OV_T_EVENT_SEIR",
         {{"OV_T_EVENT_SEIR", kCounter}, {"OV_T_EVENT", kInteger}, {"SEIRA", kText, 10}, {"AUTONUM", kText, 10}},
         {{"OV_T_EVENT_SEIR_KEY", "OV_T_EVENT_SEIR"}}},
        {"OV_T_PAYMENT", "OV_T_PAYMENT", payment, {{"OV_T_PAYMENT_KEY", "OV_T_PAYMENT"}}},
        {"OV_EVENT",
         "OV_EVENT",
         {{"OV_EVENT", kCounter},
          {"OV_T_EVENT", kInteger},
          {"OV_T_PAYMENT", kInteger},
          {"DATE", kDate},
          {"NUMBER", kText, 20},
          {"SEIRA", kText, 10},
          {"BUSINESS_FROM", kInteger},
          {"BUSINESS_TO", kInteger},
          {"FROM_NAME", kText, 60},
          {"TO_NAME", kText, 60},
          {"FROM_WAREHOUSE", kInteger},
          {"TO_WAREHOUSE", kInteger},
          {"REASON1", kText, 60},
          {"REASON2", kText, 60},
          {"OV_CURRENCY", kInteger},
          {"CUR_RATE", kFloat},
          {"TOTAL_AMOUNT", kFloat},
          {"NET_AMOUNT", kFloat},
          {"VAT_AMOUNT", kFloat},
          {"CLSD", kInteger},
          {"CLS", kInteger},
          {"TMP", kText, 1},
          {"CONN_ACCOUNT1", kText, 20},
          {"CONN_ACCOUNT2", kText, 20},
          {"BUDGET_FLAG", kText, 1}},
         {{"OV_EVENT_KEY", "OV_EVENT"}}},
        {"OV_EVENT_CUR",
         "OV_EVENT_CUR",
         {{"OV_EVENT_CUR", kCounter},
          {"OV_EVENT", kInteger},
          {"OV_CURRENCY", kInteger},
          {"AMOUNTC", kFloat},
          {"CUR_RATE", kFloat},
          {"AMOUNT", kFloat}},
         {{"OV_EVENT_CUR_KEY", "OV_EVENT_CUR"}, {"OV_EVENT_CUR_EVENT", "OV_EVENT", "Asc"}}},
        {"OV_ECOMP",
         "OV_ECOMP",
         {{"OV_ECOMP", kCounter},
          {"OV_COMPANY", kInteger},
          {"OV_EVENT", kInteger},
          {"HDATE", kDate},
          {"HMER", kInteger}},
         {{"OV_ECOMP_KEY", "OV_ECOMP"}, {"CM_EV", "OV_COMPANY;OV_EVENT", "Asc"}}},
        {"OV_K_ACCOUNT",
         "OV_K_ACCOUNT",
         {{"OV_K_ACCOUNT", kCounter},
          {"OV_ACCOUNT", kText, 20},
          {"DATE", kDate},
          {"OV_EVENT", kInteger},
          {"OV_COMPANY", kInteger},
          {"OV_ECOMP", kInteger},
          {"OV_CURRENCY", kInteger},
          {"ARTH_NO", kText, 40},
          {"REASON", kText, 60},
          {"DOCUM", kText, 40},
          {"DEBIT", kFloat},
          {"GREDIT", kFloat},
          {"DEBIT_P", kFloat},
          {"GREDIT_P", kFloat},
          {"BUDGET_FLAG", kText, 1},
          {"TYPE", kText, 5},
          {"CREAT", kInteger},
          {"ELINK", kInteger}},
         {{"OV_K_ACCOUNT_KEY", "OV_K_ACCOUNT"}, {"OV_K_ACCOUNT_ECOMP", "OV_ECOMP", "Asc"}}},
        {"OV_KE_ACCOUNT",
         "OV_KE_ACCOUNT",
         {{"OV_KE_ACCOUNT", kCounter},
          {"OV_EVENT", kInteger},
          {"OV_ACCOUNT", kText, 20},
          {"REASON", kText, 60},
          {"DEBIT", kFloat},
          {"GREDIT", kFloat}},
         {{"OV_KE_ACCOUNT_KEY", "OV_KE_ACCOUNT"}}},
        ledger("OV_K_GOOD"),
        ledger("OV_K_SECUR"),
        ledger("OV_K_BUSINESS"),
    };
}

}  // namespace

void PostingFixture::SetUp()
{
    BuiltinsFixture::SetUp();
    if (HasFatalFailure() || IsSkipped())
        return;
    schema = std::make_shared<TRdb>();
    const QList<TableSpec> tables = schemaATables();
    BuildSchema(*schema, tables);
    server->Schema = schema;
    for (const TableSpec& spec : tables) {
        TSTable* table = schema->FindTable(spec.name);
        ASSERT_TRUE(table) << spec.name.toStdString();
        TZQuery create(ctx);
        create.SQL = ddl::CreateTableLines(ctx->SqlFlavour, *table, table->keyField->name);
        create.Execute();
        for (int i = 0; i < table->indcount; ++i) {
            TZQuery index(ctx);
            index.SQL = ddl::CreateIndexLines(ctx->SqlFlavour, *table, *table->IndexAt(i));
            index.Execute();
        }
    }
    for (const char* sql : {
             // Every save writes its line of the update log.
             "CREATE TABLE OV_DATAUPDATE_LOG (OV_DATAUPDATE_LOG INTEGER PRIMARY KEY, REC_ID TEXT(20), "
             "REC_NAME TEXT(30), UTIME DATETIME, UDATE DATETIME, DURATION_MIN FLOAT, KEY1 INTEGER, KEY2 INTEGER, "
             "KEY3 INTEGER, OV_PROCESS TEXT(20), UMODE TEXT(20), OV_USER TEXT(20), HOST TEXT(60))",
             "INSERT INTO OV_CURRENCY VALUES (1, 'EUR', 0, 2)",
             "INSERT INTO OV_CURRENCY VALUES (2, 'USD', 0, 2)",
             "INSERT INTO OV_CURRENCY VALUES (3, 'JPY', 0, 0)",
             "INSERT INTO OV_BUSINESS VALUES (100, 'Our Company', '38.00.01')",
             "INSERT INTO OV_BUSINESS VALUES (200, 'Alpha Ltd', '30.00.200')",
             "INSERT INTO OV_BUSINESS VALUES (201, 'Beta SA', '30.00.201')",
             "INSERT INTO OV_BUSINESS VALUES (202, 'Gamma', '')",
             "INSERT INTO OV_COMPANY VALUES (1, 'Our Company', 100, 1)",
             "INSERT INTO OV_ACCOUNT VALUES ('30.00.200', 'Alpha Ltd')",
             "INSERT INTO OV_ACCOUNT VALUES ('30.00.201', 'Beta SA')",
             "INSERT INTO OV_ACCOUNT VALUES ('70.00', 'Sales')",
             "INSERT INTO OV_ACCOUNT VALUES ('54.00', 'VAT')",
             "INSERT INTO OV_ACCOUNT VALUES ('38.00.01', 'Cash')",
             "INSERT INTO OV_T_EVENT (OV_T_EVENT, CODE, DESCR, KEVENT1, KEVENT2, K_LOG, AUTONUM, "
             "KL1_LOG, KL1_X, KL1_N, KL3_LOG, KL3_P, KL3_N, KL5_LOG, KL5_P, KL5_N) VALUES (1, 'INV', 'Invoice', 1, 2, "
             "'1', '5', '30.00.200', '=TOTAL_AMOUNT', '1', '70.00', '=NET_AMOUNT', '2', '54.00', '=VAT_AMOUNT', '3')",
             "INSERT INTO OV_T_PAYMENT (OV_T_PAYMENT, DESCR, KL1_LOG, KL1_X, KL1_P, KL1_N) VALUES "
             "(1, 'Cash', '38.00.01', '=TOTAL_AMOUNT', '', '1')",
             "INSERT INTO OV_T_EVENT (OV_T_EVENT, CODE, DESCR, KEVENT1, KEVENT2, K_LOG, "
             "KL1_LOG, KL1_P, KL1_N) VALUES (2, 'REC', 'Receipt', 7, 8, '1', '30.00.200', '=TOTAL_AMOUNT', '1')",
         })
        exec(QString::fromUtf8(sql));
    server->HostedHere = true;
    ErpSwitches& switches = server->State<ErpSwitches>();
    switches.UseVudovud = true;
    switches.UseGeneralAccounting = 1;
    RegisterTableEventDispatch(*engine);
    agent = std::make_unique<TAgent>(*engine);
}

void PostingFixture::TearDown()
{
    // The statements and their refusals, for a failure's reader.
    if (HasFailure())
        for (const QString& line : traces)
            std::fprintf(stderr, "%s\n", qPrintable(line));
    UnregisterTableEventDispatch();
    agent.reset();
    BuiltinsFixture::TearDown();
}

FormSaveReply PostingFixture::saveRequest(const FormSaveRequest& request)
{
    QStringList parameters = EncodeFormSaveRequest(request);
    TActionCall call{*agent,  request.caller, QStringLiteral("SaveFormData"), parameters, nullptr, ctx,
                     nullptr, nullptr};
    const CommandReply reply = ServerSaveFormData(call);
    return ReadFormSaveReply(reply.get());
}

FormSaveReply PostingFixture::save(int mode, const QString& key, const Invoice& invoice)
{
    FormSaveRequest request;
    request.caller = QStringLiteral("maria;127.0.0.1");
    request.mode = mode;
    request.masterKey = key;
    request.formFile = QStringLiteral("INVOICE.FM");
    request.fiscalYear = QStringLiteral("2024");
    request.company = QStringLiteral("1");
    const erp::Amount total = erp::Amount::FromText(invoice.net) + erp::Amount::FromText(invoice.vat);
    FormSaveTable header{QStringLiteral("OV_EVENT"),
                         QString(),
                         {"OV_T_EVENT", "DATE", "NUMBER", "BUSINESS_TO", "OV_CURRENCY", "CUR_RATE", "NET_AMOUNT",
                          "VAT_AMOUNT", "TOTAL_AMOUNT"},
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
    return saveRequest(request);
}

QStringList PostingFixture::rows(const QString& sql)
{
    TZQuery query(ctx);
    query.SQL = QStringList{sql};
    query.Activate(true);
    QStringList result;
    for (query.First(); query.IsOpen() && !query.Eof(); query.Next()) {
        QStringList values;
        for (int i = 0; i < query.FieldCount(); ++i)
            values << query.Field(i).asString();
        result << values.join(u'|');
    }
    return result;
}

QString PostingFixture::value(const QString& sql)
{
    const QStringList all = rows(sql);
    return all.isEmpty() ? QString() : all.front().section(u'|', 0, 0);
}

QStringList PostingFixture::books()
{
    return rows(QStringLiteral("SELECT * FROM OV_EVENT ORDER BY OV_EVENT"))
           + rows(QStringLiteral("SELECT * FROM OV_K_ACCOUNT ORDER BY OV_K_ACCOUNT"))
           + rows(QStringLiteral("SELECT * FROM OV_ECOMP ORDER BY OV_ECOMP"))
           + rows(QStringLiteral("SELECT * FROM OV_EVENT_CUR ORDER BY OV_EVENT_CUR"))
           + rows(QStringLiteral("SELECT OV_T_EVENT, AUTONUM FROM OV_T_EVENT ORDER BY OV_T_EVENT"));
}

}  // namespace zentra::test
