/*
 * Builds the SELECT text of a drop-down list as separate lines, from a dotted selection list or a
 * filled spec, without opening a query.
 */
#include "forms/field_lookup_sql.h"

namespace zentra {

QStringList SelectionListSql(const QString& selectionList)
{
    const QStringList parts = selectionList.split(u'.');
    // With at least two columns, columns[1] exists below and the first column is never also the
    // last, so the line with SELECT is always written. "T.KEY.NAME" gives KEY AS KEY, then NAME AS
    // NAME1.
    if (parts.size() < 3)
        return {};
    const QString& table = parts.front();
    const QStringList columns = parts.mid(1);
    const qsizetype n = columns.size();
    QStringList lines;
    for (qsizetype i = 0; i < n; ++i) {
        const QString& column = columns[i];
        // The aliases number the columns after the first; the last is written bare.
        const QString alias = i == 0 ? column : column + QString::number(i);
        if (i == n - 1)
            lines << column + QStringLiteral(" AS ") + alias;
        else if (i == 0)
            lines << QStringLiteral("SELECT [") + column + QStringLiteral("] AS ") + alias + QStringLiteral(" ,");
        else
            lines << u'[' + column + QStringLiteral("] AS ") + alias + QStringLiteral(" ,");
    }
    lines << QStringLiteral("FROM [") + table + u']';
    lines << QStringLiteral("WHERE ") + columns[1] + QStringLiteral(" LIKE :PAR");
    lines << QStringLiteral("ORDER BY ") + columns[1];
    return lines;
}

// The key closes the column list without a comma, so otherFields may be empty.
QStringList LookupListSql(const LookupListSpec& spec)
{
    QStringList lines;
    lines << QStringLiteral("SELECT [") + spec.field + QStringLiteral("],");
    for (const QString& other : spec.otherFields)
        lines << u'[' + other + QStringLiteral("], ");
    lines << u'[' + spec.keyField + QStringLiteral("] AS [") + spec.linkField + u']';
    lines << QStringLiteral("FROM [") + spec.table + u']';
    // Without this line the text has no PAR parameter, and the list holds every row.
    if (spec.searchable)
        lines << QStringLiteral("WHERE [") + spec.field + QStringLiteral("] LIKE :PAR");
    lines << QStringLiteral("ORDER BY [") + spec.field + u']';
    return lines;
}

}  // namespace zentra
