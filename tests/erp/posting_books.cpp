/*
 * Lays out a small but complete set of books for either ledger schema and builds the form save
 * requests that post into it. Table and column names come from erp::NamesOf and erp::GoodsNamesOf,
 * so the same code serves schemas G and A and branches only where their columns differ. A layout
 * collects all table descriptions in one list, lets helpers add columns to descriptions found by
 * name, fills the dictionary, creates the tables from it and then inserts the starting rows.
 * Columns can be added only while the list is still being collected, since the dictionary and the
 * SQL are made from its final state. The request builders rely on the keys of the starting rows,
 * such as event type 11 and fiscal year 2024, so the two halves have to change together.
 */
#include "tests/erp/posting_books.h"

#include "core/context/zthread.h"
#include "erp/fixed_point.h"
#include "erp/goods_schema.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_ddl.h"
#include "tests/storage/schema_fixture.h"

#include <QSet>

#include <stdexcept>

namespace zentra::test {

namespace {

// Field type codes for the descriptions, with the same values as in platform_tables.cpp. The
// counter type goes on keys the database may number itself; keys the tests choose, such as a
// fiscal year or an account code, use the integer or text type.
constexpr int kText = 1, kInteger = 3, kFloat = 6, kDate = 9, kCounter = 14;

// Gives four columns a leg, from KL1_LOG, KL1_X, KL1_P and KL1_N upwards. An event type asks for 6
// legs and gets 24 columns, a payment method asks for 4 and gets 16. addSecuritiesTables adds KL7
// and KL8 columns to the event type itself, so asking for a seventh leg here would declare KL7_LOG
// and KL7_N twice.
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
    // Twelve columns in all, KS1_X to KS1_PP and KS2_X to KS2_PP. Event types and payment methods
    // both take the full set, though the starting rows fill only KS2_X on the invoices and KS2_P
    // on the receipt.
    QList<FieldSpec> columns;
    for (int n = 1; n <= 2; ++n)
        for (const char* part : {"X", "P", "XA", "PA", "XP", "PP"})
            columns.append(FieldSpec(qPrintable(QStringLiteral("KS%1_%2").arg(n).arg(QLatin1String(part))), kText, 60));
    return columns;
}

// Takes the column name as a QString because most names here come from the schema's name tables.
// The default length of 10 serves keys, numbers and dates; text columns pass their own.
FieldSpec field(const QString& name, int type, int length = 10)
{
    // The bytes qPrintable returns live only until the end of this statement, so nothing may hold
    // on to that pointer afterwards.
    return FieldSpec(qPrintable(name), type, length);
}

// The chart of accounts, with what storing an account derives: its level, parent, flags
// and company.
QList<FieldSpec> chartColumns(erp::Schema schema)
{
    const erp::PostingNames& n = erp::NamesOf(schema);
    // The account's key is text and not a counter, because accounts are keyed by their code, such
    // as 30.00.200. The ledger and line tables refer to an account with text columns of the same
    // length, 20, so a longer code would need all of them widened.
    QList<FieldSpec> columns{field(n.account, kText, 20),
                             field(QStringLiteral("CODE"), kText, 20),
                             field(QStringLiteral("DESCR"), kText, 60),
                             field(n.accountMovable, kInteger),
                             field(n.partner, kInteger),
                             field(QStringLiteral("LOG0"), kText, 20),
                             field(n.companyKey, kInteger)};
    // Only these three columns differ by schema in this helper. addRecordRuleTables later adds
    // more to the same table, found by its name, so a column missing here may already be declared
    // there.
    if (schema == erp::Schema::G)
        columns +=
            QList<FieldSpec>{field(QStringLiteral("BATH"), kInteger), field(QStringLiteral("ANOT_BA_FLAG"), kInteger),
                             field(QStringLiteral("TEL_BA_FLAG"), kInteger)};
    else
        columns +=
            QList<FieldSpec>{field(QStringLiteral("GRADE"), kInteger), field(QStringLiteral("ACCOUNT0"), kText, 20),
                             field(QStringLiteral("HIGH_ACCOUNT_FLAG"), kInteger)};
    return columns;
}

// The debit and credit rules of the two secondary legs.
QList<FieldSpec> secondaryLegColumns()
{
    // Only the X and P rules are given here. The KSL1_LOG and KSL2_LOG columns are declared
    // directly on the event type, and the payment method, which also uses this list, goes without
    // them.
    QList<FieldSpec> columns;
    for (const char* rule : {"KSL1_X", "KSL1_P", "KSL2_X", "KSL2_P"})
        columns.append(field(QLatin1String(rule), kText, 60));
    return columns;
}

// The goods postings' rules of an event type: the stock legs' and the goods-to-ledger
// transfer's, for both sides.
QList<FieldSpec> goodsRuleColumns(const erp::GoodsNames& g)
{
    // The names are put together from the leg and the rule: a rule called P gives KE1_P for the
    // first leg and KE2_P for the second. The starting goods invoice type fills KE1_P and KE1_PP,
    // so those two rules must be present in the names of both schemas.
    QList<FieldSpec> columns;
    for (int leg = 1; leg <= 2; ++leg) {
        // Several entries of the rule list may name the same rule with different ledger columns,
        // and a table cannot have two columns of one name. The set is made anew for each leg
        // because the second leg needs the full list again under its own prefix.
        QSet<QString> seen;
        for (const erp::GoodsRuleColumn& rule : g.rules)
            if (!seen.contains(rule.rule)) {
                seen << rule.rule;
                columns.append(field(QStringLiteral("KE%1_").arg(leg) + rule.rule, kText, 60));
            }
        // The transfer rules are not part of the rule list, so they are spelled out. For leg 1
        // this gives KEL1_X, KEL1_P, KEF1_X and KEF1_P, of which the starting goods invoice type
        // uses the two ending in P.
        for (const char* transfer : {"KEL%1_X", "KEL%1_P", "KEF%1_X", "KEF%1_P"})
            columns.append(field(QString::fromLatin1(transfer).arg(leg), kText, 60));
    }
    return columns;
}

// Goods lines, goods items with their categories and units, and the goods ledger.
QList<TableSpec> goodsTables(erp::Schema schema);

// Schema G's analytic accounts, an event's analytic lines and their ledger.
QList<TableSpec> analyticTables();
// Schema G's projects with their lines and ledger, person rows with their notes, codings.
QList<TableSpec> projectTables();
// The platform tables schema G's master records are mirrored into.
QList<TableSpec> mirrorTables();
// What the chart's partner accounts, the goods items and schema G's small record rules
// read and write, added to the books' tables.
void addRecordRuleTables(QList<TableSpec>& tables, erp::Schema schema);

// Unlike the helper of the same name in platform_tables.cpp, this one does not add the key column.
// The caller lists it among the fields, which allows a key that is named differently from its
// table or that is not a counter.
TableSpec table(const QString& name, const QString& key, QList<FieldSpec> fields, QList<IndexSpec> more = {})
{
    // The key's index is placed first and the caller's indexes follow. In an index description a
    // semicolon separates the columns, as in company;event, and their order decides which lookups
    // the index can serve.
    QList<IndexSpec> indexes{{name + QStringLiteral("_KEY"), key}};
    indexes += more;
    TableSpec spec(qPrintable(name), qPrintable(key), std::move(fields), std::move(indexes));
    return spec;
}

// The securities side: the event's payment date; an account line's partner, security, its
// status and (G) due date; the security record and the securities ledger row, with the
// columns the account rules write.
IndexSpec byEvent(const QString& table, const QString& eventKey);

// Works on a list that already holds the event, event type, payment, goods and account line
// tables. They are found by name, and a table that is not in the list yet is passed over without
// an error, so a call placed too early would quietly lose columns.
void addSecuritiesTables(QList<TableSpec>& tables, erp::Schema schema)
{
    const erp::PostingNames& n = erp::NamesOf(schema);
    const bool g = schema == erp::Schema::G;
    const erp::GoodsNames& goods = erp::GoodsNamesOf(schema);
    // Turns a list of names into text columns of one width, which keeps the long runs of rule
    // columns below short.
    const auto texts = [](std::initializer_list<const char*> names, int size) {
        QList<FieldSpec> fields;
        for (const char* name : names)
            fields.append(field(QLatin1String(name), kText, size));
        return fields;
    };
    // Iterates by reference so that the descriptions in the list itself are changed. Nothing may
    // be appended to the list inside this loop, since growing it could move the elements the loop
    // is standing on; new tables are appended after it.
    for (TableSpec& spec : tables) {
        if (spec.name == n.event)
            spec.fields += QList<FieldSpec>{field(n.paymentDate, kDate), field(n.receiveType, kInteger)};
        // The securities rules of an event type and a payment method.
        if (spec.name == n.eventType)
            spec.fields += texts({"KA_KAL", "KA_KAT", "METAB_AXI", "KL7_N", "KL7_LOG", "KL8_N", "KL8_LOG"}, 40);
        if (spec.name == n.payment)
            spec.fields += QList<FieldSpec>{field(n.securityType, kInteger)} + texts({"KA_KAL", "KA_KAT"}, 40);
        // Schema A's goods item of a security.
        if (!g && spec.name == goods.goods)
            spec.fields += QList<FieldSpec>{field(n.security, kInteger),
                                            field(QStringLiteral("IS_ITEMIZED"), kText, 1),
                                            field(QStringLiteral("ITEM_SERIAL_NO"), kText, 60),
                                            field(QStringLiteral("PARENT_GOOD"), kInteger),
                                            field(QStringLiteral("GCODE"), kText, 250),
                                            field(QStringLiteral("GLEVEL"), kInteger),
                                            field(QStringLiteral("CHILD_COUNT"), kInteger)};
        // An event's account line starts out in schemaTables with account, reason and amounts
        // only. The partner, the security and its status are added here, and
        // addAccountLineGoodsColumns adds the goods columns afterwards.
        if (spec.name == n.accountLine) {
            spec.fields += QList<FieldSpec>{field(n.partner, kInteger), field(n.security, kInteger),
                                            field(n.securityStatus, kInteger)};
            // The due date is added for schema G's line only, while the account ledger has its
            // DATE_KAL column in both schemas.
            if (g)
                spec.fields.append(field(QStringLiteral("DATE_KAL"), kDate));
        }
    }
    // The fields are held in a variable of their own because each schema appends one more column
    // before the table is described. The two parties are kept both as partner keys and as names of
    // up to 60 characters.
    QList<FieldSpec> security{field(n.security, kCounter),
                              field(QStringLiteral("NUMBER"), kText, 60),
                              field(n.faceAmount, kFloat),
                              field(n.securityStatus, kInteger),
                              field(n.securityType, kInteger),
                              field(n.maturityDate, kDate),
                              field(n.firstParty, kInteger),
                              field(n.firstPartyName, kText, 60),
                              field(n.secondParty, kInteger),
                              field(n.secondPartyName, kText, 60),
                              field(n.securityCovered, kFloat),
                              field(n.securityHolder, kInteger),
                              field(n.receiveType, kInteger),
                              field(n.receiptDate, kDate),
                              field(n.transferDate, kDate),
                              field(QStringLiteral("TRAP"), kInteger),
                              field(QStringLiteral("COMM2"), kText, 60),
                              field(n.securityLine, kInteger)};
    if (!g)
        security.append(field(QStringLiteral("PARENT_GOOD"), kInteger));
    if (g)  // the remaining amount; schema A keeps none
        security.append(field(QStringLiteral("Y"), kFloat));
    // The index on NUMBER supports finding a security by its number. It is described as an
    // ordinary ascending index, next to the one on the key.
    tables.append(table(n.security, n.security, security,
                        {{n.security + QStringLiteral("_NUMBER"), QStringLiteral("NUMBER"), "Asc"}}));
    // Indexed by security, not by event like most of the other row tables. This description is
    // also the reason why the loop over the event ledgers in schemaTables skips the securities
    // ledger: a second description would put the same table in the list twice.
    tables.append(
        table(n.securityLedger, n.securityLedger,
              {field(n.securityLedger, kCounter), field(n.security, kInteger), field(QStringLiteral("DATE"), kDate),
               field(n.documentText, kText, 40), field(n.currencyColumn, kInteger), field(n.lineReason, kText, 60),
               field(n.securityStatus, kInteger), field(n.securityDebitAccount, kText, 20),
               field(n.securityCreditAccount, kText, 20), field(QStringLiteral("TYPE"), kText, 5),
               field(QStringLiteral("CREAT"), kInteger), field(n.eventKey, kInteger), field(n.rowCovered, kFloat),
               field(n.securityHolder, kInteger), field(n.receiveType, kInteger)},
              {{n.securityLedger + QStringLiteral("_SECURITY"), n.security, "Asc"}}));
    // An event's securities lines.
    tables.append(
        table(n.securityLine, n.securityLine,
              {field(n.securityLine, kCounter), field(n.eventKey, kInteger), field(n.security, kInteger),
               field(QStringLiteral("NUMBER"), kText, 60), field(n.lineMaturity, kDate), field(n.faceAmount, kFloat),
               field(n.lineBank, kInteger), field(n.lineReason, kText, 60), field(n.receiveType, kInteger),
               field(n.securityHolder, kInteger), field(n.lineDebitAccount, kText, 20),
               field(n.lineCreditAccount, kText, 20), field(n.securityStatus, kInteger)},
              {byEvent(n.securityLine, n.eventKey)}));
    if (g)  // a budget line plans securities
        tables.append(table(QStringLiteral("KE_PROYP"), QStringLiteral("KE_PROYP"),
                            {field(QStringLiteral("KE_PROYP"), kCounter), field(n.eventKey, kInteger),
                             field(QStringLiteral("AITIOL"), kText, 60), field(QStringLiteral("PERIOD"), kInteger),
                             field(QStringLiteral("DATE1"), kDate), field(QStringLiteral("DATE2"), kDate),
                             field(QStringLiteral("DATE0"), kDate), field(QStringLiteral("X"), kFloat),
                             field(QStringLiteral("P"), kFloat)}));
}

// The goods and reference columns an account line hands to its ledger row (G: goods item,
// warehouse, quantities, payroll record, page, project; A: goods item, warehouse,
// quantities, the warehouse named WAREHOUSE on the row).
void addAccountLineGoodsColumns(QList<TableSpec>& tables, erp::Schema schema)
{
    // Has to run after the account line and the account ledger are in the list. Both get the same
    // kind of columns, so that a value on the line has a place on its ledger row.
    const erp::PostingNames& n = erp::NamesOf(schema);
    const bool g = schema == erp::Schema::G;
    const auto columns = [&](bool ledger) {
        // The argument matters in schema A alone: the line gets OV_WAREHOUSE and the ledger row
        // WAREHOUSE. In schema G both get APOTH. Code that copies a line to the ledger by equal
        // column names would miss the warehouse in schema A.
        const QString warehouse = QLatin1String(g ? "APOTH" : ledger ? "WAREHOUSE" : "OV_WAREHOUSE");
        QList<FieldSpec> fields{field(QLatin1String(g ? "EIDH0" : "OV_GOOD"), kInteger), field(warehouse, kInteger),
                                field(QLatin1String(g ? "X_POS" : "DEBIT_Q"), kFloat),
                                field(QLatin1String(g ? "P_POS" : "GREDIT_Q"), kFloat)};
        if (g)
            fields += QList<FieldSpec>{field(QStringLiteral("MISTH"), kInteger), field(QStringLiteral("PAG"), kInteger),
                                       field(QStringLiteral("ERGO"), kInteger)};
        return fields;
    };
    // Two separate tests and not an else, each for one table. The descriptions are changed in
    // place, and no table is added here.
    for (TableSpec& spec : tables) {
        if (spec.name == n.accountLine)
            spec.fields += columns(false);
        if (spec.name == n.accountLedger)
            spec.fields += columns(true);
    }
}

// The tables of an event's rows are indexed by their event, as the application's dictionary
// has them: an unposting and the entry's balance read an event's rows alone.
IndexSpec byEvent(const QString& table, const QString& eventKey)
{
    // Puts the table's name into the index name, so that the many tables indexed by event do not
    // end up with indexes of the same name.
    return {table + QStringLiteral("_EVENT"), eventKey, "Asc"};
}

// The ledger tables of a schema, named by their roles: the same books in G and A.
QList<TableSpec> schemaTables(erp::Schema schema)
{
    // The order of the steps matters. The base tables come first, then the goods tables and schema
    // G's own, and only then the helpers that extend tables found by name. A table moved behind
    // the helper that extends it would be created without the added columns.
    const erp::PostingNames& n = erp::NamesOf(schema);
    const bool g = schema == erp::Schema::G;
    // K_LOG is a number in schema G and a one-character text in schema A, as is the switch for
    // goods values further down. The starting rows write the text 1 into both, which either type
    // accepts.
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
    // Six legs are declared, of which the starting invoice uses 1, 3 and 5 and the receipt 1 and
    // 3. Legs left empty in between are normal here, so a test may fill them without a change to
    // the table.
    eventType += legColumns(6);
    eventType += partnerLegColumns();
    eventType += secondaryLegColumns();
    const erp::GoodsNames& goods = erp::GoodsNamesOf(schema);
    eventType += goodsRuleColumns(goods);
    eventType +=
        QList<FieldSpec>{field(goods.kind1, kInteger), field(goods.kind2, kInteger),
                         field(goods.valueSwitch, g ? kInteger : kText, 1), field(goods.quantitySwitch, kInteger)};
    // A payment method repeats the rule columns of an event type with four legs in place of six.
    // It also lacks the goods rules, so goods are posted by the event type alone.
    QList<FieldSpec> payment{field(n.payment, kCounter), field(QStringLiteral("CODE"), kText, 20),
                             field(QStringLiteral("DESCR"), kText, 60), field(n.recordBook1, kInteger),
                             field(n.recordBook2, kInteger)};
    payment += legColumns(4);
    payment += partnerLegColumns();
    payment += secondaryLegColumns();
    // The starting event types name these columns in their rules, for example =NET_AMOUNT and
    // =VAT_AMOUNT. Renaming or dropping a column here therefore also means changing the rules in
    // LayOutPostingBooks and the header fields in InvoiceRequest.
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
                           field(n.budgetFlag, kText, 1),
                           field(goods.deliveryDate, kDate),
                           field(QStringLiteral("TIMOL_FLAG"), kInteger)};
    if (!g)  // what payment coverage reads and writes
        event += QList<FieldSpec>{
            field(QStringLiteral("EVENT_E"), kInteger),           field(QStringLiteral("OV_COVER_SCEN"), kInteger),
            field(QStringLiteral("OV_PROC_CLIST_LST"), kInteger), field(QStringLiteral("AS_SECUR_FLAG"), kText, 1),
            field(QStringLiteral("ISSUE_DATE"), kDate),           field(QStringLiteral("AMOUNT"), kFloat)};
    if (g)
        event +=
            QList<FieldSpec>{field(QStringLiteral("DATE1"), kDate), field(QStringLiteral("DATE2"), kDate),
                             field(QStringLiteral("e_UPDATE_KEF"), kInteger),
                             field(QStringLiteral("e_soDocum"), kText, 20), field(QStringLiteral("ERGO"), kInteger)};
    QList<FieldSpec> company{field(n.company, kCounter), field(QStringLiteral("DESCR"), kText, 60),
                             field(n.companyPartner, kInteger)};
    // Schema A keeps a company's currency on the company itself. Schema G keeps it in the separate
    // company details table declared further down, which is why the starting rows take different
    // paths for the two schemas.
    if (!g)
        company.append(field(n.currencyColumn, kInteger));
    // A partner's code, its own-company marker and (G) its platform mirror; a company's name.
    QList<FieldSpec> partner{field(n.partner, kCounter), field(n.partnerName, kText, 60),
                             field(n.partnerAccount, kText, 20),
                             field(QLatin1String(g ? "KODIKOS" : "CODE"), kText, 30), field(n.companyKey, kInteger)};
    if (g)
        partner += QList<FieldSpec>{field(QStringLiteral("OV_BUSINESS"), kInteger),
                                    field(QStringLiteral("ALIAS_TBL"), kText, 20)};
    else  // the title a company record copies
        partner.append(field(QStringLiteral("TITLE"), kText, 60));
    // The starting companies fill DESCR and leave this second name column empty, so a test that
    // needs it has to set it.
    company.append(field(QLatin1String(g ? "VADOD_D" : "COMPANY_D"), kText, 60));

