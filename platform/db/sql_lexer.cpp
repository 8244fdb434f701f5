/*
 * Cuts SQL text into tokens that follow one another without gaps, so joining their texts gives the
 * input back. lexSql has no error result: an unclosed quote, bracket or comment runs to the end of
 * the text, and a character no other rule takes becomes a Symbol. Tokens hold positions only, so
 * unquoted and nameOf must get the same text that was lexed.
 */
#include "platform/db/sql_lexer.h"

namespace zentra::db {

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'@' || c == u'$';
}
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'$';
}

// "#" opens a date literal only when what follows up to the next "#" looks like one.
qsizetype hashDateEnd(QStringView s, qsizetype i)
{
    if (i + 1 >= s.size() || !s[i + 1].isDigit())
        return -1;
    // The closing "#" must lie within 39 characters of the opening one. For "#1/2/2026#" at i = 0
    // it is found at 9 and the answer is 10, the position just after it.
    for (qsizetype j = i + 1; j < s.size() && j < i + 40; ++j) {
        const QChar c = s[j];
        if (c == u'#')
            return j + 1;
        if (!(c.isDigit() || c == u'/' || c == u'-' || c == u'.' || c == u':' || c == u' ' || c == u'A' || c == u'P'
              || c == u'M' || c == u'a' || c == u'p' || c == u'm'))
            return -1;
    }
    return -1;
}

}  // namespace

std::vector<SqlToken> lexSql(QStringView s)
{
    std::vector<SqlToken> out;
    out.reserve(s.size() / 3 + 4);
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Each branch must move i on by at least one character, or the loop would not end.
    while (i < n) {
        const qsizetype start = i;
        const QChar c = s[i];
        SqlToken::Kind kind = SqlToken::Symbol;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            kind = SqlToken::Space;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
            kind = SqlToken::Space;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
            kind = SqlToken::Space;
        } else if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            ++i;
            while (i < n) {
                if (s[i] == close) {
                    // A doubled quote is content: 'it''s' is one token of 7 characters. Brackets
                    // have no such escape here, so the first "]" closes the name.
                    if (i + 1 < n && s[i + 1] == close && close != u']') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = c == u'\'' ? SqlToken::SingleText : c == u'"' ? SqlToken::DoubleText : SqlToken::Bracketed;
        } else if (c == u'#' && hashDateEnd(s, i) > 0) {
            i = hashDateEnd(s, i);
            kind = SqlToken::HashDate;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && (s[i].isDigit() || s[i] == u'.'))
                ++i;
            // An exponent counts only with a digit behind it: "1e+5" is one number, while "2e"
            // gives the number 2 and the word e.
            if (i < n && (s[i] == u'e' || s[i] == u'E') && i + 1 < n
                && (s[i + 1].isDigit()
                    || ((s[i + 1] == u'+' || s[i + 1] == u'-') && i + 2 < n && s[i + 2].isDigit()))) {
                i += 2;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            kind = SqlToken::Number;
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            kind = SqlToken::Word;
        } else if (c == u':' && i + 1 < n && isWordStart(s[i + 1]) && s[i + 1] != u'@') {
            ++i;
            while (i < n && isWordChar(s[i]))
                ++i;
            kind = SqlToken::NamedParam;
        } else {
            ++i;
            if (i < n) {
                const QChar d = s[i];
                // Taking "::" whole keeps its second colon from opening a parameter: "a::b" would
                // otherwise give ":" and the parameter ":b".
                if ((c == u'<' && (d == u'=' || d == u'>')) || (c == u'>' && d == u'=') || (c == u'!' && d == u'=')
                    || (c == u'|' && d == u'|') || (c == u':' && d == u':'))
                    ++i;
            }
        }
        out.push_back({kind, start, i - start});
    }
    return out;
}

QString unquoted(QStringView sql, const SqlToken& t)
{
    const QStringView body = t.text(sql);
    if (t.kind == SqlToken::HashDate)
        return body.mid(1, body.size() - 2).toString();
    if (t.kind != SqlToken::SingleText && t.kind != SqlToken::DoubleText && t.kind != SqlToken::Bracketed)
        return body.toString();
    const QChar close = t.kind == SqlToken::Bracketed ? QChar(u']') : body[0];
    QStringView inner = body.mid(1);
    // A token left unclosed at the end of the text may have no closing mark to remove.
    if (inner.endsWith(close))
        inner.chop(1);
    if (t.kind == SqlToken::Bracketed)
        return inner.toString();
    QString out = inner.toString();
    // Undoes the doubling that lexSql let pass as content: 'it''s' becomes it's.
    out.replace(QString(2, close), QString(close));
    return out;
}

QString nameOf(QStringView sql, const SqlToken& t)
{
    return t.kind == SqlToken::Word ? t.text(sql).toString() : unquoted(sql, t);
}

}  // namespace zentra::db
