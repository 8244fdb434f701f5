#pragma once
// The statements of the posting engine. They are written in the Access form, which the
// query layer rewrites for SQL Server and Oracle; what that rewriting cannot know is built
// here per dialect: date literals, conditional sums, the reserved column names and new
// keys. Values always go in as bound parameters (":KEY" marks), names come from the
// schema's own table of names (posting_schema.h).

#include "erp/posting_schema.h"

#include <QString>
#include <QStringList>

namespace zentra::erp::posting_sql {

// A day number as a date literal: CDATE('dd/mm/yyyy') on Access, 'yyyy/mm/dd' on SQL
// Server, TO_DATE('yyyy/mm/dd','yyyy/mm/dd') on Oracle; empty for another dialect.
QString DateLiteral(double day, const QString& dialect);

// |a − b| under an alias, as a select item: IIf on Access, CASE WHEN with the alias
// first on SQL Server and last on Oracle.
QString AbsoluteDifference(const QString& a, const QString& b, const QString& alias, const QString& dialect);

// Removes the rows of one ledger that belong to an event (bound :KEY).
QString DeleteEventRows(const QString& ledger, const QString& eventColumn);

// The debit and credit totals of an event's account rows (bound :KEY).
QString EntryTotals(const PostingNames& names);

// How many rows of one ledger the event holds (bound :KEY); with `amounts` given, only
// the rows where one of those columns is not zero.
QString EventRowCount(const QString& ledger, const QString& eventColumn, const QStringList& amounts = {});

// On Oracle a new record's key comes from the sequence <key>_ID; elsewhere the database
// gives it on insert and none is asked for (empty).
QString NextKeyStatement(const QString& keyColumn, const QString& dialect);

}  // namespace zentra::erp::posting_sql