    // The currency's key is a plain integer, since tests refer to currencies by fixed numbers. Its
    // pattern column holds a print format in schema G and a count of decimals in schema A, hence
    // the two types. Account lines have no index on their event here, unlike the ledger rows made
    // from them.
    QList<TableSpec> tables{
        table(n.currency, n.currency,
              {field(n.currency, kInteger), field(QStringLiteral("CODE"), kText, 3),
               field(QStringLiteral("EUROISOT"), kFloat), field(n.currencyPattern, g ? kText : kInteger, 10)}),
        table(n.partner, n.partner, partner),
        table(n.company, n.company, company, {{n.company + QStringLiteral("_PARTNER"), n.companyPartner, "Asc"}}),
        table(n.account, n.account, chartColumns(schema)),
        table(n.eventType, n.eventType, eventType),
        table(n.eventTypeSeries, n.eventTypeSeries,
              {field(n.eventTypeSeries, kCounter), field(n.eventType, kInteger),
               field(QStringLiteral("SEIRA"), kText, 10), field(QStringLiteral("AUTONUM"), kText, 10)}),
        table(n.payment, n.payment, payment),
        table(n.event, n.eventKey, event),
        table(n.eventCurrency, n.eventCurrency,
              {field(n.eventCurrency, kCounter), field(n.eventKey, kInteger), field(n.currencyColumn, kInteger),
               field(n.amountInCurrency, kFloat), field(n.rate, kFloat), field(n.amount, kFloat)},
              {byEvent(n.eventCurrency, n.eventKey)}),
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
              {{n.accountLedger + QStringLiteral("_ENTRY"), n.companyEntryKey, "Asc"},
               byEvent(n.accountLedger, n.eventKey)}),
        table(n.accountLine, n.accountLine,
              {field(n.accountLine, kCounter), field(n.eventKey, kInteger), field(n.accountKey, kText, 20),
               field(n.lineReason, kText, 60), field(n.debit, kFloat), field(n.credit, kFloat)}),
    };
    // Company, partner and currency together identify a partner's balance. One string serves the
    // ledger's balance index and the balance table's own index, so both order their rows the same
    // way and cannot drift apart.
    const QString partnerKey = n.companyKey + u';' + n.partner + u';' + n.currencyColumn;
    // The six amounts that a partner's ledger row, an event's partner line and the balance all
    // carry: debit and credit, a second pair, and the budget pair. Sharing the list means that an
    // amount added here appears in all three tables.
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
    // The first index serves reading one partner's rows in one company and currency, the second
    // reading the rows of a single event.
    tables.append(table(
        n.partnerLedger, n.partnerLedger, partnerRow + partnerAmounts,
        {{n.partnerLedger + QStringLiteral("_BALANCE"), partnerKey, "Asc"}, byEvent(n.partnerLedger, n.eventKey)}));
    tables.append(
        table(n.partnerLine, n.partnerLine,
              QList<FieldSpec>{field(n.partnerLine, kCounter), field(n.eventKey, kInteger), field(n.partner, kInteger)}
                  + partnerAmounts));
    // Holds four net columns on top of the six shared amounts. The index is described as a plain
    // ascending one, so nothing in this description prevents a second balance row for the same
    // company, partner and currency.
    tables.append(table(n.partnerBalance, n.partnerBalance,
                        QList<FieldSpec>{field(n.partnerBalance, kCounter), field(n.companyKey, kInteger),
                                         field(n.partner, kInteger), field(n.currencyColumn, kInteger),
                                         field(n.netDebit, kFloat), field(n.netCredit, kFloat),
                                         field(n.secondNetDebit, kFloat), field(n.secondNetCredit, kFloat)}
                            + partnerAmounts,
                        {{n.partnerBalanceIndex, partnerKey, "Asc"}}));
    tables += goodsTables(schema);
    if (g)
        tables += analyticTables() + projectTables() + mirrorTables();
    // The event ledgers with a full description elsewhere are skipped. The others get just a key
    // and the event's key, which is enough for code that finds or removes an event's rows in each
    // ledger. A test that posts into one of them has to give it real columns first.
    for (const QString& ledger : n.eventLedgers)
        if (ledger != n.accountLedger && ledger != n.partnerLedger && ledger != goods.ledger
            && ledger != QLatin1String("K_ALOG") && ledger != n.securityLedger)
            tables.append(table(ledger, ledger, {field(ledger, kCounter), field(n.eventKey, kInteger)}));
    // Called after goodsTables because in schema A it adds columns to the goods items described
    // there.
    addSecuritiesTables(tables, schema);
    addAccountLineGoodsColumns(tables, schema);
    // The events and goods lines an invoicing event links (FLAG1 1: an event, 3: a line).
    const QString links = g ? QStringLiteral("KE_EVENT") : QStringLiteral("OV_KE_EVENT");
    tables.append(table(links, links,
                        {field(links, kCounter), field(n.eventKey, kInteger), field(QStringLiteral("EVENT0"), kInteger),
                         field(QStringLiteral("AMOUNT"), kFloat), field(n.currencyColumn, kInteger),
                         field(QStringLiteral("FLAG1"), kInteger)}));
    if (g)
        tables.append(table(QStringLiteral("TIMOKAT"), QStringLiteral("TIMOKAT"),
                            {field(QStringLiteral("TIMOKAT"), kCounter), field(QStringLiteral("EVENT"), kInteger),
                             field(QStringLiteral("TIMOKAT_D"), kText, 100)}));
    // Keyed by the account code itself, as text. One row stands for one account, so a second row
    // for the same account would break the key.
    if (g)
        tables.append(table(n.touchedAccounts, n.accountKey,
                            {field(n.accountKey, kText, 20), field(QStringLiteral("LOG0"), kText, 20)}));
    // Schema G's home for a company's currency. The key is the company's own number and not a
    // counter, so each company has one row at most.
    if (g)
        tables.append(
            table(n.companyDetails, n.companyKey, {field(n.companyKey, kInteger), field(n.currency, kInteger)}));
    // The key is the year as an integer, given by whoever inserts the row: the starting row is
    // 2024. Periods refer to it and use the same two column names for their first and last day.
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
    // Runs last because it extends the account and partner tables and, in schema G, adds tables of
    // its own. Whatever is appended after this call is out of its reach.
    addRecordRuleTables(tables, schema);
    return tables;
}

