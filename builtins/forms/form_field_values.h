#pragma once
// Field values of run-time forms for scripts, and the item lists of data-entry fields:
// getfprevfield (a field of the top form, of a named form or of a form by handle, climbing
// to the forms that called it), the list commands CbLoad, CbLoadDataFields and
// CbLoadFromTBL, and three small text operations on option strings and display values
// that the form opener, the lists and the generators share. Registering them also lets
// forms read the queries their code declared ("start_sql") as their datasets.

#include <QString>

namespace zentra {

class FormRuntime;
class ScriptEngine;
class TDForm;
struct FormatSettings;

// A field's value text on a form: `form`, else the newest form whose first data group
// shows table `formName`, else the top form; unbound fields before the main table's
// columns; not found there, the forms that called it in turn. "VADOD" names the company
// record, which sessions do not keep. `type` is the column's type code, 0 for an unbound
// field or nothing found. Never raises.
QString FormFieldValue(FormRuntime& forms, TDForm* form, const QString& formName, const QString& field, int& type);

// The value of `key` in options "KEY=value;KEY=value;...": the first item for "N", "RS"
// and the empty key, else the text after the first "key=" up to the next ";" (at most
// 1000 characters); trailing blanks are dropped for "D" and "N".
QString GetOptionValue(const QString& options, const QString& key);
// The text before the last `c`; empty when there is none.
QString TextBeforeLastChar(const QString& text, QChar c);
// The display text of a value: a date-time (type 11) in the application's format; a
// non-empty value with a "%" format as a formatted number. False when it does not convert.
bool FormatValueText(const QString& value, const QString& format, int fieldType, const FormatSettings& settings,
                     QString& text);

// getfprevfield, CbLoad, CbLoadDataFields and CbLoadFromTBL on `forms`.
void RegisterFormFieldValueBuiltins(ScriptEngine& engine, FormRuntime& forms);

}  // namespace zentra
