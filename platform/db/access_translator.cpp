/*
 * Turns one Access SQL statement into the text SQLite is to run. The statement is split into
 * tokens once, and that token list is never changed: the passes only record replacements,
 * insertions and alias links against token positions, and a last step joins these with the source
 * text. A handler chosen by the first keyword runs first, because it marks the literals and words
 * that the general expression pass must treat differently; the alias pass follows, and its links
 * are resolved during assembly. The free functions at the end hold the index naming and column
 * type rules that the DDL handlers apply.
 */
#include "platform/db/access_translator.h"

#include "platform/db/db_error.h"
#include "platform/db/iso_date.h"
#include "platform/db/sql_lexer.h"
#include "platform/format/date_text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace zentra::db {

namespace {

using Tokens = std::vector<SqlToken>;

// Works on a single statement and keeps a view of its text and a reference to the context, so both
// must outlive the object. Positions are token indexes throughout, spaces included, which is why
// the code steps with next() and prev() instead of adding one.
class Rewriter {
public:
    // The vectors are sized from m_t, so m_t has to stay declared before them. m_before gets one
    // slot more than there are tokens, so that text can also be added after the last one.
    Rewriter(QStringView sql, const TranslationContext& ctx)
        : m_sql(sql), m_ctx(ctx), m_t(lexSql(sql)), m_repl(m_t.size()), m_done(m_t.size(), false),
          m_before(m_t.size() + 1)
    {}

    // A handler that does not recognise the statement's form simply returns, and the general
    // passes still run over it. SELECT and DELETE have no handler and go straight to those passes.
    QString run()
    {
        // next() steps forward before it looks, so starting at -1 finds token 0 when that is not a
        // space.
        const qsizetype first = next(-1);
        if (first < count()) {
            if (is(first, "CREATE"))
                ddlCreate(first);
            else if (is(first, "ALTER"))
                ddlAlter(first);
            else if (is(first, "DROP"))
                ddlDrop(first);
            else if (is(first, "INSERT"))
                insertValues(first);
            else if (is(first, "UPDATE"))
                updateValues(first);
        }
        // Has to come after the handlers: it reads m_protected, m_timeOfDay and m_done, which they
        // fill.
        expressions();
        selectAliases();
        return assemble();
    }

private:
    // Signed on purpose, so that it compares correctly with the -1 that prev() can return.
    qsizetype count() const { return qsizetype(m_t.size()); }
    QStringView text(qsizetype i) const { return m_t[i].text(m_sql); }
    // An index outside the list answers false, so results of next() and prev() can be passed in
    // unchecked. text() has no such guard and needs a valid index.
    bool is(qsizetype i, const char* word) const
    {
        return i >= 0 && i < count() && m_t[i].is(m_sql, QLatin1StringView(word));
    }
    // Only the upper bound is checked, so the index must not be negative. Keywords are words too
    // and pass this test; callers rely on position to tell a name from a keyword.
    bool isName(qsizetype i) const
    {
        return i < count()
               && (m_t[i].kind == SqlToken::Word || m_t[i].kind == SqlToken::Bracketed
                   || m_t[i].kind == SqlToken::DoubleText);
    }
    // The result is count() or more when nothing follows: stepping on from count() gives count() +
    // 1. Callers therefore test with < or >=, not for equality with count().
    qsizetype next(qsizetype i) const
    {
        ++i;
        while (i < count() && m_t[i].kind == SqlToken::Space)
            ++i;
        return i;
    }
    // Gives -1 when nothing precedes. Called with count(), it finds the last token that is not a
    // space.
    qsizetype prev(qsizetype i) const
    {
        --i;
        while (i >= 0 && m_t[i].kind == SqlToken::Space)
            --i;
        return i;
    }
    // m_done is what tells an empty replacement, which removes the token, from no replacement at
    // all. text() still returns the source text afterwards.
    void replace(qsizetype i, const QString& with)
    {
        m_repl[i] = with;
        m_done[i] = true;
    }
    // Spaces inside the range go too, and an end beyond the last token is cut off.
    void blank(qsizetype from, qsizetype to)  // inclusive range
    {
        for (qsizetype i = from; i <= to && i < count(); ++i)
            replace(i, QString());
    }
    QString name(qsizetype i) const { return nameOf(m_sql, m_t[i]); }
    static QString bracket(const QString& n) { return u'[' + n + u']'; }

    // A type word and its "(n[,m])" at i: replaced by the SQLite type; returns the last
    // token index used.
    qsizetype mapType(qsizetype i, bool create)
    {
        QList<int> sizes;
        // Stays on the type word unless a closing parenthesis is found, so with an unclosed size
        // list only the word itself is replaced.
        qsizetype last = i;
        qsizetype j = next(i);
        if (j < count() && text(j) == u"(") {
            for (qsizetype k = next(j); k < count(); k = next(k)) {
                if (text(k) == u")") {
                    last = k;
                    break;
                }
                if (m_t[k].kind == SqlToken::Number)
                    sizes.append(text(k).toInt());
            }
        }
        const QString mapped = sqliteColumnType(text(i).toString(), sizes, create);
        // An unknown type stays as written, with its size; last still points past the size.
        if (mapped.isEmpty())
            return last;
        replace(i, mapped);
        // The mapped text already carries any size it needs: VARCHAR(20) becomes "NVARCHAR(20)
        // COLLATE ZNOCASE" as a whole, so the source's own "(20)" must disappear.
        if (last > i)
            blank(i + 1, last);
        return last;
    }