QList<TableSpec> analyticTables()
{
    // The same two amounts go on the account, on the event's line and on the ledger row. The
    // account carries them too, and the starting rows set them to 0 there.
    const QList<FieldSpec> amounts{field(QStringLiteral("X"), kFloat), field(QStringLiteral("P"), kFloat)};
    return {
        table(QStringLiteral("ALOG"), QStringLiteral("ALOG"),
              QList<FieldSpec>{field(QStringLiteral("ALOG"), kCounter), field(QStringLiteral("VADOD"), kInteger),
                               field(QStringLiteral("DESCR"), kText, 60)}
                  + amounts,
              {{QStringLiteral("ETLOG"), QStringLiteral("VADOD;ALOG"), "Asc"}}),
        table(QStringLiteral("KE_ALOG"), QStringLiteral("KE_ALOG"),
              QList<FieldSpec>{field(QStringLiteral("KE_ALOG"), kCounter), field(QStringLiteral("EVENT"), kInteger),
                               field(QStringLiteral("ALOG"), kInteger), field(QStringLiteral("AITIOL"), kText, 60)}
                  + amounts),
        table(QStringLiteral("K_ALOG"), QStringLiteral("K_ALOG"),
              QList<FieldSpec>{field(QStringLiteral("K_ALOG"), kCounter), field(QStringLiteral("ALOG"), kInteger),
                               field(QStringLiteral("DATE"), kDate), field(QStringLiteral("PARAST"), kText, 40),
                               field(QStringLiteral("AITIOL"), kText, 60), field(QStringLiteral("TYPE"), kText, 5),
                               field(QStringLiteral("CREAT"), kInteger), field(QStringLiteral("EVENT"), kInteger),
                               field(QStringLiteral("EETAIR"), kInteger), field(QStringLiteral("VADOD"), kInteger),
                               field(QStringLiteral("NOM"), kInteger)}
                  + amounts),
    };
}

