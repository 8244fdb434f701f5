#pragma once
// The texts of embedded queries: parameter declaration lines ("ZENTRA_PARAM <token>"),
// the "SYSDATE" token, values written into SQL text, date values per dialect and the
// numbering of ":" parameter markers.
//
// A value that goes into the text (a declared token's value, a marker written out on
// SQL Server and Oracle) is never spliced raw: inside a quoted literal its quote
// characters are doubled; elsewhere a plain number stands as it is and anything else
// becomes a single-quoted literal.

#include "platform/format/format_settings.h"

#include <QStringList>

namespace zentra::emb_sql {

inline const QString kDeclarationMarker = QStringLiteral("ZENTRA_PARAM");
inline const QString kUnprepared = QStringLiteral("_UNPREPARED");
inline const QString kSysDate = QStringLiteral("SYSDATE");
// A text declares at most this many tokens.
constexpr int kMaxDeclaredTokens = 11;

// The line begins with "ZENTRA_PARAM" at its first character.
bool IsDeclarationLine(const QString& line);
// The rest of a declaration line after the marker, every blank removed.
QString DeclaredToken(const QString& line);

// Every "SYSDATE" replaced by the date value written as a number.
QString ReplaceSysDate(const QString& line, double dateValue, const FormatSettings& format);

// Every occurrence of the token (case-sensitive, no rescanning of what was put in)
// replaced by the value, quoted or escaped for where it stands. An empty token changes
// nothing.
QString SubstituteValue(const QString& line, const QString& token, const QString& value);

// A whole number or a decimal with a point: safe to stand unquoted in SQL.
bool IsPlainNumber(const QString& value);

// The day number of a value that reads as a non-zero date in the short date format.
bool ReadDateValue(const QString& value, const FormatSettings& format, double& date);
// A parameter's value for the dialect: a date becomes "yyyy/mm/dd" on "MSSQLSERVER" and
// the Oracle date text on "ORACLE"; anything else (and every value on "MSACCESS") is
// returned as it is.
QString DialectParameterValue(const QString& value, const QString& dialect, const FormatSettings& format);
// A parameter's value written into the statement on "MSSQLSERVER" and "ORACLE": a date
// as the dialect's date expression, anything else as a quoted literal.
QString StatementLiteral(const QString& value, const QString& dialect, const FormatSettings& format);

// Numbers every ":" outside quoted literals, with one counter for the whole text: the
// text up to and including the colon has each of its colons replaced by ":P<n>". So the
// markers :A and :B on one line become :P1P0A and :P1B, every occurrence a parameter of
// its own, and values match them by position.
void NumberParameterMarkers(QStringList& lines);

// Every occurrence of the marker outside quoted literals and not followed by a letter,
// digit or underscore replaced by the text.
QString ReplaceMarker(const QString& line, const QString& marker, const QString& text);

}  // namespace zentra::emb_sql
