#pragma once
// The demo's agents at work: the process tables the agents write (added to the database,
// or the columns an existing table lacks), the scheduler's interval, and one small planner
// agent, "DEMO_REMINDER", whose every scheduler tick gives the demo user a job "Review the
// orders" unless one is still open, so the user's job counter shows it.

#include "admin/application_description.h"

#include <QString>
#include <QStringList>

namespace zentra::demo {

inline constexpr const char* kDemoPlanner = "DEMO_REMINDER";
inline constexpr int kDemoSchedulerSeconds = 60;

// Adds the process tables to the description (and to a described table, such as OV_STEP,
// the columns it lacks), so a new database gets them with their dictionary rows and the
// schema knows them.
void AddWorkflowTables(DemoDescription& demo);

// Adds what is missing to the database itself; a kept installation keeps its agents and their state. Returns what
// was done, for the console. Raises zentra::Exception or EDatabaseError on a failure.
QStringList InstallDemoAgents(const QString& connectionText, const QString& loginUser);

// The expert agents of experts.json in the description folder, as prototypes, those the
// database lacks (a kept installation keeps its own). Returns what was done.
QStringList InstallDemoExperts(const QString& connectionText, const QString& descriptionFolder);

}  // namespace zentra::demo
