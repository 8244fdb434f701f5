#pragma once
// A SQLite application with the process, scheduling and optimiser tables and the
// optimiser's server events on its server agent: process 50 with a step of its own (70)
// and an item scheduled by hand (80), stations 901 and 902, and goods 1 "Bracket" and 2
// "Shaft" (titled) and 3 (named only). `send` hands a server event to the server agent as
// the optimiser's window does.

#include "planning/production_plan.h"
#include "tests/agents/workflow_world.h"

#include <QTemporaryDir>

#include <memory>

namespace zentra::planning::test {

class PlanWorld {
public:
    PlanWorld();
    ~PlanWorld();

    QStringList send(const QStringList& arguments);
    QString value(const QString& sql) { return world->value(sql); }
    int count(const QString& sql) { return world->value(sql).toInt(); }

    // A plan input of `products` × `stations` (stations 901, 902, … ; products 1, 2, 3, …
    // repeating), its figures drawn from `seed`.
    static PlanInput Input(int products, int stations, std::uint64_t seed = 7);

    QTemporaryDir dir;
    std::unique_ptr<zentra::test::WorkflowWorld> world;
};

}  // namespace zentra::planning::test
