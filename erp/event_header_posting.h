#pragma once
// The posting around an event header (EVENT / OV_EVENT). Before a header is stored or
// deleted its ledger rows are removed and the header is prepared (partners, names,
// reasons, currency, journals, partner accounts); after it is stored the event is entered
// in the books of each own company taking part, its numbering counter moves on, its
// currency line is written and its account legs are posted; at the end of the saved
// record set the account entry must balance. The header's table stands on the record
// being written in every handler.

#include "erp/posting_run.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// 2003 (delete) and 2004 (before post) on the header.
void EventBeforeWrite(PostingRun& run, int code, TSTable& header);
// 2005 on the header.
void EventAfterPost(PostingRun& run, TSTable& header);
// 3012 on the header.
void ClearEntryTotals(PostingRun& run);
// 3013 on the header: the event's account rows must sum to the same debit and credit
// (each row rounded half to even to ten-thousandths first).
void CheckEntryBalance(PostingRun& run, TSTable& header);
// 3013 on the header: an event whose account and partner rows are every one zero in every
// amount, and that carries no goods lines, is refused (a document saved with its amounts
// left empty would otherwise stand in the books as posted, moving nothing).
void RefuseEventWithoutAmounts(PostingRun& run, TSTable& header);

// The document number of schema G: "ΠAP000000" with its last characters replaced by the
// event number, so that a short number keeps the leading zeros. Raises for a number longer
// than the nine characters.
QString DocumentNumberText(const QString& number);

// The own company whose partner record is the partner; empty when it is none.
QString CompanyOfPartner(PostingRun& run, const QString& partner);

// Removes every ledger row of the event (bound key; nothing for an empty or "0" key).
void DeleteEventLedgerRows(PostingRun& run, const QString& eventKey);

// 2004 on the currency line: its amount rounded to the event currency's decimals.
void EventAmountBeforePost(PostingRun& run, TSTable& line);
// 2005 on the currency line: its event and type must exist.
void PostEventAmountLine(PostingRun& run, TSTable& line);
// 2004 on an account line: an empty reason takes the event's reason of its side.
void AccountLineDefaultReason(PostingRun& run, TSTable& line);

// 2004 on schema G's analytic line: an empty reason takes its event's first reason.
void AnalyticLineDefaultReason(PostingRun& run, TSTable& line);

// At the end of a saved set that stored a new event, when the application asks for it:
// the event's number shown to the user. Shown only once the whole set was accepted, so a
// refused save shows no number that was never kept.
void ShowNewEventNumber(PostingRun& run);

// The event's entry in the books of a company: the journal check before it is deleted.
void CompanyEntryBeforeDelete(PostingRun& run, TSTable& entry);

}  // namespace zentra::erp
