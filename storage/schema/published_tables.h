#pragma once
// The tables and fields the application's data dictionary publishes (PUB "1") are what a
// user who is no developer designs queries with, by their descriptions.

namespace zentra {

class TZThread;

// Marks the published tables and fields in the session's schema with their descriptions;
// rows of tables or fields the schema lacks are skipped. Returns how many marks were set.
int LoadPublishedTables(TZThread& session);

}  // namespace zentra