QList<TableSpec> projectTables()
{
    // These helpers keep the lists below readable. The one called key makes a counter and starts
    // each list, because the table helper in this file leaves the key column to its caller.
    const auto text = [](const char* name, int length = 40) { return field(QLatin1String(name), kText, length); };
    const auto number = [](const char* name) { return field(QLatin1String(name), kFloat); };
    const auto date = [](const char* name) { return field(QLatin1String(name), kDate); };
    const auto key = [](const char* name) { return field(QLatin1String(name), kCounter); };
    const auto integer = [](const char* name) { return field(QLatin1String(name), kInteger); };
    return {
        table(QStringLiteral("ERGO"), QStringLiteral("ERGO"),
              {key("ERGO"), text("ERGO_C"), text("ERGO_D"), text("ERGO_TYPOS", 5), text("STATUS", 1), date("DATE_ANA"),
               date("DATE_EKT"), date("DATE_PAR"), date("DATE_KAT"), number("X"), text("WORDDOC"), integer("BATHMOS")}),
        table(QStringLiteral("KE_ERGO"), QStringLiteral("KE_ERGO"),
              {key("KE_ERGO"), integer("ERGO"), integer("EVENT"), text("ERGO_C"), text("ERGO_D"), date("ERGO_EKT"),
               text("ERGO_TYPOS", 5), number("XP"), text("STATUS", 1), integer("SYNAL")}),
        table(QStringLiteral("K_ERGO"), QStringLiteral("K_ERGO"),
              {key("K_ERGO"), integer("ERGO"), date("DATE"), text("AITIOL", 60), text("ERGO_TYPOS", 5), number("X"),
               number("P"), number("XP"), number("PP")}),
        table(QStringLiteral("PERSON"), QStringLiteral("PERSON"),
              {key("PERSON"), text("ONOMATEPONYMO", 60), text("EMAIL", 60), integer("OV_CONTACT"),
               text("ALIAS_TBL", 20)}),
        table(QStringLiteral("K_PERSON"), QStringLiteral("K_PERSON"),
              {key("K_PERSON"), integer("PERSON"), text("COMM1"), text("COMM2"), text("COMM3"), date("DATE1"),
               date("DATE2"), date("DATE3")}),
        table(QStringLiteral("KE_PROG"), QStringLiteral("KE_PROG"),
              {key("KE_PROG"), text("TABLE_ID", 20), integer("REC_ID"), date("PDATE"), text("AITIOL", 100)}),
        table(QStringLiteral("CODING"), QStringLiteral("CODING"),
              {key("CODING"), text("SCENARIO", 2), text("LEVEL", 2), text("SC_LEV", 5)}),
    };
}

QList<TableSpec> mirrorTables()
{
    // Holds only the few columns that mirroring fills. platform_tables.cpp describes OV_GOOD,
    // OV_BUSINESS and OV_CONTACT with many more, so a test of the mirroring that needs another
    // column has to add it here.
    return {
        table(QStringLiteral("OV_GOOD"), QStringLiteral("OV_GOOD"),
              {field(QStringLiteral("OV_GOOD"), kCounter), field(QStringLiteral("TITLE"), kText, 100)}),
        table(QStringLiteral("OV_BUSINESS"), QStringLiteral("OV_BUSINESS"),
              {field(QStringLiteral("OV_BUSINESS"), kCounter), field(QStringLiteral("TITLE"), kText, 100)}),
        table(QStringLiteral("OV_CONTACT"), QStringLiteral("OV_CONTACT"),
              {field(QStringLiteral("OV_CONTACT"), kCounter), field(QStringLiteral("DISP_NAME"), kText, 100)}),
        table(QStringLiteral("OV_CONTACT_MAILADDR"), QStringLiteral("OV_CONTACT_MAILADDR"),
              {field(QStringLiteral("OV_CONTACT_MAILADDR"), kCounter), field(QStringLiteral("MADDRESS"), kText, 100),
               field(QStringLiteral("OV_CONTACT"), kInteger)}),
    };
}

