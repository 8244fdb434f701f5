/*
 * Turns SQL with named or positional parameters into text that holds only "?" marks, plus the name
 * bound at each mark, and keeps the values under those names. The names parseParameters returns
 * are handed to refresh, which rebuilds the list while carrying over known values. Whoever binds a
 * statement then walks the parsed names in order and fetches each value through find.
 */
#include "platform/db/parameters.h"

#include "platform/db/db_error.h"
#include "platform/db/sql_lexer.h"

#include <QHash>

namespace zentra::db {

Parameter* Parameters::find(const QString& name)
{
    for (Parameter& p : m_items)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const Parameter* Parameters::find(const QString& name) const
{
    return const_cast<Parameters*>(this)->find(name);
}

Parameter& Parameters::byName(const QString& name)
{
    if (Parameter* p = find(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void Parameters::refresh(const QStringList& names)
{
    QList<Parameter> items;
    for (const QString& n : names) {
        bool seen = false;
        // Names that differ only in case are one parameter, under the spelling met first: "ID",
        // "id", "X" gives two entries.
        for (const Parameter& p : items)
            seen = seen || p.name.compare(n, Qt::CaseInsensitive) == 0;
        if (seen)
            continue;
        // m_items still holds the former list here, which is why the new one is built aside and
        // assigned last.
        const Parameter* old = find(n);
        items.append(old ? *old : Parameter{n, {}});
    }
    m_items = items;
}

namespace {

ParsedSql parsed(const QString& sql)
{
    ParsedSql out;
    const auto tokens = lexSql(sql);
    bool any = false;
    for (const SqlToken& t : tokens)
        any = any || t.kind == SqlToken::NamedParam || (t.kind == SqlToken::Symbol && t.text(sql) == u"?");
    if (!any) {
        out.sql = sql;
        return out;
    }
    out.sql.reserve(sql.size());
    int positional = 0;
    for (const SqlToken& t : tokens) {
        if (t.kind == SqlToken::NamedParam) {
            out.sql += u'?';
            out.names << t.text(sql).mid(1).toString();
        } else if (t.kind == SqlToken::Symbol && t.text(sql) == u"?") {
            out.sql += u'?';
            // Only "?" marks advance the number: "A = ? AND B = :X AND C = ?" gives Param1, X,
            // Param2.
            out.names << QStringLiteral("Param%1").arg(++positional);
        } else {
            out.sql += t.text(sql);
        }
    }
    return out;
}

}  // namespace

// A session runs the same few statements again and again (each open of a query, each
// posting's lookups): their parse is kept per thread, a bounded number of texts of a
// bounded length (a long generated statement is parsed each time).
ParsedSql parseParameters(const QString& sql)
{
    constexpr qsizetype kLongestKept = 4096;
    if (sql.size() > kLongestKept)
        return parsed(sql);
    thread_local QHash<QString, ParsedSql> kept;
    if (const auto found = kept.constFind(sql); found != kept.constEnd())
        return *found;
    constexpr qsizetype kKeptTexts = 512;
    // The whole table is dropped when full, so no record of use is needed.
    if (kept.size() >= kKeptTexts)
        kept.clear();
    return *kept.insert(sql, parsed(sql));
}

}  // namespace zentra::db
