#pragma once
// An event's securities lines: one per security the event receives, issues, settles or
// hands on. Storing a line with a maturity date (on an event whose payment method carries
// a security) makes or updates the security; every stored line writes one movement row
// with the accounts it debits and credits. After the last line of a group, an event that
// transfers securities writes the account row that takes the security off the account
// it stood on.

#include "erp/posting_run.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// 2004 and 2005 on the line (KE_AXI / OV_KE_SECUR).
void SecurityLineBeforePost(PostingRun& run, TSTable& line);
void SecurityLineAfterPost(PostingRun& run, TSTable& line);
// 3011 after the group's last line.
void CloseSecurityAccounts(PostingRun& run, TSTable& line);

// The movement row of one stored line; `amount` 0 lets the type's rules give it.
void WriteSecurityRow(PostingRun& run, TSTable& line, TSTable& event, const QString& holder, const QString& reason,
                      Amount amount);

}  // namespace zentra::erp