// The chart of accounts and the partners with the details a partner account copies (and
// the account's title, which names its partner; schema G's cost-record columns); the
// series of goods items; schema G's cost records, payroll records and order transfers.
void addRecordRuleTables(QList<TableSpec>& tables, erp::Schema schema)
{
    const erp::PostingNames& n = erp::NamesOf(schema);
    const bool g = schema == erp::Schema::G;
    const auto texts = [](std::initializer_list<const char*> names) {
        QList<FieldSpec> fields;
        for (const char* name : names)
            fields.append(field(QLatin1String(name), kText, 40));
        return fields;
    };
    // Account and partner name some details differently: in schema G the account has ODOS and
    // TAXKO where the partner has ODAR and TXKD, and in schema A the partner has STREET_NO and
    // POST_AREA_CODE. Code that copies between them cannot go by equal names alone.
    for (TableSpec& spec : tables) {
        if (spec.name == n.account) {
            spec.fields.append(field(QLatin1String(g ? "SYNAL_FLAG" : "BUSINESS_FLAG"), kInteger));
            // TITLE is new to the account here. Schema A's partner got its TITLE in schemaTables
            // already, so it must not be added to the partner's list below as well.
            spec.fields +=
                g ? texts({"TITLE", "POLI", "ODOS", "TAXKO", "TEL", "FAX", "AFM", "DOY", "EPAG", "KYRIO", "ANAL"})
                  : texts({"TITLE", "CITY", "ODOS", "TAXKO", "TEL", "FAX", "VAT_NO", "EPAG"});
        } else if (spec.name == n.partner) {
            spec.fields += g ? texts({"POLI", "ODAR", "TXKD", "TEL", "FAX", "AFM_AT", "DOY", "OCCUP"})
                             : texts({"CITY", "STREET_NO", "POST_AREA_CODE", "TEL", "FAX", "VAT_NO", "OCCUP"});
        }
    }
    const erp::GoodsNames& goods = erp::GoodsNamesOf(schema);
    // The name must stay the same as the series column that goodsTables puts on the goods lines
    // and the goods ledger, where it is worked out a second time from the schema.
    const QString series = g ? QStringLiteral("EIDH0_SEIR") : QStringLiteral("OV_GOOD_SEIR");
    tables.append(table(
        series, series,
        QList<FieldSpec>{field(series, kCounter), field(goods.goods, kInteger)}
            + (g ? texts({"XROMA", "MEGETHOS", "SERIAL_NUMBER"}) : texts({"COLOR", "GOOD_SIZE", "SERIAL_NUMBER"}))));
    // Everything after this point exists in schema G alone. A table needed by both schemas has to
    // be appended above this line.
    if (!g)
        return;
    tables.append(
        table(QStringLiteral("KENCOST"), QStringLiteral("KENCOST"),
              QList<FieldSpec>{field(QStringLiteral("KENCOST"), kCounter)} + texts({"CODE", "TITLE", "KYRIO"})));
    tables.append(table(QStringLiteral("MISTH"), QStringLiteral("MISTH"),
                        QList<FieldSpec>{field(QStringLiteral("MISTH"), kCounter), field(n.partner, kInteger)}
                            + texts({"SYNAL_D", "NOTE"})));
    tables.append(table(QStringLiteral("e_SLORDTRANS1"), QStringLiteral("e_SLORDTRANS1"),
                        QList<FieldSpec>{field(QStringLiteral("e_SLORDTRANS1"), kCounter),
                                         field(QStringLiteral("UPDATE_KEF"), kInteger)}
                            + texts({"NOTE"})));
}

// Schema G's code rows of goods items (with them a goods line's unit is its code's).
TableSpec goodsCodeTable()
{
    // Kept apart from goodsTables because it is added only when the caller asks for code rows. The
    // table starts out empty: the goods inserted by layOutGoods get no code rows, so a test that
    // wants them writes its own.
    const erp::GoodsNames& goods = erp::GoodsNamesOf(erp::Schema::G);
    QList<FieldSpec> fields{field(goods.goodsCodes, kCounter), field(goods.goods, kInteger),
                            field(QStringLiteral("MM"), kInteger)};
    for (const char* name : {"CODE", "DESCR", "REL"})
        fields.append(field(QLatin1String(name), kText, 40));
    return table(goods.goodsCodes, goods.goodsCodes, fields);
}

QList<TableSpec> goodsTables(erp::Schema schema)
{
    const erp::PostingNames& n = erp::NamesOf(schema);
    const erp::GoodsNames& g = erp::GoodsNamesOf(schema);
    const bool isG = schema == erp::Schema::G;
    // The same choice of name is made in addRecordRuleTables, which describes the table this
    // column refers to.
    const QString series = isG ? QStringLiteral("EIDH0_SEIR") : QStringLiteral("OV_GOOD_SEIR");
    QList<FieldSpec> goods{field(g.goods, kCounter), field(g.goodsCode, kText, 20), field(g.goodsText, kText, 60),
                           field(g.category, kInteger), field(g.mainUnit, kInteger)};
    if (isG)
        goods +=
            QList<FieldSpec>{field(QStringLiteral("OV_GOOD"), kInteger), field(QStringLiteral("ALIAS_TBL"), kText, 20)};
    // Schema G keeps up to three further units on the goods item itself, each with a factor:
    // MON_MET_2 to MON_MET_4 and MM_2 to MM_4. The starting widget uses the first pair, unit 2
    // with the factor 12. Schema A keeps them in a table of their own, declared below.
    if (isG)
        for (int other = 2; other <= 4; ++other)
            goods += QList<FieldSpec>{field(QStringLiteral("MON_MET_%1").arg(other), kInteger),
                                      field(QStringLiteral("MM_%1").arg(other), kFloat)};
    else  // the record triggers of the platform's goods table set its type
        goods += QList<FieldSpec>{field(g.goodsTitle, kText, 60), field(QStringLiteral("GTYPE"), kText, 40)};
    // A line has its own value and VAT and, separately, the posted value and VAT. The rules of
    // event type 11 read the posted pair, while GoodsInvoiceRequest sends only the first pair, so
    // the posted amounts must be worked out on the way. SERIAL_NUMBER is 250 wide because it takes
    // all serial numbers of the line as one text.
    QList<FieldSpec> line{field(g.line, kCounter),
                          field(n.eventKey, kInteger),
                          field(g.goods, kInteger),
                          field(g.warehouse, kInteger),
                          field(g.unitColumn, kInteger),
                          field(g.coefficient, kInteger),
                          field(g.quantity, kFloat),
                          field(g.quantity2, kFloat),
                          field(g.value, kFloat),
                          field(g.vat, kFloat),
                          field(g.postedValue, kFloat),
                          field(g.postedVat, kFloat),
                          field(g.kind1, kInteger),
                          field(g.kind2, kInteger),
                          field(QStringLiteral("LOG_EMP"), kText, 20),
                          field(QStringLiteral("LOG_FPA"), kText, 20),
                          field(QStringLiteral("GENLOG"), kInteger),
                          field(QStringLiteral("DATE1"), kDate),
                          field(series, kInteger),
                          field(QStringLiteral("SERIAL_NUMBER"), kText, 250),
                          field(QStringLiteral("TIMOL_FLAG"), kInteger)};
    if (isG)  // the line's project, taken from its event's
        line.append(field(QStringLiteral("ERGO"), kInteger));
    QList<FieldSpec> ledger{field(g.ledger, kCounter),
                            field(g.warehouse, kInteger),
                            field(g.goods, kInteger),
                            field(QStringLiteral("DATE"), kDate),
                            field(n.documentText, kText, 40),
                            field(n.lineReason, kText, 60),
                            field(g.accountDebit, kFloat),
                            field(g.accountCredit, kFloat),
                            field(QStringLiteral("UNIT"), kInteger),
                            field(QStringLiteral("TYPE"), kText, 5),
                            field(QStringLiteral("CREAT"), kInteger),
                            field(n.eventKey, kInteger),
                            field(n.currencyColumn, kInteger),
                            field(QStringLiteral("DATE1"), kDate),
                            field(QStringLiteral("LOG_EMP"), kText, 20),
                            field(QStringLiteral("LOG_FPA"), kText, 20),
                            field(series, kInteger)};
    // One amount column for each entry of the rule list. goodsRuleColumns drops repeated rules,
    // but nothing is dropped here, so the ledger columns in the list have to differ from one
    // another even where two entries share a rule.
    for (const erp::GoodsRuleColumn& rule : g.rules)
        ledger.append(field(rule.ledgerColumn, kFloat));
    if (isG)
        ledger.append(field(QStringLiteral("ERGO"), kInteger));
    // Stays empty in schema G, so joining it to the list below adds nothing there.
    QList<TableSpec> units;
    if (!isG)  // schema A keeps a goods item's other units with their relations
        units = {table(QStringLiteral("OV_UNITMEAS"), QStringLiteral("OV_UNITMEAS"),
                       {field(QStringLiteral("OV_UNITMEAS"), kCounter), field(QStringLiteral("CODE"), kText, 10)}),
                 table(QStringLiteral("OV_GOOD_UNITMEAS"), QStringLiteral("OV_GOOD_UNITMEAS"),
                       {field(QStringLiteral("OV_GOOD_UNITMEAS"), kCounter), field(QStringLiteral("OV_GOOD"), kInteger),
                        field(QStringLiteral("OV_UNITMEAS"), kInteger), field(QStringLiteral("RELAT"), kFloat)}),
                 // a goods item's bill of materials, which a plan's production orders take their inputs from
                 table(QStringLiteral("OV_PROD_FORM"), QStringLiteral("OV_PROD_FORM"),
                       {field(QStringLiteral("OV_PROD_FORM"), kCounter), field(QStringLiteral("OV_GOOD"), kInteger),
                        field(QStringLiteral("PQUANT"), kFloat), field(QStringLiteral("OV_UNITMEAS"), kInteger)}),
                 table(QStringLiteral("OV_PROD_FORM_GOOD"), QStringLiteral("OV_PROD_FORM_GOOD"),
                       {field(QStringLiteral("OV_PROD_FORM_GOOD"), kCounter),
                        field(QStringLiteral("OV_PROD_FORM"), kInteger), field(QStringLiteral("OV_GOOD"), kInteger),
                        field(QStringLiteral("OV_UNITMEAS"), kInteger), field(QStringLiteral("SPC"), kFloat)})};
    // The lines' serial numbers go in a table named after the line table with _SEIR added, one
    // number to a row. The category accounts are indexed by category and then kind, the pair that
    // picks the sales and VAT accounts for a goods line.
    return units
           + QList<TableSpec>{
               table(g.kind, g.kind, {field(g.kind, kInteger), field(QStringLiteral("DESCR"), kText, 60)}),
               table(g.category, g.category, {field(g.category, kCounter), field(QStringLiteral("DESCR"), kText, 60)}),
               table(g.categoryAccounts, g.categoryAccounts,
                     {field(g.categoryAccounts, kCounter), field(g.accountsCategory, kInteger),
                      field(g.accountsKind, kInteger), field(QStringLiteral("SLOG_L"), kText, 20),
                      field(QStringLiteral("SLOG_F"), kText, 20)},
                     {{isG ? QStringLiteral("TEID_TKEID") : QStringLiteral("TGD_TKGD"),
                       g.accountsCategory + u';' + g.accountsKind, "Asc"}}),
               table(g.goods, g.goods, goods),
               table(g.line, g.line, line, {byEvent(g.line, n.eventKey)}),
               table(g.ledger, g.ledger, ledger, {byEvent(g.ledger, n.eventKey)}),
               // A line's serial numbers, one row each, found by their line.
               table(g.line + QStringLiteral("_SEIR"), g.line + QStringLiteral("_SEIR"),
                     {field(g.line + QStringLiteral("_SEIR"), kCounter), field(g.line, kInteger),
                      field(QStringLiteral("SEIR"), kText, 40)},
                     {{g.line, g.line, "Asc"}}),
           };
}

}  // namespace

