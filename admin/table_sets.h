#pragma once
// The table sets the platform ships and moves as ".DAT" files of an application's
// resources folder (one file per table, named after it): the system tables with the
// filters that keep the platform's own rows, the application's definition tables, the
// system definition tables and the set published to the server. The filters are SQL
// conditions of the export and are used exactly as written.

#include "storage/tables/table_export.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zentra {

struct SystemExportTable {
    QString table;
    QString filter;          // empty: every row
    QList<TExportKey> keys;  // the foreign key carried as its row's code, if any
};

// The 31 system tables in export order.
const QList<SystemExportTable>& SystemExportTables();
// OV_ESYS22 … OV_PRO23: the application's own definitions.
const QStringList& ApplicationTableSet();
// OV_SYS21 … OV_DATAITEM: the system definitions an import replaces.
const QStringList& SystemDefinitionSet();
// The 18 tables Publish System Tables uploads to the server, OV_DATAITEM last.
const QStringList& PublishedTableSet();

}  // namespace zentra
