#pragma once
// The securities the account rules make: a partner-linked ledger row of an event with a
// payment date makes (or, stored again, updates) the security it stands for; a schema G
// account line with a due date makes a dated security; a line naming a security moves it
// by one securities ledger row. Each made security gets its securities ledger row, which
// goes with the event's other ledger rows when the event is unposted; the security record
// itself stays.

#include "erp/posting_run.h"
#include "erp/posting_tables.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// After a ledger row is stored: `row` stands on it, with its final key.
void MakeSecurityOfPartnerRow(PostingRun& run, TSTable& row);

// Schema G, after an account line is stored: its due date makes a security of the line's
// credit (second party the event's from-partner) or debit (first party the same).
void MakeDatedSecurity(PostingRun& run, TSTable& line, const Record& event, const Record& account);

// The securities ledger row of an account line that names a security, in the books of
// one side: the line's account is debited or credited by the sign of its amounts.
void WriteLineSecurityRow(PostingRun& run, TSTable& line, const Record& event, const QString& account);

}  // namespace zentra::erp
