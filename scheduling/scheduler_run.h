#pragma once
// The scheduler agent's run (the tick of the server's periodic work, and any action sent
// to "OV_SCHEDULER"). On a client instance it only polls the unread counters. On the
// hosting instance it runs its database steps in a fixed order, each in its own
// transaction: a step that raises is rolled back and logged, the rows of the steps before
// it stay, and the steps after it still run. Every condition is read again on each run,
// so the run keeps no state between ticks.

#include <QString>

#include <functional>
#include <span>

namespace zentra {

class TZThread;

struct SchedulerStep {
    const char* name;
    std::function<void(TZThread& session, const QString& caller)> run;
    // The step's items are activations of agents (or open their own transaction each):
    // the run does not wrap it, since an activation inside another transaction could not
    // roll back alone (a nested rollback is skipped and the outer commit keeps its rows).
    bool ownTransactions = false;
};

// The steps in their order: due popups, deadline warnings, periodic documents, planners,
// event steps, metric values, metric target periods, inbound SMS answers, response files.
std::span<const SchedulerStep> SchedulerSteps();

// ServerRunScheduler on `session`; `caller` is the identity its commands carry.
void ServerRunScheduler(TZThread& session, const QString& caller);
// The same with other steps (tests).
void ServerRunScheduler(TZThread& session, const QString& caller, std::span<const SchedulerStep> steps);

// The steps themselves.
void CheckDuePopups(TZThread& session, const QString& caller);
void WarnStepDeadlines(TZThread& session, const QString& caller);
void RenewPeriodicDocuments(TZThread& session, const QString& caller);
void WakePlannerAgents(TZThread& session, const QString& caller);
void RunEventSteps(TZThread& session, const QString& caller);

// Fills the scheduler agent's run slot.
void RegisterSchedulerRunService();
void UnregisterSchedulerRunService();

}  // namespace zentra
