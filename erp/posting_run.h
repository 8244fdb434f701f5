#pragma once
// What every posting handler works with: the schema it posts in, the session of the
// writer, the session's posting context and the script engine that evaluates the rules.

#include "erp/posting_context.h"
#include "erp/posting_schema.h"

namespace zentra {
class ScriptEngine;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

struct PostingRun {
    Schema schema;
    const PostingNames& names;
    TZThread& session;
    ScriptEngine& engine;
    PostingContext& context;
};

// The application's ERP settings as they count for posting (a stored -1 or -2 is the
// default, as the settings' inspector shows it).
struct PostingSettings {
    bool checkBalance = true;
    bool checkPartners = true;
    bool compositePartners = false;  // partners' accounts filled from the event type
    bool showEventNumber = false;    // a new event's number is shown once it is stored
};
PostingSettings CurrentPostingSettings();

// Whether the application keeps a general ledger in the schema the run posts in.
bool GeneralLedgerOn(const PostingRun& run);

}  // namespace zentra::erp