namespace {

void addAssortmentTables(QList<TableSpec>& tables, erp::Schema schemaKind)
{
    // Schema G's books have no unit table of their own, so one is made here with the flag already
    // in it. Schema A has one from goodsTables, and that one is extended in the loop.
    const erp::GoodsNames& g = erp::GoodsNamesOf(schemaKind);
    const FieldSpec flag = field(QStringLiteral("SORTIMENTO_FLAG"), kText, 1);
    if (schemaKind == erp::Schema::G)
        tables.append(table(g.unit, g.unit, {field(g.unit, kCounter), field(QStringLiteral("CODE"), kText, 10), flag}));
    // The unit table just added for schema G is in the list by now and the loop meets it too. The
    // test for schema A keeps it from getting the flag column a second time.
    for (TableSpec& spec : tables) {
        if (spec.name == g.unit && schemaKind == erp::Schema::A)
            spec.fields.append(flag);
        else if (spec.name == g.goods)
            spec.fields.append(field(QStringLiteral("SORTIMENTO"), kInteger));
        else if (spec.name == g.ledger)
            spec.fields.append(field(QStringLiteral("SORTIMENTO_NUM"), kInteger));
    }
    // A goods item refers to an assortment through its SORTIMENTO column, a ledger row to a
    // numbered one through SORTIMENTO_NUM, and the numbered one in turn to its assortment.
    tables.append(table(QStringLiteral("SORTIMENTO"), QStringLiteral("SORTIMENTO"),
                        {field(QStringLiteral("SORTIMENTO"), kCounter), field(QStringLiteral("TEMAXIA"), kFloat)}));
    tables.append(
        table(QStringLiteral("SORTIMENTO_NUM"), QStringLiteral("SORTIMENTO_NUM"),
              {field(QStringLiteral("SORTIMENTO_NUM"), kCounter), field(QStringLiteral("SORTIMENTO"), kInteger)}));
}

// Values go in as named parameters and not as part of the SQL text, so quotes or an equals sign in
// a rule need no care. Each value belongs to the column at the same place in the other list, and a
// changed order would put values into the wrong columns without an error here.
void insert(TZThread& session, const QString& table, const QStringList& columns, const QStringList& values)
{
    // Each parameter takes its column's name. For the columns ALOG and VADOD of table ALOG the
    // statement becomes INSERT INTO ALOG (ALOG,VADOD) VALUES (:ALOG,:VADOD).
    QStringList marks;
    for (const QString& column : columns)
        marks << u':' + column;
    TZQuery query(&session);
    query.SQL =
        QStringList{QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks.join(u','))};
    // All values are given as text, numbers and dates included. Dates are written as 2024-01-01,
    // the year first.
    query.ParamValues = values;
    query.Execute();
}

// For statements without parameters, such as a CREATE TABLE. Rows are better added through insert,
// which keeps values out of the SQL.
void execute(TZThread& session, const QString& sql)
{
    TZQuery query(&session);
    query.SQL = QStringList{sql};
    query.Execute();
}

// Kinds 1 (sales) and 2 (purchases); category 1 posts kind 1 to sales and VAT, category 2
// to services without a VAT account, category 3 has no accounts; goods 1 "Widget" (unit 1,
// in G also boxes of 12, unit 2) of category 1, 2 "Advice" of category 2, 3 "Loose" of
// category 3; a goods invoice type 11 that takes the goods out of the line's warehouse,
// debits the customer with the total and posts the lines' values and VAT by their
// categories.
void layOutGoods(TZThread& session, erp::Schema schemaKind)
{
    const erp::PostingNames& n = erp::NamesOf(schemaKind);
    const erp::GoodsNames& g = erp::GoodsNamesOf(schemaKind);
    const bool isG = schemaKind == erp::Schema::G;
    // Only the service goods post to this account, so it is added here. The accounts 70.00 and
    // 54.00 used below come from LayOutPostingBooks, which has inserted them before it calls this
    // function.
    insert(session, n.account, {n.account, QStringLiteral("CODE"), QStringLiteral("DESCR"), n.accountMovable},
           {"73.00", "73.00", "Services", "1"});
    for (const auto& [key, text] : {std::pair{"1", "Sales"}, {"2", "Purchases"}})
        insert(session, g.kind, {g.kind, QStringLiteral("DESCR")}, {key, text});
    for (const auto& [key, text] : {std::pair{"1", "Merchandise"}, {"2", "Services"}, {"3", "Unsorted"}})
        insert(session, g.category, {g.category, QStringLiteral("DESCR")}, {key, text});
    // The two rows that follow decide where a goods line of kind 1 is posted: category 1 goes to
    // 70.00 with VAT to 54.00, category 2 goes to 73.00 with an empty VAT account. Kind 2 and
    // category 3 have no row at all, which gives tests the case of a lookup that finds nothing.
    const QStringList accounts{g.accountsCategory, g.accountsKind, QStringLiteral("SLOG_L"), QStringLiteral("SLOG_F")};
    insert(session, g.categoryAccounts, accounts, {"1", "1", "70.00", "54.00"});
    insert(session, g.categoryAccounts, accounts, {"2", "1", "73.00", ""});
    QStringList goods{g.goods, g.goodsCode, g.goodsText, g.category, g.mainUnit};
    if (isG)
        goods << QStringLiteral("MON_MET_2") << QStringLiteral("MM_2");
    else
        goods << g.goodsTitle;
    const QString extra1 = isG ? QStringLiteral("2") : QStringLiteral("Widget");
    const QString extra2 = isG ? QStringLiteral("12") : QStringLiteral("Widget");
    insert(session, g.goods, goods, {"1", "W1", "Widget", "1", "1", extra1, extra2});
    // Schema A needs rows of its own for what schema G holds on the item: the units themselves and
    // their relation to the goods item.
    if (!isG) {  // the widgets come in boxes of 12 in either schema
        for (const auto& [key, code] : {std::pair{"1", "PCS"}, {"2", "BOX"}})
            insert(session, QStringLiteral("OV_UNITMEAS"), {QStringLiteral("OV_UNITMEAS"), QStringLiteral("CODE")},
                   {key, code});
        // The relations are read against each other: 12 of unit 1, the pieces, stand for 1 of unit
        // 2, the box. Schema G says the same with a single factor of 12 on unit 2. The rows leave
        // out their key, which the counter supplies.
        for (const auto& [unit, relation] : {std::pair{"1", "12"}, {"2", "1"}})
            insert(session, QStringLiteral("OV_GOOD_UNITMEAS"),
                   {QStringLiteral("OV_GOOD"), QStringLiteral("OV_UNITMEAS"), QStringLiteral("RELAT")},
                   {"1", unit, relation});
    }
    insert(session, g.goods, goods, {"2", "S1", "Advice", "2", "1", isG ? "0" : "Advice", isG ? "0" : "Advice"});
    insert(session, g.goods, goods, {"3", "L1", "Loose", "3", "1", isG ? "0" : "Loose", isG ? "0" : "Loose"});
    // For a widget line worth 100.00 with 24.00 VAT, KL1 debits 30.00.200 with the total of
    // 124.00, KEL1_P credits the category's account 70.00 with 100.00 and KEF1_P credits 54.00
    // with 24.00, so the entry balances. KE1_P and KE1_PP send the value and the quantity out to
    // the goods ledger. The kinds given first are the event's own and the next two are those of
    // the goods.
    insert(session, n.eventType,
           {n.eventType, QStringLiteral("CODE"), QStringLiteral("DESCR"), n.kind1, n.kind2, QStringLiteral("K_LOG"),
            g.kind1, g.kind2, g.valueSwitch, g.quantitySwitch, "KL1_LOG", "KL1_X", "KL1_N", "KS2_X", "KEL1_P", "KEF1_P",
            "KE1_P", "KE1_PP"},
           {"11", "GIN", "Goods invoice", "1", "2", "1", "1", "2", "1", "1", "30.00.200", "=" + n.total, "1",
            "=" + n.amount, "=" + g.postedValue, "=" + g.postedVat, "=" + g.postedValue, "=" + g.quantity});
}

}  // namespace

