#pragma once
// The platform's own tables the record triggers and costing work on (goods, positions,
// units, object types, users, activities, job types, resources and groups, assets,
// equipment, contracts, categories, metrics, scorecards, the shop floor's logs and the
// cost rows) in the application's dictionary, and the process tables (processes, steps,
// pop-ups, the update log) as an install makes them, on the session's database.

namespace zentra {
class TRdb;
class TZThread;
}  // namespace zentra

namespace zentra::test {

void LayOutPlatformTables(TZThread& session, TRdb& schema);

}  // namespace zentra::test
