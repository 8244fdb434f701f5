#pragma once
// The books the posting tests and benchmarks work on, laid out in either schema from the
// schema's own names, so one description serves G and A: one own company (1, partner 100
// with account 38.00.01, currency 1 with 2 decimals); customers 200 "Alpha Ltd" (account
// 30.00.200), 201 "Beta SA" (account 30.00.201) and 202 "Gamma" (no account); currency 2
// (rate from the document, 2 decimals) and 3 (no decimals); movable accounts 30.00.200,
// 30.00.201, 70.00, 54.00, 38.00.01 and the group account 38.00, which takes no rows; an
// invoice type 1 (counter 5) whose legs debit the customer's account with the total and
// credit sales with the net and VAT with the VAT, and whose partner leg debits the
// customer; a receipt type 2 that credits the customer's account and partner leg and
// debits cash; payment method 1
// (cash); the fiscal use 2024 with one period (1) over the year, and no journal printed
// or locked. Schema G's analytic accounts 1 "Marketing" and 2 "Research" of company 1.
// The goods side (posting_books.cpp, layOutGoods): goods 1 "Widget", 2
// "Advice", 3 "Loose" (whose category has no accounts) and a goods invoice type 11.
// The securities side (addSecuritiesTables): an event's payment date, an account line's
// partner, security and status (G also its due date), no security stored yet.

#include "comm/form_data_request.h"
#include "erp/posting_schema.h"

namespace zentra {
class TRdb;
class TZThread;
}  // namespace zentra

namespace zentra::test {

struct Invoice {
    QString type = QStringLiteral("1");
    QString customer = QStringLiteral("200");
    QString currency = QStringLiteral("1");
    QString rate;
    QString net = QStringLiteral("100");
    QString vat = QStringLiteral("24");
    QString number;
    QString date = QStringLiteral("45292");  // 2024-01-01 as a day number
};

// One goods line of a goods invoice; an empty key makes a new line.
struct GoodsLine {
    QString goods = QStringLiteral("1");
    QString quantity = QStringLiteral("1");
    QString value = QStringLiteral("100");
    QString vat = QStringLiteral("24");
    QString warehouse = QStringLiteral("1");
    QString unit = QStringLiteral("1");
    QString key;
    QString serials;  // comma-separated serial numbers
};

// One analytic line of a schema G event; an empty key makes a new line.
struct AnalyticLine {
    QString account = QStringLiteral("1");
    QString debit = QStringLiteral("0");
    QString credit = QStringLiteral("0");
    QString reason;
    QString key;
};

// Tables only some tests lay out, as they change what other rules do.
struct BookExtras {
    bool goodsCodeRows = false;  // schema G's EIDH0_CODE: a goods line's unit is then its code's
    // Schema G's partners with a change marker and e_SYNAL_D, which then names every partner.
    bool partnerChangeMarker = false;
    // Units marked as assortments, the goods' assortments and their numbers, and the number
    // on each goods-ledger row.
    bool assortments = false;
};

// Builds the dictionary, creates its tables and fills the master data.
void LayOutPostingBooks(TZThread& session, TRdb& schema, erp::Schema schemaKind, const BookExtras& extras = {});

// The request an invoice form sends: mode 2 new, 1 edit, 3 delete.
FormSaveRequest InvoiceRequest(erp::Schema schemaKind, int mode, const QString& key, const Invoice& invoice);

// A goods invoice (type 11) of these lines, its net, VAT and total their sums.
FormSaveRequest GoodsInvoiceRequest(erp::Schema schemaKind, int mode, const QString& key, Invoice invoice,
                                    const QList<GoodsLine>& lines);

// The analytic lines of a schema G event, sent after its other tables.
void AddAnalyticLines(FormSaveRequest& request, const QList<AnalyticLine>& lines);

// A second company of the group: 2 "Delta", whose own partner 203 "Delta" (account
// 30.00.201) an event names as its customer, keeping its books in currency 3.
void AddGroupCompany(TZThread& session, erp::Schema schemaKind);

}  // namespace zentra::test