// Leaves the session's database with empty ledgers and a fixed set of master rows: company 1,
// partners 100 to 202, event types 1, 2 and 11 and payment method 1. Tests name these keys
// directly, so changing one breaks them. It must run on a database without these tables, and once
// per database.
void LayOutPostingBooks(TZThread& session, TRdb& schema, erp::Schema schemaKind, const BookExtras& extras)
{
    TZThread* ctx = &session;
    QList<TableSpec> tables = schemaTables(schemaKind);
    // This extra and the next one concern schema G only. Asked for in schema A, they are passed
    // over without an error.
    if (extras.goodsCodeRows && schemaKind == erp::Schema::G)
        tables.append(goodsCodeTable());
    // Adds two columns to the partner table found by its name. Without this extra the partner has
    // neither of them, which lets tests cover both forms of the table.
    if (extras.partnerChangeMarker && schemaKind == erp::Schema::G)
        for (TableSpec& spec : tables)
            if (spec.name == erp::NamesOf(schemaKind).partner)
                spec.fields += QList<FieldSpec>{field(QStringLiteral("e_UPDATE_KEF"), kInteger),
                                                field(QStringLiteral("e_SYNAL_D"), kText, 60)};
    if (extras.assortments)
        addAssortmentTables(tables, schemaKind);
    // From here on the list is final. A column added to a description after this call would be
    // missing from the dictionary and so from the SQL made from it.
    BuildSchema(schema, tables);
    for (const TableSpec& spec : tables) {
        // Inside this loop the name table stands for the dictionary entry and hides the helper
        // function of that name, so no description can be built here.
        TSTable* table = schema.FindTable(spec.name);
        if (!table)
            throw std::runtime_error("a table of the books is not in the dictionary");
        TZQuery create(ctx);
        // Made from the dictionary entry, with its key field named explicitly, and not from the
        // description. What the posting code reads from the dictionary and what exists in the
        // database thus have one source.
        create.SQL = ddl::CreateTableLines(ctx->SqlFlavour, *table, table->keyField->name);
        create.Execute();
        // The indexes come after the table they belong to and include those asked for by event,
        // which the unposting of an event relies on to read its rows alone.
        for (int i = 0; i < table->indcount; ++i) {
            TZQuery index(ctx);
            index.SQL = ddl::CreateIndexLines(ctx->SqlFlavour, *table, *table->IndexAt(i));
            index.Execute();
        }
    }
    // Written as plain SQL and not described in the list, so this table is not among those handed
    // to the dictionary. Saving a form in these books would fail without it.
    execute(session,
            QStringLiteral("CREATE TABLE OV_DATAUPDATE_LOG (OV_DATAUPDATE_LOG INTEGER PRIMARY KEY, REC_ID TEXT(20), "
                           "REC_NAME TEXT(30), UTIME DATETIME, UDATE DATETIME, DURATION_MIN FLOAT, KEY1 INTEGER, "
                           "KEY2 INTEGER, KEY3 INTEGER, OV_PROCESS TEXT(20), UMODE TEXT(20), OV_USER TEXT(20), "
                           "HOST TEXT(60))"));  // every save writes its line of the update log
    const erp::PostingNames& n = erp::NamesOf(schemaKind);
    const bool g = schemaKind == erp::Schema::G;
    // The code picks its name from the list at code - 1: 1 is EUR, 2 is USD and 3 is JPY. In the
    // pattern for schema G, QString::arg sees two place markers, %12 and %1, and replaces the
    // lowest, so 2 decimals give %12.2f and 0 give %12.0f. A second arg call would replace the %12
    // as well.
    for (const auto& [code, decimals] : {std::pair{1, 2}, {2, 2}, {3, 0}})
        insert(session, n.currency, {n.currency, QStringLiteral("CODE"), QStringLiteral("EUROISOT"), n.currencyPattern},
               {QString::number(code), QStringList{"EUR", "USD", "JPY"}[code - 1], QStringLiteral("0"),
                g ? QStringLiteral("%12.%1f").arg(decimals) : QString::number(decimals)});
    // The fiscal year and its single period both run from 1 January to 31 December 2024. A
    // document dated outside 2024 finds no period, so tests keep to that year unless that is what
    // they are after.
    insert(session, n.fiscalUse, {n.fiscalUse, n.useFirst, n.useLast}, {"2024", "2024-01-01", "2024-12-31"});
    insert(session, n.period, {n.period, n.fiscalUse, n.useFirst, n.useLast, QStringLiteral("SPEC_FLAG")},
           {"1", "2024", "2024-01-01", "2024-12-31", ""});
    // Partner 100 stands for the company itself and carries the cash account. Partners 200 and 201
    // are outside parties with an account each, and 202 has none, for the case of a partner
    // without a ledger account.
    const QStringList partner{n.partner, n.partnerName, n.partnerAccount};
    insert(session, n.partner, partner, {"100", "Our Company", "38.00.01"});
    insert(session, n.partner, partner, {"200", "Alpha Ltd", "30.00.200"});
    insert(session, n.partner, partner, {"201", "Beta SA", "30.00.201"});
    insert(session, n.partner, partner, {"202", "Gamma", ""});
    // Company 1 is tied to partner 100 and keeps its books in currency 1, EUR. The currency goes
    // on the company in schema A and into the details table in schema G.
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
    // The seven columns common to the invoice and receipt types. Each type adds the rule columns
    // it fills, and its values follow in the same order: first these seven, then the added ones.
    const QStringList type{n.eventType, QStringLiteral("CODE"),  QStringLiteral("DESCR"),  n.kind1,
                           n.kind2,     QStringLiteral("K_LOG"), QStringLiteral("AUTONUM")};
    // With a net amount of 100.00 and 24.00 VAT, leg 1 debits 30.00.200 with 124.00, leg 3 credits
    // 70.00 with 100.00 and leg 5 credits 54.00 with 24.00. KS2_X debits the second partner leg
    // with the amount. The numbers 1, 2 and 3 go into the legs' N columns. The 5 before the first
    // account is the value for AUTONUM.
    insert(session, n.eventType,
           type
               + QStringList{"KL1_LOG", "KL1_X", "KL1_N", "KL3_LOG", "KL3_P", "KL3_N", "KL5_LOG", "KL5_P", "KL5_N",
                             "KS2_X"},
           {"1", "INV", "Invoice", "1", "2", "1", "5", "30.00.200", "=" + n.total, "1", "70.00", "=NET_AMOUNT", "2",
            "54.00", "=VAT_AMOUNT", "3", "=" + n.amount});
    // The mirror image of the invoice: a receipt of 124.00 credits 30.00.200 on leg 1 and debits
    // the cash account 38.00.01 on leg 3, and KS2_P credits the partner. Posted after an invoice
    // of the same total, it brings the customer back to zero. AUTONUM is left empty.
    insert(session, n.eventType, type + QStringList{"KL1_LOG", "KL1_P", "KL1_N", "KL3_LOG", "KL3_X", "KL3_N", "KS2_P"},
           {"2", "REC", "Receipt", "5", "6", "1", "", "30.00.200", "=" + n.total, "1", "38.00.01", "=" + n.total, "2",
            "=" + n.amount});
    // Has one leg only, which debits the cash account with the event's total. It has no code and
    // no partner rules, so nothing is posted to a partner on its account.
    insert(session, n.payment, {n.payment, QStringLiteral("DESCR"), "KL1_LOG", "KL1_X", "KL1_N"},
           {"1", "Cash", "38.00.01", "=" + n.total, "1"});
    // Comes after the accounts and partners, because the goods rows name the accounts 70.00 and
    // 54.00 and the event type names 30.00.200.
    layOutGoods(session, schemaKind);
    // Both analytic accounts belong to company 1 and start with amounts of 0, so what a test reads
    // from them afterwards comes from its own postings.
    if (g)
        for (const auto& [key, text] : {std::pair{"1", "Marketing"}, {"2", "Research"}})
            insert(session, QStringLiteral("ALOG"), {"ALOG", "VADOD", "DESCR", "X", "P"}, {key, "1", text, "0", "0"});
}

