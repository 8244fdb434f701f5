#pragma once
// The upgrade and reindex of an application's tables from its dictionary: a table that
// cannot be opened is created, one that lacks columns has its database indexes dropped
// and the columns added, and the reindex drops and recreates every dictionary index.
// What was done is appended to the caller's report. The statements come from
// schema_ddl.h; a TSchemaDdlTarget runs them on the session's connection.

#include "storage/schema/schema_model.h"

namespace zentra {

// Where the upgrade's statements run: the session's connection, through a query in
// the session's dialect (client mode where the server runs in another process).
class TSchemaDdlTarget {
public:
    virtual ~TSchemaDdlTarget() = default;
    // Opens the table's own dataset with the dataset's own open (raising when it cannot
    // be opened) and returns its column names; the dataset stays open.
    virtual QStringList OpenTable(TSTable& table) = 0;
    // Closes the application's table datasets that read `table` and its own dataset.
    virtual void CloseTable(TSTable& table) = 0;
    // Opens a new table dataset on `tableName` (raising when it cannot) and returns the
    // names of the indexes the database reports for it.
    virtual QStringList DatabaseIndexNames(const QString& tableName) = 0;
    // The columns of `tableName` as a table dataset opened now shows them (raises when
    // it cannot be opened).
    virtual QStringList TableColumns(const QString& tableName) = 0;
    // Runs the lines (Access flavour) as one statement of a query, rewritten for the
    // session's dialect, without raising database errors; returns the query's error
    // text (empty when it ran). Anything else that fails is thrown.
    virtual QString ExecuteStatement(const QStringList& lines) = 0;
    // Opens a query and returns the first column of every row as text.
    virtual QStringList SelectFirstColumn(const QStringList& lines) = 0;
    // Clears the application's trace memo (the progress memo scripts made the receiver
    // of the trace lines).
    virtual void ClearTraceMemo() {}
};

// Cause of an upgrade: the table could not be opened, or it lacks a column.
namespace upgrade_cause {
inline constexpr int Create = 1;
inline constexpr int Alter = 2;
}  // namespace upgrade_cause

void UpgradeTable(TRdb& schema, const QString& tableName, bool system, TSchemaDdlTarget& target, QStringList& report,
                  const QString& dialect);
void CreateOrAlterTable(TRdb& schema, const QString& dialect, const QString& tableName, TSchemaDdlTarget& target,
                        QStringList& report, int cause, const QString& keyFieldName);
void ReindexTable(TRdb& schema, const QString& tableName, const QString& dialect, TSchemaDdlTarget& target, bool keep,
                  QStringList& report);
void RebuildIndexes(TRdb& schema, const QString& dialect, const QString& tableName, TSchemaDdlTarget& target, bool keep,
                    QStringList& report);

// The document-list synchronisation for list X ("SYS", "ZEN", "LOC"): the query of the
// list's tables without a document row, and the insert of one such row.
QStringList MissingDocumentRowsQuery(const QString& list);
QString InsertDocumentRowStatement(const QString& list, const QString& fileName);

}  // namespace zentra
