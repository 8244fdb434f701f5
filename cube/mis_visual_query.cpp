/*
 * Turns a query built by picking tables and columns into SQL, and that SQL into the names the
 * schema uses. A view object decides which tables and columns can be seen and by what name, and
 * every lookup from a shown name back to the schema goes through it. The SQL is first written in
 * shown names, with join conditions the view finds from column references, and a second step
 * replaces shown names by schema names. Parameters are gathered from the criteria, each with the
 * column it was first used on, so that a typed date can be put into its stored form.
 */
#include "cube/mis_visual_query.h"

#include "cube/cube_script.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "storage/schema/schema_model.h"

#include <QRegularExpression>

#include <set>

namespace zentra::cube {

namespace {

QString bracketed(const QString& name)
{
    return u'[' + name + u']';
}

// Every `from` in `text` replaced by `to`, left to right, what was put in not looked at again.
QString replaced(const QString& text, const QString& from, const QString& to)
{
    // An empty search text is found at every position without moving on, so the loop below would
    // never end. Otherwise the search resumes behind each match: "aa" replaced by "b" in "aaa"
    // gives "ba".
    if (from.isEmpty())
        return text;
    QString out;
    qsizetype at = 0;
    for (qsizetype found = text.indexOf(from, at, Qt::CaseSensitive); found >= 0;
         found = text.indexOf(from, at, Qt::CaseSensitive)) {
        out += QStringView(text).mid(at, found - at);
        out += to;
        at = found + from.size();
    }
    out += QStringView(text).mid(at);
    return out;
}

// Null entries are passed over, so the callback can take a reference. A missing schema simply has
// no tables, which lets a view without one answer every question with nothing.
template <class F>
void forEachTable(const TRdb* schema, F f)
{
    if (!schema)
        return;
    for (int i = 0; i < schema->tablecount; ++i)
        if (const TSTable* table = schema->Table(i))
            f(*table);
}

template <class F>
void forEachColumn(const TSTable& table, F f)
{
    for (int i = 0; i < table.fldcount; ++i)
        if (const TSField* column = table.FieldAt(i))
            f(*column);
}

}  // namespace

// The schema is held by pointer and not owned. The tables and columns handed out by the lookups
// lead into it, so it has to outlive both the view and those pointers.
MisSchemaView::MisSchemaView(const TRdb* schema, bool fullSchema) : m_schema(schema), m_fullSchema(fullSchema) {}

bool MisSchemaView::seen(const TSTable& table) const
{
    return m_fullSchema || table.pub;
}

bool MisSchemaView::seen(const TSField& column) const
{
    return m_fullSchema || column.pub;
}

QString MisSchemaView::ShownName(const TSTable& table) const
{
    // The condition reads as "full schema or no caption": either one gives the schema name, and
    // only a published view with a caption shows the caption.
    return m_fullSchema || table.caption.isEmpty() ? table.name : table.caption;
}

QString MisSchemaView::ShownName(const TSField& column) const
{
    return m_fullSchema || column.caption.isEmpty() ? column.name : column.caption;
}

QStringList MisSchemaView::Tables() const
{
    QStringList names;
    forEachTable(m_schema, [&](const TSTable& table) {
        if (seen(table))
            names << ShownName(table);
    });
    return names;
}

const TSTable* MisSchemaView::TableOf(const QString& name) const
{
    const TSTable* found = nullptr;
    forEachTable(m_schema, [&](const TSTable& table) {
        // Names are compared case-sensitively. When two tables seen share a caption, the first in
        // schema order is taken, and the later one cannot be reached by that name.
        if (!found && seen(table) && ShownName(table) == name)
            found = &table;
    });
    return found;
}

QStringList MisSchemaView::Columns(const QString& tableName) const
{
    QStringList names;
    if (const TSTable* table = TableOf(tableName))
        forEachColumn(*table, [&](const TSField& column) {
            if (seen(column))
                names << ShownName(column);
        });
    return names;
}

const TSField* MisSchemaView::ColumnOf(const QString& tableName, const QString& columnName) const
{
    const TSField* found = nullptr;
    if (const TSTable* table = TableOf(tableName))
        forEachColumn(*table, [&](const TSField& column) {
            if (!found && seen(column) && ShownName(column) == columnName)
                found = &column;
        });
    return found;
}

QString MisSchemaView::oneWayJoin(const TSTable& from, const TSTable& to) const
{
    // The join text names the key column, so a key that is hidden in this view rules the join out.
    if (!to.keyField || !seen(*to.keyField))
        return {};
    QString join;
    forEachColumn(from, [&](const TSField& column) {
        // The reference is matched on schema names without regard to case, while the text is
        // written in shown names. The first referring column wins. If Customer in Orders refers to
        // a table shown as Customers with key Id, the result is "[Orders].[Customer] =
        // [Customers].[Id]".
        if (join.isEmpty() && seen(column) && column.rtname.compare(to.name, Qt::CaseInsensitive) == 0)
            join = bracketed(ShownName(from)) + u'.' + bracketed(ShownName(column)) + QStringLiteral(" = ")
                   + bracketed(ShownName(to)) + u'.' + bracketed(ShownName(*to.keyField));
    });
    return join;
}

QString MisSchemaView::JoinCondition(const QString& tableName, const QString& otherName) const
{
    const TSTable* table = TableOf(tableName);
    const TSTable* other = TableOf(otherName);
    if (!table || !other || table == other)
        return {};
    // A column of the first table that refers to the second is preferred; the opposite direction
    // is tried only when there is none.
    const QString forward = oneWayJoin(*table, *other);
    return forward.isEmpty() ? oneWayJoin(*other, *table) : forward;
}

bool VisualQuery::HasTable(const QString& table) const
{
    return std::find(tables.begin(), tables.end(), table) != tables.end();
}

int VisualQuery::ColumnIndex(const QString& table, const QString& column) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].table == table && columns[i].column == column)
            return int(i);
    return -1;
}

