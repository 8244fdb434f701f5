#pragma once
// The date checks with which posting refuses a write whose date the company does not
// allow: dates inside the locked ranges of EVENT_LCK, an event date outside its fiscal
// use (XRHSH) or period (PER; the period is chosen here when the event has none), and
// days of a journal already printed or locked (HMER_XRHSHS). Each refusal is raised as an
// error with its Greek message, kept as the session's last error; the operation in
// progress (a post, a form's closing) is refused by it.

#include "erp/posting_schema.h"

#include <QString>

namespace zentra {

class TDForm;
class TZThread;
namespace db {
class Dataset;
}

// False when the date lies in one of the five ranges (both bounds above 0, bounds
// included).
bool IsDateInLockRanges(double date, TZThread& session);
// The lock-range check of an event of that type and date: types whose OIKONOM_FLAG is 0
// are exempt; otherwise a date in a locked range raises.
bool CheckEventDateLock(const QString& eventType, double eventDate, TZThread& session);
// The form's side: a form whose first data group edits EVENT checks its record's type
// and date (DATE, DATE_ORCL on Oracle); any other form passes, and so does a form that
// edits an event another open form saves.
bool CheckFormEventDateLock(TDForm& form, TZThread& session);
// The record (a row of EVENT being posted) against the fiscal use: its date must lie in
// the use and in its period; an event without a period gets the last ordinary period
// that holds the date, written into the record's PER.
bool CheckDocumentPeriod(db::Dataset& record, const QString& fiscalUse, TZThread& session);
// The same rules over either schema's fiscal uses and periods (schema A: OV_ACCOUNT_YEAR,
// OV_PER and the event's OV_PERIOD), each with its own messages.
bool CheckEventPeriod(erp::Schema schema, db::Dataset& record, const QString& fiscalUse, TZThread& session);
// Refuses the dates (texts in the application's format; empty ones are skipped) that lie
// in the printed days of the journal, then those more than 15 days before its closing.
void CheckJournalOpen(const QString& fiscalUse, const QString& journal, const QString& date1, const QString& date2,
                      TZThread& session);

}  // namespace zentra