    // Index names are unique per table in Access but per database in SQLite, so an index is
    // created under a name that includes its table: IDX on table T becomes [T$IDX]. ddlDrop() must
    // build the same name to find it again.
    void ddlCreate(qsizetype first)
    {
        qsizetype i = next(first);
        bool unique = false;
        if (is(i, "UNIQUE")) {
            unique = true;
            i = next(i);
        }
        if (is(i, "TABLE") && !unique) {
            const qsizetype nameTok = next(i);
            qsizetype open = next(nameTok);
            if (!isName(nameTok) || open >= count() || text(open) != u"(")
                return;
            columnDefinitions(open);
        } else if (is(i, "INDEX")) {
            const qsizetype idx = next(i);
            const qsizetype on = next(idx);
            const qsizetype table = next(on);
            if (isName(idx) && is(on, "ON") && isName(table))
                replace(idx, bracket(indexStorageName(name(table), name(idx))));
        }
    }

    // Items of a CREATE TABLE between the parenthesis at open and its partner.
    void columnDefinitions(qsizetype open)
    {
        qsizetype i = next(open);
        while (i < count()) {
            // One item: a column (name, type, constraints) or a table constraint.
            const qsizetype itemStart = i;
            // The item ends at a comma or closing parenthesis on its own level. In "A
            // DECIMAL(10,2), B TEXT" the comma after 10 is met at depth 1 and skipped, and the one
            // after ")" is met at depth 0 and ends the item.
            qsizetype depth = 0, end = i;
            for (end = i; end < count(); ++end) {
                const QStringView t = text(end);
                if (m_t[end].kind != SqlToken::Symbol)
                    continue;
                if (t == u"(")
                    ++depth;
                else if (t == u")" && depth-- == 0)
                    break;
                else if (t == u"," && depth == 0)
                    break;
            }
            // Table constraints also begin with a word followed by another, so without this test
            // the KEY of "PRIMARY KEY (ID)" would be taken for a column type.
            const bool constraint = is(itemStart, "CONSTRAINT") || is(itemStart, "PRIMARY") || is(itemStart, "UNIQUE")
                                    || is(itemStart, "FOREIGN") || is(itemStart, "CHECK");
            const qsizetype type = next(itemStart);
            if (!constraint && isName(itemStart) && type < end && m_t[type].kind == SqlToken::Word) {
                bool keyLater = false;
                qsizetype keyTok = -1;
                // The search stays within this item, so the key of another column or of a table
                // constraint does not count.
                for (qsizetype k = type + 1; k < end; ++k)
                    if (is(k, "KEY")) {
                        keyLater = true;
                        keyTok = k;
                    }
                const bool counter = isCounter(text(type));
                if (counter && keyLater) {
                    // "COUNTER PRIMARY KEY": SQLite wants AUTOINCREMENT after the key.
                    replace(type, QStringLiteral("INTEGER"));
                    // The slot before the token after KEY puts the word directly behind it: "ID
                    // COUNTER PRIMARY KEY" becomes "ID INTEGER PRIMARY KEY AUTOINCREMENT". The
                    // slot exists even when KEY is the last token.
                    m_before[keyTok + 1] += QStringLiteral(" AUTOINCREMENT");
                } else {
                    // A counter without KEY in its own definition also comes here, and its mapped
                    // type then brings the primary key with it.
                    mapType(type, true);
                }
            }
            if (end >= count() || text(end) == u")")
                break;
            i = next(end);
        }
    }

    static bool isCounter(QStringView w)
    {
        return w.compare(u"AUTOINCREMENT", Qt::CaseInsensitive) == 0 || w.compare(u"COUNTER", Qt::CaseInsensitive) == 0
               || w.compare(u"IDENTITY", Qt::CaseInsensitive) == 0;
    }

    // Only the type of an added column is translated; other forms of ALTER TABLE are left to the
    // general passes.
    void ddlAlter(qsizetype first)
    {
        qsizetype i = next(first);
        if (!is(i, "TABLE"))
            return;
        i = next(next(i));  // past the table name
        if (!is(i, "ADD"))
            return;
        i = next(i);
        if (is(i, "COLUMN"))
            i = next(i);
        const qsizetype type = next(i);
        // Passing false matters for counters: SQLite cannot add a primary key column to an
        // existing table, so the column becomes a plain INTEGER.
        if (isName(i) && type < count() && m_t[type].kind == SqlToken::Word)
            mapType(type, false);
    }