QString ColumnExpression(const VisualColumn& column)
{
    return bracketed(column.table) + u'.' + bracketed(column.column);
}

QString DesignedSql(const VisualQuery& query, const MisSchemaView& view)
{
    if (query.columns.empty() || query.tables.empty())
        return {};
    QStringList select;
    QStringList where;
    for (const VisualColumn& column : query.columns) {
        select << ColumnExpression(column);
        if (!column.criteria.trimmed().isEmpty())
            where << ColumnExpression(column) + u' ' + column.criteria.trimmed();
    }
    QStringList lines{QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")),
                      QStringLiteral("FROM ") + bracketed(query.tables.front())};
    // Each further table looks for a join among the tables before it, earliest first, since an ON
    // clause can only name tables already introduced. With A, B, C where C refers to both, C is
    // joined to A alone. A table that joins none of them becomes a CROSS JOIN.
    for (size_t i = 1; i < query.tables.size(); ++i) {
        QString join;
        for (size_t earlier = 0; earlier < i && join.isEmpty(); ++earlier)
            join = view.JoinCondition(query.tables[i], query.tables[earlier]);
        lines << (join.isEmpty()
                      ? QStringLiteral("CROSS JOIN ") + bracketed(query.tables[i])
                      : QStringLiteral("INNER JOIN ") + bracketed(query.tables[i]) + QStringLiteral(" ON ") + join);
    }
    if (!where.isEmpty())
        lines << QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND "));
    return lines.join(u'\n');
}

TranslatedSql TranslateDesignSql(const QString& designedSql, const VisualQuery& query, const MisSchemaView& view)
{
    TranslatedSql out;
    std::vector<const TSTable*> tables;
    for (const QString& name : query.tables)
        if (const TSTable* table = view.TableOf(name))
            tables.push_back(table);
    QString sql = designedSql;
    // A column the builder wrote with its table is translated with it first: two tables
    // may give their columns the same description ("Key"), which the table tells apart.
    if (!view.FullSchema())
        for (const TSTable* table : tables)
            forEachColumn(*table, [&](const TSField& column) {
                if (column.pub)
                    sql = replaced(sql, bracketed(view.ShownName(*table)) + u'.' + bracketed(view.ShownName(column)),
                                   bracketed(table->name) + u'.' + bracketed(column.name));
            });
    for (const TSTable* table : tables)
        forEachColumn(*table, [&](const TSField& column) {
            if (!view.FullSchema() && !column.pub)
                return;
            // Filled in both modes. Only the replacements below are left out for the full schema,
            // where shown and schema names are the same.
            out.designColumns.push_back(&column);
            if (view.FullSchema())
                return;
            const QString shown = view.ShownName(column);
            sql = replaced(sql, QStringLiteral(".[") + shown + u']', QStringLiteral(".[") + column.name + u']');
            sql = replaced(sql, u'.' + shown, u'.' + column.name);
        });
    // Table names come last because the first pass looks for columns by the shown name of their
    // table, which must still be in the text then.
    if (!view.FullSchema())
        for (const TSTable* table : tables)
            sql = replaced(sql, view.ShownName(*table), table->name);
    // "[@NAME]" reads as the parameter "@NAME", not as a column of that name.
    static const QRegularExpression bracketedParameter(QStringLiteral("\\[(@[A-Za-z_][A-Za-z0-9_]*)\\]"));
    sql.replace(bracketedParameter, QStringLiteral("\\1"));
    out.sql = sql;
    return out;
}

std::vector<MisParameter> DesignParameters(const VisualQuery& query, const MisSchemaView& view)
{
    std::vector<MisParameter> parameters;
    std::set<QString> met;
    for (const VisualColumn& column : query.columns) {
        QString criteria = column.criteria;
        // Without its brackets "[@YEAR]" is the same parameter as "@YEAR".
        criteria.remove(u'[').remove(u']');
        for (const QString& name : SqlParameters(criteria))
            if (met.insert(name).second)
                parameters.push_back({name, view.ColumnOf(column.table, column.column)});
    }
    return parameters;
}

QString BoundParameterValue(const MisParameter& parameter, const QString& typed)
{
    if (!parameter.column || (parameter.column->dtype != ftype::Date && parameter.column->dtype != ftype::DateTime))
        return typed;
    double day = 0;
    if (!TryStrToDate(typed.trimmed(), day, AppFormatSettings()))
        return typed;
    // Only the day is written, also for a column that holds date and time. With a day/month/year
    // format, "31/12/2020" becomes "2020-12-31".
    return FormatDateTime(QStringLiteral("yyyy-mm-dd"), day, AppFormatSettings());
}

}  // namespace zentra::cube
