/*
 * Cuts a SQL text into its clauses and builds a SELECT from such clauses again. SplitSQL first
 * collects the keywords line by line and then gives each one the text up to the next, storing it
 * in the caller's parts. AddCondition can extend WHERE or HAVING there before BuildSQLLines writes
 * the lines out.
 */
#include "storage/sql/sql_split.h"

#include "storage/schema/schema_model.h"
#include "storage/sql/sql_text.h"

#include "platform/base/exception.h"

#include <array>

namespace zentra::sql {

namespace {

struct Keyword {
    int kind;
    const char* text;
};

// The order in which the keywords are looked for within one line.
constexpr std::array<Keyword, 9> kKeywords = {{
    {split_kind::Select, "SELECT"},
    {split_kind::From, "FROM"},
    {split_kind::Where, "WHERE"},
    {split_kind::Having, "HAVING"},
    {split_kind::GroupBy, "GROUP BY"},
    {split_kind::OrderBy, "ORDER BY"},
    {split_kind::Insert, "INSERT"},
    {split_kind::Update, "UPDATE"},
    {split_kind::Delete, "DELETE"},
}};

// Applies to each piece, not to a whole clause: a clause spread over several lines may grow
// longer.
constexpr qsizetype kMaxPiece = 10000;

// A keyword counts only between these characters or at the edge of a line. An underscore is not
// among them, so FROM_DATE is not taken for FROM.
bool isDelimiter(QChar c)
{
    switch (c.unicode()) {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '!':
    case '(':
    case ')':
    case ',':
    case '.':
    case ':':
    case ';':
    case '?': return true;
    default: return false;
    }
}

// The position is a column of the line after everything from its first ";" has been cut off.
struct Hit {
    int kind;
    int line;
    qsizetype position;
    qsizetype length;
};

// Covers all nine kinds in kKeywords, so SplitSQL can dereference the result for every hit.
QString* partOf(TSqlParts& parts, int kind)
{
    switch (kind) {
    case split_kind::Select: return &parts.Select;
    case split_kind::From: return &parts.From;
    case split_kind::Where: return &parts.Where;
    case split_kind::GroupBy: return &parts.GroupBy;
    case split_kind::Having: return &parts.Having;
    case split_kind::OrderBy: return &parts.OrderBy;
    case split_kind::Insert: return &parts.InsertPart;
    case split_kind::Delete: return &parts.DeletePart;
    case split_kind::Update: return &parts.UpdatePart;
    default: return nullptr;
    }
}

// " " + the piece, cut to the longest piece kept.
QString piece(const QString& text)
{
    return QLatin1Char(' ') + text.left(kMaxPiece);
}

}  // namespace

QList<int> SplitSQL(QStringList& lines, TSqlParts& parts)
{
    // The lines are the caller's own, so the cut at the first ";" remains visible there. Lines
    // after it are still searched.
    for (QString& line : lines) {
        const qsizetype cut = line.indexOf(QLatin1Char(';'));
        if (cut >= 0)
            line.truncate(cut);
    }

    QList<Hit> hits;
    for (int l = 0; l < lines.size(); ++l) {
        const QString& line = lines[l];
        for (const Keyword& keyword : kKeywords) {
            const QLatin1String word(keyword.text);
            // Looks at the first occurrence only, so a keyword yields at most one hit per line.
            const qsizetype at = line.indexOf(word, 0, Qt::CaseInsensitive);
            if (at < 0)
                continue;
            const qsizetype end = at + word.size();
            const bool before = at == 0 || isDelimiter(line.at(at - 1));
            const bool after = end >= line.size() || isDelimiter(line.at(end));
            if (!before || !after)
                continue;
            if (hits.size() >= MaxSplitHits)
                throw Exception(QStringLiteral("Range check error"));
            hits.append({keyword.kind, l, at, word.size()});
        }
    }

    // Starts from the caller's parts, so a clause whose keyword does not occur keeps the text it
    // had.
    TSqlParts found = parts;
    QList<int> kinds;
    for (qsizetype j = 0; j < hits.size(); ++j) {
        const Hit& hit = hits[j];
        const QString& line = lines[hit.line];
        const qsizetype end = hit.position + hit.length;
        QString text;
        if (j + 1 < hits.size() && hits[j + 1].line == hit.line) {
            const Hit& next = hits[j + 1];
            // Hits within a line follow the order of kKeywords, not their position. If the next
            // one stands further left, the text stays empty. In "SELECT A FROM T" the first
            // keyword ends at 6 and FROM begins at 9, which gives " A ".
            if (next.position > end)
                text = line.mid(end, next.position - end);
        } else {
            // Skips the delimiter after the keyword, and piece() puts a blank in its place, so
            // "FROM T" gives " T". The clause then runs on through the following lines, up to the
            // next keyword or the end of the text.
            text = piece(line.mid(end + 1));
            const int lastLine = j + 1 < hits.size() ? hits[j + 1].line : static_cast<int>(lines.size());
            for (int l = hit.line + 1; l < lastLine; ++l)
                text += piece(lines[l]);
            if (j + 1 < hits.size())
                text += piece(lines[hits[j + 1].line].left(hits[j + 1].position));
        }
        *partOf(found, hit.kind) = text;
        kinds.append(hit.kind);
    }
    parts = found;
    return kinds;
}

QStringList BuildSQLLines(TSqlParts& parts)
{
    // An empty pair of parentheses holds no condition and would give an invalid WHERE (). It is
    // cleared in the caller's parts too.
    if (parts.Where == QLatin1String("()"))
        parts.Where.clear();
    QStringList lines{QStringLiteral("SELECT ") + parts.Select, QStringLiteral("FROM ") + parts.From};
    if (!parts.Where.isEmpty())
        lines.append(QStringLiteral(" WHERE ") + parts.Where);
    if (!parts.GroupBy.isEmpty())
        lines.append(QStringLiteral(" GROUP BY ") + parts.GroupBy);
    if (!parts.Having.isEmpty())
        lines.append(QStringLiteral(" HAVING ") + parts.Having);
    if (!parts.OrderBy.isEmpty())
        lines.append(QStringLiteral(" ORDER BY ") + parts.OrderBy);
    return lines;
}

void AddCondition(TSqlParts& parts, const QString& field, const QString& value, int fieldType)
{
    // A value that is neither text nor numeric goes in as given, so the caller must pass it
    // already in the form SQL needs.
    QString valueText;
    if (ftype::IsText(fieldType))
        valueText = QuoteText(value);
    else if (ftype::IsNumericKey(fieldType))
        valueText = NumberText(value);
    else
        valueText = value;
    const QString condition = QLatin1Char('(') + field + QLatin1Char('=') + valueText + QLatin1Char(')');
    QString& part = parts.GroupBy.contains(field) ? parts.Having : parts.Where;
    // The older condition is put in parentheses so that an OR inside it stays together: A=1 OR B=2
    // extended by C=3 becomes (A=1 OR B=2) AND (C=3).
    if (part.isEmpty())
        part = condition;
    else
        part = QLatin1Char('(') + part + QStringLiteral(") AND ") + condition;
}

}  // namespace zentra::sql
