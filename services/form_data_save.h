#pragma once
// "SaveFormData": the server stores the whole content of one client form (its master
// record and the rows of its child lists, the layout of form_data_request.h) in one
// transaction of the request's session, through working copies of the schema tables so
// that the tables' own events (2001-2005) and the programmatic ones around the updates
// (3012 start, 3015 before a table's rows, 3011 after them, 3013 end) run on the server;
// then it records the update in OV_DATAUPDATE_LOG and answers the master record's key.
//
// Only tables and fields of the data dictionary are written, every value through the
// dataset's bound parameters; a table flagged read-only is refused, and so is the audit
// table, which the save writes itself. A request from the network runs for the user of
// its session token (the log's user and host, the grants) and is held to the rules for
// statements from the network: a user who is not an administrator saves no table of
// code, rights or configuration (system_tables.h). Any failure rolls the whole
// save back and answers "error" with the reason; the database stays as it was.
//
// A save is bounded: its rows and the bytes of its values are counted before anything is
// written, and a save whose table events run past its time is undone. The application's
// registry key may set SAVEFORM_MAX_ROWS, SAVEFORM_MAX_BYTES and SAVEFORM_MAX_SECONDS.

#include "agents/agent_execute.h"
#include "comm/form_data_request.h"

namespace zentra {

struct FormSaveLimits {
    qint64 rows = 1000;
    qint64 bytes = 16LL * 1024 * 1024;
    int seconds = 120;
};

// The handler: never raises; every failure is an "error" reply.
CommandReply ServerSaveFormData(TActionCall& call);

// The client's side: sends the form to the server agent and waits for the answer.
FormSaveReply SendFormData(TZThread& session, FormSaveRequest request);

void RegisterFormDataSave();
void UnregisterFormDataSave();

}  // namespace zentra
