#pragma once
// The platform tables the master-data import writes, each keyed by a counter of its own
// name and indexed on the natural key its rows are found by, as the platform's are.

#include "tests/storage/schema_fixture.h"

namespace zentra {
class TZThread;
}

namespace zentra::test {

QList<TableSpec> MasterDataTables();

// Builds the tables (and `more`) into `schema` and creates them (with their indexes) in the
// session's database.
void CreateMasterDataTables(TRdb& schema, TZThread& session, const QList<TableSpec>& more = {});

}  // namespace zentra::test
