#pragma once
// The data-dictionary rows of one table carried between databases as flat-table files:
// the package builder writes them, the installer reads them back. Scope "sys" covers the
// system dictionary (documentation OV_SYS_DOC, fields OV_ESYS22, indexes OV_ESYS23),
// scope "zen" the application's (table list OV_ZEN21, documentation OV_ZEN_DOC, fields
// OV_ZEN22, indexes OV_ZEN23); any other scope does nothing, and so do a table the
// session's schema lacks and a session of another SQL flavour than the three. Files are "<folder>\<table><suffix>", the suffix naming the
// dictionary table (".ESYS22.DAT", ".ZEN.DOC.DAT", ...).
//
// An import reads and checks every file it needs (each must exist, be a whole flat-table
// file, hold only rows of that table, and values its dictionary table can take) before
// it deletes anything, then deletes and inserts in one transaction of the session.

#include <QString>

namespace zentra {

class TZThread;

// One file per dictionary table of the scope: every column of the dictionary table and
// the rows that belong to the table; with `extensionPrefix`, only the extension fields and
// indexes of a system table whose names carry it (a package's own). Errors are raised.
void ExportTableDictionary(const QString& table, const QString& scope, const QString& folder, TZThread* context,
                           const QString& extensionPrefix = {});

// The table's field and index rows (and, for "zen", its table-list row) replaced by the
// files'. For "sys" only the extensions the files name are replaced: a system table's
// other extensions (the application's, other packages') stay. The counter columns FIELD
// and INDEX are left to the database. For "zen" the
// table may be one the schema does not have yet (a package's new table, its name a plain
// identifier): the upgrade creates it from these rows.
void ImportTableDictionary(const QString& table, const QString& scope, const QString& folder, TZThread* context);

// The table's documentation row replaced by the file's.
void ImportDocDictionary(const QString& table, const QString& scope, const QString& folder, TZThread* context);

// Deletes the table's rows of the scope's dictionary tables ("sys": fields and indexes
// only, the documentation row stays).
void DeleteTableDictionary(const QString& table, const QString& scope, TZThread* context);

}  // namespace zentra
