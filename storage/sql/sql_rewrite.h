#pragma once
// The dialect rewriting of SQL written in the Access flavour (square brackets around
// names, "&" to join texts, CDATE( and VAL( conversions, "%%" escapes). Queries rewrite
// their lines when they open and when they run a statement; every replacement is
// case-sensitive, of every occurrence, left to right.

#include <QStringList>

namespace zentra::sql {

// The rewriting of a query's lines when it opens. "ORACLE" rewrites only when
// `prepare` is set; "MSSQLSERVER" also writes the tables of `bareTables` (the schema's
// tables flagged to be named without brackets) without their brackets; "MSACCESS" and
// any other flavour are left as they are.
QStringList RewriteForOpen(const QString& dialect, const QStringList& lines, bool prepare,
                           const QStringList& bareTables = {});

// The rewriting of a statement's lines before it runs.
QStringList RewriteForExecute(const QString& dialect, const QStringList& lines);

// "[" name "]" replaced by the bare name throughout `text`.
QString StripTableBrackets(const QString& text, const QString& tableName);

}  // namespace zentra::sql
