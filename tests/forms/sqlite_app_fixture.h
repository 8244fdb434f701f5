#pragma once
// The common ground of the forms tests: an application with one local server on a SQLite
// database in a temporary folder, a schema built from a table list, those tables created
// in the database and one session open on it. Each fixture adds its own world on top.

#include "application/appl.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "storage/schema/schema_model.h"
#include "tests/storage/schema_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zentra::test {

class SqliteAppFixture : public testing::Test {
protected:
    // Builds the schema of `tables`, opens the session and creates the tables, in that
    // order; call with ASSERT_NO_FATAL_FAILURE.
    void openApplication(const QList<TableSpec>& tables);
    // Releases the session; a fixture calls it after closing what uses the session.
    void TearDown() override;

    // Runs a statement on the session's connection.
    void exec(const QString& sql);
    // The first column of the first row of a query, or "<none>".
    QString value(const QString& sql);

    QTemporaryDir dir;
    TDAppl app;
    TZServer* server = nullptr;
    std::unique_ptr<TSessionPool> pool;
    TZThread* ctx = nullptr;
    std::shared_ptr<TRdb> schema;
};

}  // namespace zentra::test