    // SQLite's DROP INDEX takes no ON clause. "DROP INDEX IDX ON T" becomes "DROP INDEX [T$IDX]",
    // with everything after the index name up to the table removed.
    void ddlDrop(qsizetype first)
    {
        const qsizetype kw = next(first);
        if (!is(kw, "INDEX"))
            return;
        const qsizetype idx = next(kw);
        const qsizetype on = next(idx);
        const qsizetype table = next(on);
        if (isName(idx) && is(on, "ON") && isName(table)) {
            replace(idx, bracket(indexStorageName(name(table), name(idx))));
            blank(idx + 1, table);
        }
    }

    // Values of INSERT and UPDATE: a quoted short date becomes a date only where its
    // column holds dates, so a text column keeps "01/02/2020" as it was written.
    void decideValue(const QString& table, const QString& column, qsizetype from, qsizetype to)
    {
        // Index of the one token that is neither space nor parenthesis, so ('x') still counts as a
        // lone literal. A second such token makes the value an expression.
        qsizetype only = -1;
        for (qsizetype k = from; k < to; ++k) {
            if (m_t[k].kind == SqlToken::Space || text(k) == u"(" || text(k) == u")")
                continue;
            if (only >= 0)
                return;  // an expression: left to the general rule
            only = k;
        }
        if (only < 0 || (m_t[only].kind != SqlToken::SingleText && m_t[only].kind != SqlToken::DoubleText))
            return;
        // An unknown column is not a date column either, so its value is protected as well and
        // stored as written.
        if (!isDateColumn(table, column))
            m_protected.insert(only);
        else if (m_t[only].kind == SqlToken::SingleText)
            m_timeOfDay.insert(only);
    }

    // A time of day alone ("10:30:05"), as the platform writes a time into a date column:
    // Access keeps it as that time on day 0, and so it is stored here.
    std::optional<DateParts> timeOfDay(const QString& body) const
    {
        const QString t = body.trimmed();
        double time = 0;
        // The time separator must be there and the date separator must not, which keeps full dates
        // out. With ":" as separator, "10:30:05" reads as about 0.4376 of a day and passes the
        // range check from 0 up to, but not including, 1.
        if (!t.contains(m_ctx.format.timeSeparator) || t.contains(m_ctx.format.dateSeparator)
            || !TryStrToTime(t, time, m_ctx.format) || time < 0 || time >= 1)
            return std::nullopt;
        return datePartsOf(time);
    }

    // The first column whose name matches, ignoring case, decides. An unknown column gives false
    // here, whereas comparedWithTextColumn() lets unknown columns count as dates.
    bool isDateColumn(const QString& table, const QString& column)
    {
        for (const auto& [n, isDate] : columns(table))
            if (n.compare(column, Qt::CaseInsensitive) == 0)
                return isDate;
        return false;
    }

    // Remembers the columns of the last table asked for, so that the values of one statement do
    // not each query the context. The reference points at that single cache: asking for another
    // table overwrites it, so a caller must finish with one list before requesting the next.
    const QList<QPair<QString, bool>>& columns(const QString& table)
    {
        if (m_columnsTable != table) {
            m_columnsTable = table;
            m_columns = m_ctx.columnsOf ? m_ctx.columnsOf(table) : QList<QPair<QString, bool>>{};
        }
        return m_columns;
    }

    // Splits [from, to) at commas outside parentheses.
    std::vector<std::pair<qsizetype, qsizetype>> splitList(qsizetype from, qsizetype to) const
    {
        std::vector<std::pair<qsizetype, qsizetype>> parts;
        qsizetype depth = 0, start = from;
        for (qsizetype k = from; k < to; ++k) {
            if (m_t[k].kind != SqlToken::Symbol)
                continue;
            const QStringView t = text(k);
            if (t == u"(")
                ++depth;
            else if (t == u")")
                --depth;
            else if (t == u"," && depth == 0) {
                parts.emplace_back(start, k);
                start = k + 1;
            }
        }
        // The last part is added even when it is empty, so an empty range gives one empty part.
        // Parts keep their surrounding spaces, so callers find the first real token with next(a -
        // 1) and check it against the end.
        parts.emplace_back(start, to);
        return parts;
    }

    // Gives the index of the parenthesis that closes the one at open, or count() when it is never
    // closed. Callers use the result as an exclusive end or test it against count().
    qsizetype partner(qsizetype open) const
    {
        qsizetype depth = 0;
        for (qsizetype k = open; k < count(); ++k) {
            if (m_t[k].kind != SqlToken::Symbol)
                continue;
            if (text(k) == u"(")
                ++depth;
            else if (text(k) == u")" && --depth == 0)
                return k;
        }
        return count();
    }

