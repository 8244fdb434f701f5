#pragma once
// Splits SQL text into tokens, enough to rewrite it safely: texts in quotes, names in
// brackets, date literals between "#" and comments are single tokens, so nothing inside
// them is ever taken for a keyword, an operator or a parameter.

#include <QString>
#include <QStringView>

#include <vector>

namespace zentra::db {

struct SqlToken {
    enum Kind {
        Space,  // blanks, line breaks and comments
        Word,   // names and keywords, "@@IDENTITY" included
        Number,
        SingleText,  // 'text'
        DoubleText,  // "text"
        Bracketed,   // [name]
        HashDate,    // #12/31/2026#
        NamedParam,  // :name
        Symbol,      // operators and punctuation, one or two characters
    };
    Kind kind;
    qsizetype pos;
    qsizetype len;

    QStringView text(QStringView sql) const { return sql.mid(pos, len); }
    bool is(QStringView sql, QLatin1StringView word) const
    {
        return (kind == Word || kind == Symbol) && text(sql).compare(word, Qt::CaseInsensitive) == 0;
    }
};

std::vector<SqlToken> lexSql(QStringView sql);

// The content of a quoted or bracketed token, with doubled closing marks undone.
QString unquoted(QStringView sql, const SqlToken& token);

// A name token (bare, bracketed or double-quoted) as the plain name.
QString nameOf(QStringView sql, const SqlToken& token);

}  // namespace zentra::db
