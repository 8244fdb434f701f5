/*
 * Turns script lines into HTML for help pages, with links on the names that OpenForm calls mention
 * and colours on SQL and script keywords, and names field types by code. ScriptToHtml rewrites
 * each line in place: it escapes the text, cuts the raw line into tokens with TokenArray, links
 * the names, colours the words and lastly fixes the indent. Forms it meets go into the caller's
 * FoundForms, which carries them from one call to the next.
 */
#include "admin/docs/help_text.h"

#include "web/web_page_builders.h"

namespace zentra {

namespace {

// Length of every array TokenArray returns, so positions 0 to 1000 can be read without a size
// check.
constexpr int kTokens = 1001;

// The position is the type code, 0 to 37, so an entry inserted or moved renames every type after
// it.
const char* const kFieldTypes[] = {
    "Unknown",    "String",    "Smallint",  "Integer",    "Word",      "Boolean",     "Float",   "Currency",
    "BCD",        "Date",      "Time",      "DateTime",   "Bytes",     "VarBytes",    "AutoInc", "Blob",
    "Memo",       "Graphic",   "FmtMemo",   "ParadoxOle", "DBaseOle",  "TypedBinary", "Cursor",  "FixedChar",
    "WideString", "Largeint",  "ADT",       "Array",      "Reference", "DataSet",     "OraBlob", "OraClob",
    "Variant",    "Interface", "IDispatch", "Guid",       "TimeStamp", "FMTBcd",
};

// The blanks are part of the match: " OR " leaves ORDER alone, while SELECT is found even inside a
// longer word.
const char* const kSqlWords[] = {"SELECT",  "FROM",    "WHERE", "ORDER BY", "GROUP BY", " LEFT ", " RIGHT ", " JOIN ",
                                 " INNER ", " OUTER ", " AND ", " OR ",     " ON ",     " AS ",   " NOT "};
const char* const kScriptWords[] = {"proc",
                                    "fun",
                                    "if",
                                    "then",
                                    "else",
                                    "elseif",
                                    "for",
                                    " to ",
                                    "next",
                                    "end",
                                    "lib",
                                    "endif",
                                    "Form_Start",
                                    "Form_BeforeClose",
                                    "Panels_Start",
                                    "Form_Resize",
                                    "Lst_DblClick",
                                    "start_sql",
                                    "Rep_Before_RepHeader",
                                    "end_sql",
                                    "Rep_Before_Detail",
                                    "Rep_Start",
                                    "Rep_AfterDisp_GFooter1",
                                    "Rep_BeforeDisp_RepHeader",
                                    "Rep_Before_PgHeader",
                                    "Rep_BeforeDisp_PgHeader",
                                    "Rep_AfterDisp_GFooter",
                                    "start_action",
                                    "end_action",
                                    "start_bpm_activity",
                                    "end_bpm_activity",
                                    "start_bpm_subactivity",
                                    "end_bpm_subactivity",
                                    "start_agent_info",
                                    "end_agent_info",
                                    "start_bpm_validation",
                                    "end_bpm_validation",
                                    "start_bpm_beforeassign",
                                    "end_bpm_beforeassign"};

// Every occurrence of `word` wrapped, left to right; inserted text is not scanned again.
void wrapAll(QString& line, const QString& word, const QString& before, const QString& after)
{
    // The closing text goes in first, so `at` still marks the word when the opening text is
    // inserted. With SELECT at 0, a 22-character opening tag and a 7-character closing one, the
    // search resumes at 35. An empty `word` would match forever.
    qsizetype at = 0;
    while ((at = line.indexOf(word, at, Qt::CaseSensitive)) >= 0) {
        line.insert(at + word.size(), after);
        line.insert(at, before);
        at += before.size() + word.size() + after.size();
    }
}

// A quoted name as the escaped line shows it.
QString quoted(const QString& name)
{
    return QStringLiteral("&quot;") + HtmlText(name) + QStringLiteral("&quot;");
}

}  // namespace

// One form is one index across the three lists, so they must grow together.
void FoundForms::Add(const QString& form, const QString& mode, const QString& source)
{
    forms << form;
    modes << mode;
    sources << source;
}

QString FieldTypeName(int code)
{
    // Only the low seven bits count: 129 gives 1, "String". The result can't be negative, and
    // anything past the table yields an empty name.
    const int low = code & 0x7F;
    return low < int(std::size(kFieldTypes)) ? QLatin1String(kFieldTypes[low]) : QString();
}

// A splitter that throws a std::exception, or is not set, gives an array of empty tokens, so the
// line goes on without links.
QStringList TokenArray(const TokenSplitter& split, const QString& line)
{
    QStringList tokens;
    try {
        tokens = split(line);
    } catch (const std::exception&) {
        tokens.clear();
    }
    tokens = tokens.mid(0, kTokens);
    while (tokens.size() < kTokens)
        tokens << QString();
    return tokens;
}

// Cuts at the first semicolon, then drops trailing blanks: "ORDERS.FM ;1" becomes "ORDERS.FM".
// Leading blanks stay.
QString FormNameOf(const QString& token)
{
    QString name = token.section(u';', 0, 0);
    while (name.endsWith(u' '))
        name.chop(1);
    return name;
}

void ScriptToHtml(QStringList& lines, FoundForms& found, const TokenSplitter& split)
{
    for (QString& line : lines) {
        // The tokens must come from the raw text, since escaping has already turned the quotes in
        // `line` into entities.
        const QString source = line;
        line = HtmlText(line);
        // Links go in before the colours, because a colour tag inside a quoted name would keep it
        // from matching.
        if (source.contains(QLatin1String("call OpenForm"))) {
            const QStringList tokens = TokenArray(split, source);
            for (const QString& token : tokens) {
                if (token.contains(QLatin1String(".FM"))) {
                    const QString name = FormNameOf(token);
                    if (!found.Holds(name))
                        found.Add(FormNameOf(tokens.at(5)), tokens.at(3), tokens.at(7));
                    const QString link = HtmlText(name);
                    // The new quotes are written &#34; rather than &quot;, so a name that occurs
                    // twice among the tokens is not linked inside its own link.
                    line.replace(quoted(name), QStringLiteral("&#34;<A HREF='%1.htm'>%1</A>&#34;").arg(link));
                } else if (token.contains(QLatin1String(".RT"))) {
                    const QString link = HtmlText(token);
                    line.replace(quoted(token), QStringLiteral("&#34;<A HREF='%1.htm'>%1</A>&#34;").arg(link));
                } else if (token.contains(QLatin1String("QRY."))) {
                    // a query names no page
                } else if (token.contains(QLatin1String("WORK."))) {
                    // Skips the five characters of "WORK.": "WORK.ORDERS" links to T_ORDERS.htm.
                    const QString table = HtmlText(token.mid(5, 100));
                    line.replace(QStringLiteral("&quot;WORK.") + table + QStringLiteral("&quot;"),
                                 QStringLiteral("&#34;WORK.<A HREF='T_%1.htm'>%1</A>&#34;").arg(table));
                }
            }
        }
        for (const char* word : kSqlWords)
            wrapAll(line, QLatin1String(word), QStringLiteral("<FONT COLOR=\"#FF0000\">"), QStringLiteral("</FONT>"));
        wrapAll(line, QStringLiteral(" DISTINCTROW "), QStringLiteral("<FONT COLOR=\"FF0000\">"),
                QStringLiteral("</FONT>"));
        // Matching is case-sensitive and the colour tags are in capitals, so these words find
        // nothing inside tags added above.
        for (const char* word : kScriptWords)
            wrapAll(line, QLatin1String(word), QStringLiteral("<FONT COLOR=\"0033FF\">"), QStringLiteral("</FONT>"));
        // The widest indent is tried first and only one width is applied; three leading blanks are
        // handled at n = 3. It comes after the colours, since words such as " to " need real
        // blanks to match.
        for (int n = 8; n >= 2; --n) {
            const QString blanks(n, u' ');
            if (line.startsWith(blanks)) {
                line.replace(blanks, QStringLiteral("&nbsp;").repeated(n));
                break;
            }
        }
    }
}

}  // namespace zentra