// Builds a request whose first table is the event's header, with no lines. GoodsInvoiceRequest and
// AddAnalyticLines append further tables, and callers that change the header rely on finding it at
// position 0. The key is passed on as given, and a test that saves a new invoice passes an empty
// one.
FormSaveRequest InvoiceRequest(erp::Schema schemaKind, int mode, const QString& key, const Invoice& invoice)
{
    FormSaveRequest request;
    request.caller = QStringLiteral("maria;127.0.0.1");
    request.mode = mode;
    request.masterKey = key;
    request.formFile = QStringLiteral("INVOICE.FM");
    request.fiscalYear = QStringLiteral("2024");
    request.company = QStringLiteral("1");
    // The total is always derived, so a caller cannot send one that disagrees with its net and
    // VAT. The sum is made with erp::Amount and not with double, which avoids binary rounding in a
    // value that tests compare exactly.
    const erp::Amount total = erp::Amount::FromText(invoice.net) + erp::Amount::FromText(invoice.vat);
    const erp::PostingNames& n = erp::NamesOf(schemaKind);
    // The second member is empty because the header hangs from no other table. The line tables put
    // the event's key column there. The field list has nine names, and both rows below must supply
    // nine cells in the same order.
    FormSaveTable header{n.event,
                         QString(),
                         {n.eventTypeColumn, "DATE", n.number, n.toPartner, n.currencyColumn, n.rate, "NET_AMOUNT",
                          "VAT_AMOUNT", n.total},
                         {}};
    // The decimal point travels as _ds_ in a form request, so 124.50 is sent as 124_ds_50. Only
    // the rate and the amounts are treated this way; date, number and keys go as they are. The
    // text is taken by value because replace changes it in place.
    const auto marked = [](QString text) { return text.replace(u'.', QStringLiteral("_ds_")); };
    // In mode 3 the rate and the amounts are sent empty while the identifying fields stay. The row
    // still has all nine cells, so the columns keep their places.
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

// The invoice is taken by value because its type and amounts are overwritten below, which leaves
// the caller's own copy as it was. Its date, number, customer, currency and rate are used
// unchanged.
FormSaveRequest GoodsInvoiceRequest(erp::Schema schemaKind, int mode, const QString& key, Invoice invoice,
                                    const QList<GoodsLine>& lines)
{
    // Summed from the lines, so the header always agrees with them. Two lines of 60.00 with 14.40
    // VAT and 40.00 with 9.60 give a net of 100.00 and VAT of 24.00, and InvoiceRequest makes the
    // total 124.00 of them. Amounts the caller set on the invoice are dropped.
    erp::Amount net, vat;
    for (const GoodsLine& line : lines) {
        net += erp::Amount::FromText(line.value);
        vat += erp::Amount::FromText(line.vat);
    }
    // The key of the goods invoice type that layOutGoods inserts. A type set by the caller is
    // replaced, since the plain invoice type 1 has no goods rules.
    invoice.type = QStringLiteral("11");
    invoice.net = net.toText(4);
    invoice.vat = vat.toText(4);
    FormSaveRequest request = InvoiceRequest(schemaKind, mode, key, invoice);
    // In mode 3 the request carries the header alone. The type and the sums have been set by then,
    // but the header row for this mode leaves the amounts out.
    if (mode == 3)
        return request;
    const erp::PostingNames& n = erp::NamesOf(schemaKind);
    const erp::GoodsNames& g = erp::GoodsNamesOf(schemaKind);
    // The second member names the column that ties each line to its event, and the event's key is
    // not among the fields sent. The eight names match the eight cells of each row below.
    FormSaveTable table{
        g.line,
        n.eventKey,
        {g.line, g.goods, g.quantity, g.value, g.vat, g.warehouse, g.unitColumn, QStringLiteral("SERIAL_NUMBER")},
        {}};
    // The same decimal mark as in InvoiceRequest, here for quantity, value and VAT. Serial numbers
    // are sent as written, so a dot in one of them survives.
    const auto marked = [](QString text) { return text.replace(u'.', QStringLiteral("_ds_")); };
    for (const GoodsLine& line : lines)
        table.rows << QStringList{line.key,           line.goods,       marked(line.quantity),
                                  marked(line.value), marked(line.vat), line.warehouse,
                                  line.unit,          line.serials};
    request.tables << table;
    return request;
}

// For schema G only, since the tables it names are laid out in that schema alone. It appends to an
// existing request and leaves the header's amounts untouched, so it is called after one of the
// request builders.
void AddAnalyticLines(FormSaveRequest& request, const QList<AnalyticLine>& lines)
{
    FormSaveTable table{
        QStringLiteral("KE_ALOG"), QStringLiteral("EVENT"), {"KE_ALOG", "ALOG", "AITIOL", "X", "P"}, {}};
    const auto marked = [](QString text) { return text.replace(u'.', QStringLiteral("_ds_")); };
    // A line carries a debit and a credit side, and both are sent even where one is zero. An empty
    // list still adds the table, with no rows in it.
    for (const AnalyticLine& line : lines)
        table.rows << QStringList{line.key, line.account, line.reason, marked(line.debit), marked(line.credit)};
    request.tables << table;
}

// Called after LayOutPostingBooks, and once only, because the keys 203 and 2 are fixed. The new
// partner shares the account 30.00.201 with partner 201, so that account can collect the rows of
// both.
void AddGroupCompany(TZThread& session, erp::Schema schemaKind)
{
    const erp::PostingNames& n = erp::NamesOf(schemaKind);
    insert(session, n.partner, {n.partner, n.partnerName, n.partnerAccount}, {"203", "Delta", "30.00.201"});
    // Company 2 keeps its books in currency 3, JPY, which has no decimals, while company 1 uses
    // EUR. Postings between the two thus meet a change of currency and of rounding. As with
    // company 1, the currency goes into the details table in schema G and onto the company in
    // schema A.
    if (schemaKind == erp::Schema::G) {
        insert(session, n.company, {n.company, QStringLiteral("DESCR"), n.companyPartner}, {"2", "Delta", "203"});
        insert(session, n.companyDetails, {n.companyKey, n.currency}, {"2", "3"});
    } else {
        insert(session, n.company, {n.company, QStringLiteral("DESCR"), n.companyPartner, n.currencyColumn},
               {"2", "Delta", "203", "3"});
    }
}

}  // namespace zentra::test
