#pragma once
// The import of project plans kept in Microsoft Project's XML format: every step flagged
// MSPROJECT "1" names its plan (MSXMLPATH), the action its tasks are filed under
// (OV_ACTION) and their code prefix (ACODE). `LoadMSProjects` copies each plan's tasks into
// OV_ACTION in one transaction of the session, adding the new ones and updating those an
// earlier import made (found by parent and title); any failure keeps nothing of any plan.
// It runs where the database is (a hosting or stand-alone instance).
// `AssignTasksFromScheduler` asks for a date and starts the scheduler agent with it.

#include <QString>

namespace zentra {

class ScriptEngine;
class TZThread;

constexpr int kMaxPlanTasks = 10000;

struct ProjectPlanImport {
    int added = 0;
    int updated = 0;
};

// "2026-12-15T08:00:00" as day/month/year ("15/12/2026"), taken by position.
QString ProjectPlanDay(const QString& value);

// Raises on an unreadable plan, a date the application's settings cannot read, a plan of
// more than kMaxPlanTasks tasks and any database failure, after rolling everything back.
ProjectPlanImport LoadMSProjects(TZThread& session);

// The script line that starts the scheduler agent for `day`; empty when `day` is not a
// date of the application's settings (it goes into the line as a literal).
QString SchedulerStartCommand(const QString& day);

void RegisterProjectPlanCommands(ScriptEngine& engine);

}  // namespace zentra
