#pragma once
// An application that posts on a real SQLite file (the books of posting_books.h, in
// schema A or G), hosted here with its general ledger on, whose forms are saved through
// the server's own "SaveFormData".

#include "agents/agent.h"
#include "comm/form_data_request.h"
#include "erp/posting_schema.h"
#include "tests/builtins/builtins_fixture.h"
#include "tests/erp/posting_books.h"

#include <memory>

namespace zentra::test {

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

    erp::Schema schemaKind = erp::Schema::A;  // set before SetUp
    BookExtras bookExtras;                    // set before SetUp
    std::unique_ptr<TAgent> agent;
};

}  // namespace zentra::test