    // Pairs target columns with values by position and hands each pair to decideValue(). For
    // columns (NOTE, DAY) and values ('01/02/2020', '10:30:05'), with only DAY holding dates, the
    // first literal is protected and the second is marked as a possible time of day.
    void insertValues(qsizetype first)
    {
        qsizetype i = next(first);
        if (is(i, "INTO"))
            i = next(i);
        if (!isName(i))
            return;
        const QString table = name(i);
        i = next(i);
        QStringList cols;
        if (i < count() && text(i) == u"(") {
            const qsizetype close = partner(i);
            for (auto [a, b] : splitList(i + 1, close)) {
                const qsizetype k = next(a - 1);
                if (k < b && isName(k))
                    cols << name(k);
            }
            i = next(close);
        } else {
            // Without a column list the values follow the table's own column order, so the pairing
            // relies on the context listing columns in that order.
            for (const auto& c : columns(table))
                cols << c.first;
        }
        std::vector<std::pair<qsizetype, qsizetype>> values;
        if (is(i, "VALUES")) {
            const qsizetype open = next(i);
            if (open < count() && text(open) == u"(")
                values = splitList(open + 1, partner(open));
        } else if (is(i, "SELECT")) {
            // The select list ends at the first clause word or semicolon outside parentheses; a
            // FROM inside a subquery is passed over because depth is above 0 there.
            qsizetype end = next(i), depth = 0;
            for (; end < count(); ++end) {
                if (text(end) == u"(")
                    ++depth;
                else if (text(end) == u")")
                    --depth;
                else if (depth == 0 && (is(end, "FROM") || is(end, "WHERE") || is(end, "UNION") || text(end) == u";"))
                    break;
            }
            values = splitList(i + 1, end);
        }
        // The shorter list sets the limit, so surplus columns or values get no decision.
        for (size_t v = 0; v < values.size() && v < size_t(cols.size()); ++v)
            decideValue(table, cols[qsizetype(v)], values[v].first, values[v].second);
    }

    // Handles a single table name directly followed by SET. With anything between them, such as a
    // join, no literal is marked and the general date rule applies to the values.
    void updateValues(qsizetype first)
    {
        const qsizetype t = next(first);
        const qsizetype set = next(t);
        if (!isName(t) || !is(set, "SET"))
            return;
        const QString table = name(t);
        qsizetype end = next(set), depth = 0;
        for (; end < count(); ++end) {
            if (text(end) == u"(")
                ++depth;
            else if (text(end) == u")")
                --depth;
            else if (depth == 0 && (is(end, "WHERE") || is(end, "FROM") || text(end) == u";"))
                break;
        }
        // Each part is one assignment, and only what follows its "=" goes to decideValue(). For
        // "T.F = 'x'" the inner loop moves col from T to F, and eq from the dot to the equals
        // sign.
        for (auto [a, b] : splitList(set + 1, end)) {
            qsizetype col = next(a - 1);
            // "[T].[F] = ..." names the column by its last part.
            qsizetype eq = next(col);
            while (eq < b && text(eq) == u".") {
                col = next(eq);
                eq = next(col);
            }
            if (col < b && isName(col) && eq < b && text(eq) == u"=")
                decideValue(table, name(col), eq + 1, b);
        }
    }

    // ISO text is tried first, then month first with each separator, then day first. So 02/03/2020
    // is 3 February, while 25/12/2020 fails as month 25 and is read as 25 December. With no match
    // the caller leaves the token as written.
    std::optional<DateParts> jetDate(const QString& body) const
    {
        if (auto iso = readIsoDateParts(QStringView(body).trimmed()))
            return iso;
        // Between "#" Access reads month first, and day first when that cannot be a date.
        for (const char* order : {"mm/dd/yyyy", "dd/mm/yyyy"})
            for (QChar sep : {u'/', u'-', u'.'}) {
                FormatSettings f = FormatSettings::invariant();
                f.shortDateFormat = QString::fromLatin1(order);
                f.dateSeparator = sep;
                if (auto d = readDateLiteral(body, f))
                    return datePartsOf(*d);
            }
        return std::nullopt;
    }

    // Tables the statement reads or writes: the names after FROM, JOIN, UPDATE and INTO,
    // and after the commas of a FROM list.
    const QStringList& statementTables()
    {
        // A flag rather than a test for an empty list, so that a statement without tables is
        // scanned only once.
        if (m_tablesFound)
            return m_tables;
        m_tablesFound = true;
        bool inFrom = false;
        for (qsizetype i = 0; i < count(); ++i) {
            if (m_t[i].kind == SqlToken::Space)
                continue;
            if (is(i, "FROM") || is(i, "JOIN") || is(i, "UPDATE") || is(i, "INTO")) {
                // Only FROM opens a comma list; commas after the other three words, as in an
                // INSERT column list, must not add names. The names of subqueries land in the same
                // list, so column lookups do not follow scopes.
                inFrom = is(i, "FROM");
                const qsizetype n = next(i);
                if (isName(n) && m_t[n].kind != SqlToken::DoubleText)
                    m_tables << name(n);
            } else if (inFrom && text(i) == u",") {
                const qsizetype n = next(i);
                if (isName(n) && m_t[n].kind != SqlToken::DoubleText)
                    m_tables << name(n);
            } else if (is(i, "WHERE") || is(i, "GROUP") || is(i, "ORDER") || is(i, "HAVING") || text(i) == u")"
                       || text(i) == u";") {
                inFrom = false;
            }
        }
        return m_tables;
    }

