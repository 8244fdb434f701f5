#pragma once
// The posting engine's numbered refusals. Each carries its number in parentheses; the
// texts are Greek, and schema A says a few in English. A message built around a value has
// "%1" where the value goes. Texts are kept as users of the ledgers know them: they are
// searched for in manuals and support calls, so none is reworded.

#include "erp/posting_schema.h"

#include <QString>

namespace zentra {
class TZThread;
}

namespace zentra::erp {

// The text of a numbered message in that schema; empty for a number the engine does not
// raise. A message around a value is completed with QString::arg.
QString PostingMessage(int number, Schema schema);

// The unnumbered refusals that the event header posting raises.
QString UnbalancedEntryMessage(Schema schema);
QString MissingPartnerAccountMessage(Schema schema, const QString& partnerName, bool fromSide);
QString UnknownDocumentCurrencyMessage();
// An event that posts ledger rows, every one of them zero in every amount.
QString ZeroAmountsEventMessage(Schema schema);
// A goods item whose category has no accounts for the line's accounting category kind.
QString MissingAccountingCategoryMessage(Schema schema, const QString& goodsCode);

// Raises the message as the session's last error (the error then fails the write that is
// being posted).
[[noreturn]] void RefusePosting(const QString& message, TZThread& session);

}  // namespace zentra::erp
