#pragma once
// The texts of the generated help: field type names, script lines turned into linked and
// coloured HTML, and the lists of forms a script or command refers to. Every text taken
// from the application is HTML-escaped (the web pages' escaping) before it is marked up.

#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

// Forms found in scripts and commands, as three parallel lists compared without regard
// to case: the form file ("ORDERS.FM"), its mode text and its data source ("WORK.ORDERS").
struct FoundForms {
    QStringList forms, modes, sources;
    bool Holds(const QString& form) const { return forms.contains(form, Qt::CaseInsensitive); }
    void Add(const QString& form, const QString& mode, const QString& source);
    void Clear() { forms.clear(), modes.clear(), sources.clear(); }
};

// The type name of a field type code ("String" for 1); empty above 37.
QString FieldTypeName(int code);

// Splits a script or command line into its tokens (string literals without quotes): the
// script lexer's splitter.
using TokenSplitter = std::function<QStringList(const QString& line)>;
// The tokens in an array of 1001 places, those past the last token empty; a line the
// splitter refuses gives an empty array.
QStringList TokenArray(const TokenSplitter& split, const QString& line);

// The value of the option "N" of a form reference ("ORDERS.FM;x" gives "ORDERS.FM").
QString FormNameOf(const QString& token);

// The lines escaped, the forms, reports and tables they open linked (adding the forms to
// `found`), the words of SQL and of scripts coloured, leading blanks kept.
void ScriptToHtml(QStringList& lines, FoundForms& found, const TokenSplitter& split);

}  // namespace zentra
