#pragma once
// The production-order documents of an optimiser's plan: one event of the type coded
// OV_PRDORD per production slot, with its product line (into the product's warehouse) and
// one line per input of the goods item's bill of materials (out of the components'
// warehouse), written through working copies so that the posting engine posts them as any
// save does; and such a document deleted line by line, each line's postings taken back
// with it. They fill the planner's port (planning/production_order_port.h).

#include "planning/production_order_port.h"

namespace zentra::erp {

// The key of the document written, empty when the application has no OV_PRDORD type;
// raises when a posting refuses.
QString WriteProductionOrder(TZThread& session, const planning::ProductionOrder& order);
// Deletes the document and its goods lines; a key that is no document is passed over.
void DeleteProductionOrder(TZThread& session, const planning::ProductionOrder& context, const QString& document);

}  // namespace zentra::erp