    static bool isComparison(QStringView op)
    {
        return op == u"=" || op == u"<" || op == u">" || op == u"<=" || op == u">=" || op == u"<>" || op == u"!=";
    }

    // A text literal compared with a column that the statement's tables hold as text:
    // "[NOTE] = '01/02/2020'" keeps its text. Unknown columns count as dates.
    bool comparedWithTextColumn(qsizetype literal)
    {
        // Without column information nothing can be shown to be text, and date-like literals are
        // converted.
        if (!m_ctx.columnsOf)
            return false;
        qsizetype column = -1;
        const qsizetype before = prev(literal);
        const qsizetype after = next(literal);
        if (before >= 0 && m_t[before].kind == SqlToken::Symbol && isComparison(text(before))) {
            column = prev(before);  // "[T].[F]" names the column by its last part
        } else if (after < count() && m_t[after].kind == SqlToken::Symbol && isComparison(text(after))) {
            // With the literal on the left, the column lies ahead and may be qualified: from T in
            // "'x' = [T].[F]" the loop steps over the dot to F.
            column = next(after);
            while (column < count() && next(column) < count() && text(next(column)) == u".")
                column = next(next(column));
        }
        if (column < 0 || column >= count() || !isName(column) || m_t[column].kind == SqlToken::DoubleText)
            return false;
        const QString wanted = name(column);
        // The first table that has a column of this name decides; a qualifier in front of the
        // column is not consulted.
        for (const QString& table : statementTables())
            for (const auto& [n, isDate] : columns(table))
                if (n.compare(wanted, Qt::CaseInsensitive) == 0)
                    return !isDate;
        return false;
    }

    // Doubles the single quotes inside, as SQL requires: it's becomes 'it''s'.
    static QString quote(const QString& s)
    {
        QString q = s;
        q.replace(u'\'', QStringLiteral("''"));
        return u'\'' + q + u'\'';
    }

    // Access's "&" binds looser than arithmetic and treats null as an empty text; SQLite's
    // "||" binds tighter than anything and gives null for any null operand. So a chain
    // "a & b & c" becomes ZCONCAT(a, b, c), each operand reaching as far as an operator
    // of lower precedence, a list separator or a clause word.
    bool endsOperand(qsizetype i) const
    {
        // Either end of the statement also bounds an operand. Parentheses are not covered here, so
        // concatenation() tests for them itself. Arithmetic operators are absent on purpose: "a +
        // b & c" must become ZCONCAT(a + b, c).
        if (i < 0 || i >= count())
            return true;
        const SqlToken& t = m_t[i];
        if (t.kind == SqlToken::Symbol) {
            const QStringView s = text(i);
            return s == u"," || s == u";" || s == u"=" || s == u"<" || s == u">" || s == u"<=" || s == u">="
                   || s == u"<>" || s == u"!=";
        }
        if (t.kind != SqlToken::Word)
            return false;
        if ((is(i, "LEFT") || is(i, "RIGHT")) && next(i) < count() && text(next(i)) == u"(")
            return false;  // the functions, not the joins
        static const char* const words[] = {"AND",   "OR",      "NOT",    "SELECT", "DISTINCT", "DISTINCTROW", "ALL",
                                            "FROM",  "WHERE",   "ON",     "HAVING", "GROUP",    "ORDER",       "BY",
                                            "WHEN",  "THEN",    "ELSE",   "END",    "CASE",     "SET",         "AS",
                                            "LIKE",  "BETWEEN", "IS",     "IN",     "VALUES",   "INTO",        "UNION",
                                            "ASC",   "DESC",    "TOP",    "LIMIT",  "JOIN",     "INNER",       "LEFT",
                                            "RIGHT", "OUTER",   "UPDATE", "INSERT", "DELETE",   "RETURN"};
        for (const char* w : words)
            if (is(i, w))
                return true;
        return false;
    }

