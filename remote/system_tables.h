#pragma once
// The platform's own tables that hold code, rights or configuration. A user who is not
// an administrator writes the application's data tables and the process tables the job
// layer keeps, never these: their rows are code the scheduler runs (the agents and their
// variables, the metrics' scripts, the activities' scripts), what users may do (users,
// positions, the organisation, the action map and its grants, document permissions),
// what every client is told (parameters, interface texts) and the dictionary itself.
// The statement rules, the form save and the step-back all read this one list.

#include <QString>

namespace zentra {

// Whether `table` (any case) is such a table.
bool IsProtectedSystemTable(const QString& table);

// The audit table of data updates: rows are added, never changed or removed, through
// the network.
bool IsAuditTable(const QString& table);

}  // namespace zentra
