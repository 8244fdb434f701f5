#pragma once
// Payment coverage (schema A): an order or an invoice whose coverage scenario has steps
// for its stage (invoicing when its goods lines were valued, else ordering when they were
// planned) gets one planned payment per step at the end of its save: a budget event of
// the payment type in the opposite direction, with the reasons swapped, a share of the
// document's amounts, dated some days after it, linked to the document and gathered under
// the "INVOICING" item of its process agent's check list. A save replaces the planned
// payments it made before, and is refused once one of them has become a real payment.
//
// The check list is found or made by the agent's name and id in the database; a new one
// takes its title and description from the agent's variables "AgentDescr" and "__comment"
// when the agent runs here. The agent itself is not needed, so a document saved outside
// any process gets its payments too (under the check list of an empty name). A save replaces only its own document's
// planned payments, never those of another document under the same item, and removes
// their links with them.

#include "erp/posting_run.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// 3013 on OV_EVENT, after the balance check.
void ApplyPaymentCoverage(PostingRun& run, TSTable& header);

// The refusal once a planned payment has been paid.
QString PaymentsAlreadyDoneMessage();

}  // namespace zentra::erp