    // Called at the first "&" of a chain and deals with the whole chain: "SELECT A & B + 1 & C
    // FROM T" becomes "SELECT ZCONCAT(A , B + 1 , C) FROM T". ZCONCAT is not built into SQLite, so
    // the connection must provide it.
    void concatenation(qsizetype amp)
    {
        // Start of the first operand: back over the tokens of this level.
        qsizetype start = amp;
        // A closing parenthesis sends the scan to its partner, after which it goes on backwards to
        // pick up a function name. For "LEFT(X, 2) & Y" it jumps from ")" to "(" and then takes
        // LEFT, so the call is wrapped as a whole.
        for (qsizetype j = prev(amp); j >= 0; j = prev(j)) {
            if (text(j) == u")") {
                qsizetype open = j;
                for (qsizetype depth = 0, k = j; k >= 0; --k) {  // its "("
                    if (text(k) == u")")
                        ++depth;
                    else if (text(k) == u"(" && --depth == 0) {
                        open = k;
                        break;
                    }
                }
                start = open;
                j = open;
                continue;
            }
            if (text(j) == u"(" || endsOperand(j))
                break;
            start = j;
        }
        // The chain and the end of its last operand.
        qsizetype end = count();
        for (qsizetype j = next(amp); j < count(); j = next(j)) {
            if (text(j) == u"(") {
                const qsizetype close = partner(j);
                if (close < 0 || close >= count())
                    break;
                j = close;
                continue;
            }
            if (text(j) == u"&") {
                // Marks this "&" as done, so that expressions() does not start a second chain at
                // it. An "&" inside parentheses was jumped over and gets a chain of its own later.
                replace(j, QStringLiteral(","));
                continue;
            }
            if (text(j) == u")" || endsOperand(j)) {
                end = j;
                break;
            }
        }
        if (start == amp) {  // no left operand: leave the text to the database's own error
            replace(amp, QStringLiteral("||"));
            return;
        }
        replace(amp, QStringLiteral(","));
        m_before[start] = QStringLiteral("ZCONCAT(") + m_before[start];
        // Appended, because the slot may be shared. In a subquery ending in "B & C)" this
        // parenthesis is added when the "&" is met, and a LIMIT only when the source's ")" is
        // reached, so LIMIT ends up after the concatenation.
        m_before[prev(end) + 1] += QStringLiteral(")");  // right after the last operand
    }

    void expressions()
    {
        struct Pending {
            qsizetype depth;
            QString limit;
        };
        // Row limits still waiting for the end of their SELECT, innermost last. Access writes TOP
        // at the start, SQLite wants LIMIT at the end: "(SELECT TOP 3 C FROM U)" becomes "(SELECT
        // C FROM U LIMIT 3)".
        std::vector<Pending> limits;
        qsizetype depth = 0;
        auto closeLimits = [&](qsizetype at, qsizetype atDepth) {
            while (!limits.empty() && limits.back().depth >= atDepth) {
                m_before[at] += QStringLiteral(" LIMIT ") + limits.back().limit;
                limits.pop_back();
            }
        };
        for (qsizetype i = 0; i < count(); ++i) {
            const SqlToken& tok = m_t[i];
            switch (tok.kind) {
            case SqlToken::Symbol:
                if (text(i) == u"&") {
                    // text() still shows the source "&" after a replacement, so this check is what
                    // recognises a link already handled.
                    if (!m_done[i])
                        concatenation(i);
                } else if (text(i) == u"(")
                    ++depth;
                else if (text(i) == u")") {
                    // Must run before depth drops, since the limit was stored with the depth
                    // inside these parentheses.
                    closeLimits(i, depth);
                    --depth;
                } else if (text(i) == u";")
                    closeLimits(i, depth);
                break;
            case SqlToken::HashDate:
                if (auto d = jetDate(unquoted(m_sql, tok)))
                    replace(i, quote(isoDateText(*d)));
                break;
            case SqlToken::SingleText:
            case SqlToken::DoubleText: {
                if (m_done[i])
                    break;
                const QString body = unquoted(m_sql, tok);
                // When the text is no plain time, control falls through to the date rule below, so
                // a full date in a date column is still converted.
                if (m_timeOfDay.contains(i))
                    if (auto t = timeOfDay(body)) {
                        replace(i, quote(isoDateText(*t)));
                        break;
                    }
                if (!m_protected.contains(i) && !is(prev(i), "LIKE") && !comparedWithTextColumn(i)) {
                    if (auto d = readDateLiteral(body, m_ctx.format)) {
                        replace(i, quote(isoDateText(datePartsOf(*d))));
                        break;
                    }
                }
                // SQLite takes double quotes as a name first, so text in double quotes is
                // rewritten with single ones even when it is no date. Text already in single
                // quotes stays as it is.
                if (tok.kind == SqlToken::DoubleText)
                    replace(i, quote(body));
                break;
            }
            case SqlToken::Word:
                if (text(i).compare(u"@@IDENTITY", Qt::CaseInsensitive) == 0)
                    replace(i, QStringLiteral("last_insert_rowid()"));
                else if (is(i, "DISTINCTROW"))
                    replace(i, QStringLiteral("DISTINCT"));
                else if (is(i, "SELECT")) {
                    qsizetype j = next(i);
                    if (is(j, "DISTINCT") || is(j, "DISTINCTROW") || is(j, "ALL"))
                        j = next(j);
                    const qsizetype n = next(j);
                    // Checked before the number is taken; otherwise a percentage would be turned
                    // into a row count.
                    if (is(j, "TOP") && is(next(n), "PERCENT"))
                        throw EDatabaseError(QStringLiteral("SELECT TOP ... PERCENT is not supported"));
                    if (is(j, "TOP") && n < count() && m_t[n].kind == SqlToken::Number) {
                        limits.push_back({depth, text(n).toString()});
                        // The range reaches up to the next real token, so the spaces after the
                        // number go as well.
                        blank(j, next(n) - 1);
                    }
                }
                break;
            default: break;
            }
        }
        // Depth 0 closes whatever is still waiting. The text goes into the extra last slot, which
        // assemble() writes; limits already closed by a semicolon are gone from the stack.
        closeLimits(count(), 0);
    }

