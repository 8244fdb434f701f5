#pragma once
// The server agent's "ask_for_related_records": every record of another table that points
// at a record, found through the relation entries of the four dictionary layers, for the
// screen that shows a user what depends on a record before it goes.

namespace zentra {

// Registers the action's handler, ServerAskForRelatedRecords.
void RegisterRelatedRecords();

}  // namespace zentra
