#pragma once
// What a plan's production slots need of the ERP above the planner: a slot's production-order
// document written with its goods lines and posted, and a plan's documents taken back
// (deleted, and so unposted). The program body fills the port once as a port of the process
// context (`ProcessContext::State<ProductionOrderPort>()`); an installation without the ERP
// leaves it empty and its plans make steps and scheduled items only.

#include <QString>

#include <functional>

namespace zentra {
class TZThread;
}

namespace zentra::planning {

// One production slot of a plan, with what the posting needs of the plan's header.
struct ProductionOrder {
    QString process, agentName, agentId, fiscalYear, company;
    QString tag;                 // the plan's event tag, kept on the document
    QString componentWarehouse;  // where the inputs are taken from
    QString productWarehouse;    // where the product goes
    QString station;             // the slot's resource group
    QString product;             // the goods item made
    double quantity = 0;
};

struct ProductionOrderPort {
    // Writes and posts the slot's document in the session's open transaction; its key.
    std::function<QString(TZThread& session, const ProductionOrder& order)> WriteOrder;
    // Deletes the document with its lines, their postings taken back with them.
    std::function<void(TZThread& session, const ProductionOrder& context, const QString& document)> DeleteOrder;
};

}  // namespace zentra::planning