    // Access lets a select item use the alias of an item before it
    // ("Sum(X) AS A, Sum(P) AS B, [A]-[B] AS YP"); SQLite does not, so such a name is
    // replaced by the aliased expression in parentheses. An alias whose expression names the
    // item's own alias would be a circular reference there ("NAME AS CITY, CITY AS NAME"): its
    // name stays the column, which swaps the two.
    void selectAliases()
    {
        // Each SELECT is visited, nested ones included, and gets an alias table of its own. Only
        // its select list is searched, so alias names in WHERE or ORDER BY are not touched.
        for (qsizetype i = 0; i < count(); ++i) {
            if (!is(i, "SELECT"))
                continue;
            // The list runs to the FROM of this SELECT (or the end of its parentheses).
            qsizetype depth = 0, end = i + 1;
            for (; end < count(); ++end) {
                if (m_t[end].kind != SqlToken::Symbol && !(depth == 0 && is(end, "FROM")))
                    continue;
                if (text(end) == u"(")
                    ++depth;
                else if (text(end) == u")" && depth-- == 0)
                    break;
                else if (depth == 0 && (is(end, "FROM") || text(end) == u";"))
                    break;
            }
            QHash<QString, std::pair<qsizetype, qsizetype>> aliases;  // upper-case alias -> expression
            for (auto [a, b] : splitList(i + 1, end)) {
                const qsizetype last = prev(b), as = prev(last);
                // Empty unless the item ends in "AS name"; an item without AS can use earlier
                // aliases but defines none.
                const QString own = last > a && isName(last) && is(as, "AS") ? name(last).toUpper() : QString();
                auto names = [&](std::pair<qsizetype, qsizetype> expression) {
                    for (qsizetype e = expression.first; e < expression.second; ++e)
                        if ((m_t[e].kind == SqlToken::Word || m_t[e].kind == SqlToken::Bracketed)
                            && name(e).toUpper() == own)
                            return true;
                    return false;
                };
                // The item's own alias is a name it gives, not one it uses: a second
                // column named as an earlier one ("AMOUNT AS amt, CODE AS AMT") keeps it.
                const qsizetype used = own.isEmpty() ? b : as;
                for (qsizetype k = a; k < used; ++k) {
                    if (text(k) == u"(" && is(next(k), "SELECT")) {
                        k = partner(k);  // a subquery has names of its own
                        continue;
                    }
                    if (m_t[k].kind != SqlToken::Word && m_t[k].kind != SqlToken::Bracketed)
                        continue;
                    const qsizetype before = prev(k), after = next(k);
                    if ((before >= 0 && text(before) == u".")
                        || (after < count() && (text(after) == u"." || text(after) == u"(")))
                        continue;  // a qualified column or a function
                    // Aliases are entered only after their item has been searched, so a link
                    // always points to tokens further left. That is what makes the recursion in
                    // assembleRange() end.
                    auto it = aliases.constFind(name(k).toUpper());
                    if (it != aliases.constEnd() && (own.isEmpty() || !names(*it)))
                        m_aliasOf[k] = *it;
                }
                if (!own.isEmpty()) {
                    // DISTINCT belongs to the whole list, not to the first expression, and would
                    // be invalid if copied into the parentheses of a later item.
                    qsizetype from = next(a - 1);
                    if (is(from, "DISTINCT") || is(from, "DISTINCTROW") || is(from, "ALL"))
                        from = next(from);
                    aliases.insert(name(last).toUpper(), {from, as});
                }
            }
        }
    }

    // An alias link takes precedence over a replacement, which takes precedence over the source
    // text. Linked expressions are assembled by the same function, so aliases within them are
    // expanded too: [A]-[B] with A as Sum(X) and B as Sum(P) gives (Sum(X))-(Sum(P)).
    QString assembleRange(qsizetype from, qsizetype to) const
    {
        QString out;
        for (qsizetype i = from; i < to; ++i) {
            out += m_before[i];
            if (auto it = m_aliasOf.constFind(i); it != m_aliasOf.constEnd()) {
                out += u'(' + assembleRange(it->first, prev(it->second) + 1) + u')';
                // Aliases built on aliases double the text at each step: refuse a
                // statement whose expansion outgrows any real query before it eats memory.
                if (out.size() > m_expansionLimit)
                    throw EDatabaseError(
                        QStringLiteral("Statement too complex: its select-list aliases expand beyond %1 characters")
                            .arg(m_expansionLimit));
            } else if (m_done[i])
                out += m_repl[i];
            else
                out += text(i);
        }
        return out;
    }

