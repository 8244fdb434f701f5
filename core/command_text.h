#pragma once
// Command texts built from values (a field's value, a menu caption, a saved filter's
// title): every value goes into the text as a string literal of the script language, so
// that no value can end the literal, start another statement or add a line.

#include <QString>
#include <QStringList>

namespace zentra {

// The value between double quotes. An inner double quote is doubled (the lexer keeps the
// pair inside the literal) and a line break, which would end the literal and begin a new
// statement, becomes a blank.
QString ScriptLiteral(const QString& value);

// "call Name(a,b,...)" with every argument a literal; `separators` gives the text between
// arguments i and i+1 (default ","), for the commands whose first arguments are separated
// by ";".
QString CallCommandText(const QString& name, const QStringList& arguments, const QStringList& separators = {});

// A value inside single quotes of an SQL text: inner quotes doubled.
QString SqlTextLiteral(const QString& value);

}  // namespace zentra
