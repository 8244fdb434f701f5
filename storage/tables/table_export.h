#pragma once
// Tables moving between databases as flat-table files (".DAT"): the export of a table's
// rows with chosen foreign keys carried as codes of the rows they reference, the import
// that replaces a table's rows with a file's, and the insert-or-update import that
// finds rows by a matching column and turns carried codes back into the target
// database's keys.
//
// The file is the folder text followed directly by the file name (the caller writes the
// separator); the file name must be a plain name, so a name from outside never reaches
// another folder. A table the session's schema lacks makes every operation do nothing.
// Both imports read and check the whole file before they change anything, and run their
// statements in one transaction of the session: a failure leaves the table as it was.

#include "platform/format/format_settings.h"
#include "storage/sql/sql_builder.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace zentra {

class TSTable;
class TZFlatTable;
class TZThread;

// One foreign key an export carries: the column of the exported table that holds it,
// the referenced table, that table's key column and its code column (a value that stays
// the same across databases).
struct TExportKey {
    QString masterField;
    QString foreignTable;
    QString foreignField;
    QString foreignCode;
};

// Writes the table's rows (all, or those the filter, an SQL condition, selects) to the
// file: the schema columns but those named "AUX_...", then OV_FK_COUNT and five columns
// per key. Errors of the query or the file are raised.
// Without a table name the user chooses the file (title "Export Table", in the
// application's resources folder; an existing file is overwritten only when the user
// says Yes); the table is the file's name up to ".DAT".
void ExportTable(QString table, QString folder, QString fileName, const QString& filter, const QList<TExportKey>& keys,
                 TZThread* context);

// Replaces every row of the table with the file's rows, keys as they are (on SQL Server
// with IDENTITY_INSERT on). Every error is raised through raise_exception. Without a
// table name the user chooses the file, as for ExportTable ("Import Table").
void ImportTable(QString table, QString folder, QString fileName, TZThread* context);

// For each file row (those the filter, a flat-table filter expression, passes): the row
// whose match column holds the same value is updated, otherwise one is inserted; the
// carried foreign keys become the target's keys (NULL when the code is not found there).
// With a filter the key column is not written. Every error is raised through
// raise_exception. Only for the three SQL flavours.
void ImportDatRecords(const QString& table, const QString& folder, const QString& fileName, const QString& filter,
                      const QString& matchColumn, TZThread* context);

// The values ImportTable inserts for each row of a file, typed by the schema table:
// every schema column the file has whose text is not empty. A value the statement
// cannot hold (a number column with a text that is no number, a date that is none, a
// blob) is left out and traced as "EXCEPTION FIELDNAME : <column>=<value>". Raises
// EReadError when the file holds no column of the table.
std::vector<QList<sql::TypedValue>> ReadTableImportRows(TZFlatTable& file, const TSTable& table, const QString& dialect,
                                                        const FormatSettings& settings,
                                                        const std::function<void(const QString&)>& trace);

// One row of an insert-or-update import, read and checked: the value of its match
// column, its typed values, and its carried foreign keys, each with the statement that
// finds the target's key by the carried code (empty when the row carries no code).
struct TCarriedKey {
    QString masterField;
    QString lookup;  // finds the key by the code bound as :CODE
    QString code;
};
struct TDatRecord {
    QString matchValue;
    QList<sql::TypedValue> values;
    std::vector<TCarriedKey> keys;
};
// The rows ImportDatRecords writes. Every name the file gives (the foreign key's table,
// key and code columns, the column that holds it) must be the schema's, and every value
// one its column can take; raises EReadError otherwise, EDatabaseError for a filter it
// cannot read, and Exception for a table without a key or a match column it lacks.
std::vector<TDatRecord> ReadDatRecords(TZFlatTable& file, const TSTable& table, const QString& filter,
                                       const QString& matchColumn, const QString& dialect,
                                       const FormatSettings& settings);

// "<folder><fileName>" resolved to a real path; raises EInOutError when the file name is
// not a plain name.
QString ExportFilePath(const QString& folder, const QString& fileName);

}  // namespace zentra