    QString assemble() const
    {
        // The limit is 1,048,576 characters, or 64 times the statement's length once that exceeds
        // 16,384 characters. It must be set before assembleRange() runs, as its initial 0 would
        // refuse any expansion.
        m_expansionLimit = std::max<qsizetype>(qsizetype(1) << 20, 64 * m_sql.size());
        QString out = assembleRange(0, count());
        // The last slot belongs to no token, so the loop over tokens does not write it; a LIMIT at
        // the end of the statement would be lost here.
        out += m_before[count()];
        return out;
    }

    QStringView m_sql;
    const TranslationContext& m_ctx;
    Tokens m_t;
    // An entry counts only where m_done is true for the same token.
    std::vector<QString> m_repl;
    std::vector<bool> m_done;
    // Text to insert in front of the token with the same index; it is written whether or not that
    // token is replaced.
    std::vector<QString> m_before;
    // Quoted values that expressions() must not read as dates; those in double quotes are still
    // given single quotes.
    QSet<qsizetype> m_protected;
    QSet<qsizetype> m_timeOfDay;  // quoted values of date columns, which may be a time alone
    QHash<qsizetype, std::pair<qsizetype, qsizetype>> m_aliasOf;  // token -> aliased expression
    mutable qsizetype m_expansionLimit = 0;
    QStringList m_tables;
    bool m_tablesFound = false;
    QString m_columnsTable;
    QList<QPair<QString, bool>> m_columns;
};

}  // namespace

// Throws EDatabaseError for TOP with PERCENT and for aliases that expand too far. What no rule
// covers passes through unchanged, leaving SQLite to judge it.
QString translateAccessSql(QStringView sql, const TranslationContext& context)
{
    return Rewriter(sql, context).run();
}

QString indexStorageName(const QString& table, const QString& index)
{
    return table + u'$' + index;
}

// Reverses indexStorageName(), so the separator must be the same in both. For table ORDERS,
// "Orders$IDX" gives "IDX"; a name without the prefix comes back unchanged.
QString indexNameFromStorage(const QString& table, const QString& stored)
{
    const QString prefix = table + u'$';
    return stored.startsWith(prefix, Qt::CaseInsensitive) ? stored.mid(prefix.size()) : stored;
}

// The groups are tested in order and the first match wins. An empty result means the type is
// unknown, and mapType() then keeps the source text.
QString sqliteColumnType(const QString& accessType, const QList<int>& sizes, bool create)
{
    const QString t = accessType.toUpper();
    auto in = [&](std::initializer_list<const char16_t*> names) {
        for (const char16_t* n : names)
            if (t == QStringView(n))
                return true;
        return false;
    };
    if (in({u"AUTOINCREMENT", u"COUNTER", u"IDENTITY"}))
        return create ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") : QStringLiteral("INTEGER");
    const bool sized = !sizes.isEmpty();
    // TEXT is in both text groups: with a size it is a short text here, without one it falls to
    // the memo group below. Other short types without a size get 255. ZNOCASE is not a built-in
    // SQLite collation, so the connection has to register it.
    if (in({u"STRING", u"VARCHAR", u"CHAR", u"CHARACTER", u"NVARCHAR", u"NCHAR", u"ALPHANUMERIC", u"TEXT"})
        && (sized || t != u"TEXT"))
        return QStringLiteral("NVARCHAR(%1) COLLATE ZNOCASE").arg(sized ? sizes.first() : 255);
    if (in({u"TEXT", u"MEMO", u"LONGTEXT", u"LONGCHAR", u"NTEXT", u"NOTE"}))
        return QStringLiteral("TEXT COLLATE ZNOCASE");
    if (in({u"INTEGER", u"LONG", u"INT", u"INTEGER4"}))
        return QStringLiteral("INTEGER");
    if (in({u"SMALLINT", u"SHORT", u"INTEGER2", u"BYTE", u"TINYINT", u"BIT", u"YESNO", u"LOGICAL", u"BOOLEAN"}))
        return QStringLiteral("SMALLINT");
    // Precision and scale are dropped, so DECIMAL(10,2) and CURRENCY values are held as binary
    // floating point.
    if (in({u"DOUBLE", u"FLOAT", u"FLOAT8", u"REAL", u"SINGLE", u"FLOAT4", u"NUMBER", u"NUMERIC", u"DECIMAL",
            u"CURRENCY", u"MONEY"}))
        return QStringLiteral("DOUBLE");
    if (in({u"DATETIME", u"DATE", u"TIME", u"TIMESTAMP"}))
        return QStringLiteral("DATETIME");
    if (in({u"LONGBINARY", u"OLEOBJECT", u"GENERAL", u"IMAGE", u"BINARY", u"VARBINARY"}))
        return QStringLiteral("BLOB");
    return {};
}

}  // namespace zentra::db
