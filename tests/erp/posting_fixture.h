#pragma once
// An application that posts in schema A (the OV_ tables) or G on a real SQLite file,
// hosted here with its general ledger on, whose forms are saved through the server's own
// "SaveFormData". Its books: one own company (1, partner 100 with account 38.00.01, currency 1 with 2
// decimals); customers 200 "Alpha Ltd" (account 30.00.200) and 201 "Beta SA" (account
// 30.00.201); currency 2 (rate from the document, 2 decimals) and 3 (no decimals);
// accounts 30.00.200, 30.00.201, 70.00, 54.00, 38.00.01; an invoice type 1 (counter 5)
// whose legs debit the customer's account with the total and credit sales with the net
// and VAT with the VAT; a receipt type 2 with its payment method 1. Schema G adds its
// fiscal use 2024 with one period over the year.

#include "agents/agent.h"
#include "comm/form_data_request.h"
#include "erp/posting_schema.h"
#include "tests/builtins/builtins_fixture.h"

#include <memory>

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

class PostingFixture : public BuiltinsFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Saves the event as its form would: mode 2 new, 1 edit, 3 delete.
    FormSaveReply save(int mode, const QString& key, const Invoice& invoice);
    FormSaveReply saveRequest(const FormSaveRequest& request);
    // The rows of a statement, each row's values joined by "|".
    QStringList rows(const QString& sql);
    QString value(const QString& sql);
    // What the books hold, for comparing before and after.
    QStringList books();
    const erp::PostingNames& names() const;
    void insert(const QString& table, const QStringList& columns, const QStringList& values);

    erp::Schema schemaKind = erp::Schema::A;  // set before SetUp
    std::unique_ptr<TAgent> agent;
};

}  // namespace zentra::test
