#pragma once
// The posting engine's entry: a table event of the writer's session, handed to the
// handler of its code and table in the schema the application posts in. The handler
// table is data (posting_engine.cpp), one row per code and table with the table's name in
// each schema; a table without a row posts nothing. Handlers refuse by raising, which
// fails the write that raised the event; they return nothing.
//
// Order within one event: for 2004 the key of a new record first (from its sequence on
// Oracle), then for the event header the period check, then the table's handler. For a
// saved record set the save raises 3012 on the header, each table's rows, then 3013 on the
// header: the header's after-post fills the posting context before its lines post, and the
// balance check at 3013 sees every account row; payment coverage follows it.

#include "erp/posting_schema.h"

namespace zentra {
class ScriptEngine;
class TDForm;
class TSTable;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

void PostTableEvent(Schema schema, int code, TSTable& table, TZThread& session, ScriptEngine& engine);

// 4002 of a form about to save on closing: in an interactive run, the event form's date
// locks; false (or a raised refusal) keeps the form open. Schema G's further steps of a
// closing form follow the date check.
bool PostFormCloseQuery(Schema schema, TDForm& form, TZThread& session);

// Whether the engine has a handler for the code and table (the key step of 2004 aside).
bool HasPostingHandler(Schema schema, int code, const QString& table);

}  // namespace zentra::erp
