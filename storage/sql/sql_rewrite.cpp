/*
 * Carries SQL from the Access flavour to SQL Server or Oracle through fixed lists of text
 * replacements, one list per dialect for opening and one for execution. The work is purely textual
 * and makes no exception for quoted literals, so a value that must keep its characters has to be
 * added after the rewriting. The number and order of the lines stay the same, which callers that
 * pass a single line depend on.
 */
#include "storage/sql/sql_rewrite.h"

#include "storage/sql/sql_dialect.h"

#include <utility>

namespace zentra::sql {

namespace {

using Replacements = std::initializer_list<std::pair<const char*, const char*>>;

QStringList replaceEach(const QStringList& lines, Replacements replacements)
{
    QStringList result = lines;
    for (QString& line : result) {
        // Each pair runs over what the earlier pairs left, so the order in a list matters. For
        // execution on SQL Server, CDATE(A)&B becomes CDATE(A)+B and then (A)+B; the parenthesis
        // kept in the replacement matches the closing one.
        for (const auto& [from, to] : replacements)
            line.replace(QLatin1String(from), QLatin1String(to));
    }
    return result;
}

}  // namespace

QString StripTableBrackets(const QString& text, const QString& tableName)
{
    QString result = text;
    // The brackets are part of the search, so with the name Order a longer [OrderLines] stays
    // untouched.
    result.replace(QLatin1Char('[') + tableName + QLatin1Char(']'), tableName);
    return result;
}

QStringList RewriteForOpen(const QString& dialect, const QStringList& lines, bool prepare,
                           const QStringList& bareTables)
{
    if (dialect == dialect::Oracle) {
        if (!prepare)
            return lines;
        return replaceEach(lines,
                           {{";", ""}, {"%%", "%"}, {"&", "+"}, {"#", "_"}, {"CDATE(", "("}, {"[", "\""}, {"]", "\""}});
    }
    if (dialect == dialect::MsSqlServer) {
        QStringList result = replaceEach(lines, {{";", ""},
                                                 {"%%", "%"},
                                                 {"\"", "'"},
                                                 {"&", "+"},
                                                 {"#", "_"},
                                                 {"CDATE(", "("},
                                                 {"CDate(", "("},
                                                 {"VAL(", "("}});
        // The list above leaves square brackets alone, so the names can still be found in them
        // here.
        for (QString& line : result) {
            for (const QString& table : bareTables)
                line = StripTableBrackets(line, table);
        }
        return result;
    }
    return lines;
}

QStringList RewriteForExecute(const QString& dialect, const QStringList& lines)
{
    if (dialect == dialect::Oracle) {
        return replaceEach(lines, {{"%%", "%"},
                                   {"&", "+"},
                                   {"#", "_"},
                                   {"CDATE(", "("},
                                   {"CDate(", "("},
                                   {"VAL(", "("},
                                   {"[", "\""},
                                   {"]", "\""}});
    }
    // Shorter than the list for opening: semicolons, double quotes and "#" pass through unchanged.
    if (dialect == dialect::MsSqlServer)
        return replaceEach(lines, {{"%%", "%"}, {"&", "+"}, {"CDATE(", "("}, {"CDate(", "("}, {"VAL(", "("}});
    return lines;
}

}  // namespace zentra::sql
