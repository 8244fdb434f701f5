#pragma once
// The platform's own tables (goods, positions, object types, users, resources, assets,
// equipment, contracts, categories, metrics) on a real SQLite file, hosted here with the
// table events dispatched, saved as the server saves a form, as `update_records` re-runs
// them, or by a script's own table writes.

#include "agents/agent.h"
#include "comm/form_data_request.h"
#include "tests/builtins/builtins_fixture.h"

#include <memory>

namespace zentra::test {

class RecordTriggerFixture : public BuiltinsFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A form of one table saved: mode 2 new (no key), 1 edit, 3 delete.
    FormSaveReply saveForm(const QString& table, int mode, const QString& key, const QStringList& fields,
                           const QStringList& values);
    // The server event "update_records" for the rows of a SELECT.
    void updateRecords(const QString& table, const QString& select);
    QStringList rows(const QString& sql);
    QString value(const QString& sql);

    std::unique_ptr<TAgent> agent;
};

}  // namespace zentra::test
