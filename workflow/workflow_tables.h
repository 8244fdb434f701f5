#pragma once
// The process tables the agents write (OV_AGENT, OV_STATUS, OV_PROCESS, OV_STEP, their
// jobs, popups, documents with their permissions, controlled documents, metrics, the
// activity catalogue, and the contacts' events and calendar answers that response files
// bring), as data-definition texts of the Access flavour that every provider runs. An
// application whose database lacks them gets them, or the columns it lacks, at install
// time.

#include <QString>
#include <QStringList>

#include <functional>
#include <span>

namespace zentra {

struct WorkflowTable {
    const char* name;
    const char* definition;       // CREATE TABLE ...
    const char* index = nullptr;  // CREATE INDEX ... run when the table is made, or none
};

std::span<const WorkflowTable> WorkflowTables();

// The columns of one definition, each as "NAME TYPE".
QStringList WorkflowTableColumns(const WorkflowTable& table);

// How the database at hand is read and changed: its tables, one table's columns, and one
// statement run (raising on failure).
struct WorkflowTableTarget {
    std::function<QStringList()> tables;
    std::function<QStringList(const QString& table)> columns;
    std::function<void(const QString& statement)> execute;
    // The names of one table's indexes; without it existing tables get no index added.
    std::function<QStringList(const QString& table)> indexes = {};
};

// Creates every process table the database lacks (with its index) and adds to the existing ones the
// columns and the index they lack (names compared without case); nothing present is changed. Returns
// what was done, one line each.
QStringList EnsureWorkflowTables(const WorkflowTableTarget& target);
// The same for another family of tables (a higher layer's own).
QStringList EnsureTables(std::span<const WorkflowTable> tables, const WorkflowTableTarget& target);

}  // namespace zentra
