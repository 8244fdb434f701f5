#pragma once
// Pieces of SQL text built from names and values. Values of text columns stand between
// single quotes with inner quotes doubled; a value placed without quotes must be a
// number; a name placed between brackets must not close the bracket itself. Anything
// else raises, so outside input never changes the statement around it.

#include <QString>

namespace zentra::sql {

// 'text' with every inner single quote doubled.
QString QuoteText(const QString& text);

// Whether `text` is a plain SQL number: optional sign, digits, optional "." and
// digits, optional exponent.
bool IsNumber(const QString& text);
// `text` itself when it is a plain SQL number; otherwise raises zentra::Exception.
QString NumberText(const QString& text);

// "[" name "]"; raises zentra::Exception for an empty name or one holding a bracket.
QString Bracketed(const QString& name);

}  // namespace zentra::sql
