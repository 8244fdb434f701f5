#pragma once
// Two small record rules of schema G: a person ledger row's dated comments become dated
// notes of the program table, and a coding record carries its scenario and level as one
// text.

#include "erp/posting_run.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// 2005 on a person ledger row: its earlier notes are replaced by one per comment.
void PersonRowAfterPost(PostingRun& run, TSTable& row);
// 2004 on a coding record: SC_LEV is the scenario and the level, each right-aligned in two
// characters, joined by "-".
void CodingBeforePost(PostingRun& run, TSTable& coding);

}  // namespace zentra::erp
