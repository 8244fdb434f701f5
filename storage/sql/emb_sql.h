#pragma once
// The operations of the embedded-SQL built-ins on a query: preparing its text from
// declared tokens, giving its parameters values (by position, by name, asked from the
// user or read from a form), running it and telling the caller when the query is to be
// disposed of. Finding queries by name and by handle is the caller's business.
//
// What they need of the application (the dialect, the date value of "SYSDATE", the
// user's answers, form fields, messages, the log) comes in an EmbSqlEnvironment, so
// that tests and headless callers give their own.

#include "platform/format/format_settings.h"

#include <QStringList>

#include <exception>
#include <functional>

namespace zentra {

class TZQuery;
class TZThread;

struct EmbSqlEnvironment {
    QString dialect;       // the main session context's; a query's own dialect comes first
    double dateValue = 0;  // what "SYSDATE" stands for
    FormatSettings format;
    bool interactive = false;
    // The user's answer for a parameter (the prompt); empty when cancelled or headless.
    std::function<QString(const QString& prompt)> ask;
    // A field's value and type code (0 when unknown) from a form: the field of that
    // table ("VADOD" for the company record) or, with an empty table, the field of that
    // name. False when the form has no such field.
    std::function<bool(void* form, const QString& table, const QString& field, QString& value, int& type)> readField;
    std::function<void(const QString& key, const QString& argument)> showUserMessage;
    std::function<void(const std::exception& error)> logException;
    std::function<void(const QString& line)> trace;
};

// The process's part: the format settings, the input dialog while interactive and the
// log. The dialect, the date value, where messages go and how a form's fields are read
// are the running application's, filled in by the caller that holds it.
EmbSqlEnvironment ApplicationEmbSqlEnvironment();

// Value arrays of the built-ins.
namespace emb_sql {
constexpr int kPrepareValues = 10;
constexpr int kParamsValues = 20;
constexpr int kRunValues = 40;
constexpr int kStatementParameters = 21;  // written into the text on SQL Server and Oracle
constexpr int kRunSqlValues = 4;
}  // namespace emb_sql

// The query's parameters by name, in order of first appearance.
QStringList QueryParameterNames(const TZQuery& query);
// Some SQL line holds the text (case-sensitive).
bool SQLTextContains(const TZQuery& query, const QString& text);

// Replaces the query's SQL by the lines: declared tokens numbered from 0 take the
// values by position (none: each is asked for), "_UNPREPARED" clears Prepare,
// declaration lines are dropped, "SYSDATE" and the tokens are replaced in the others.
// A twelfth token, or a token beyond the values, raises and leaves the SQL as it was.
void PrepareQueryText(TZQuery& query, const QStringList& lines, const QStringList* values,
                      const EmbSqlEnvironment& env);

// Every parameter gets a value: asked (once per name) or read from the form's fields.
void FillQueryParams(TZQuery& query, void* form, bool ask, const EmbSqlEnvironment& env);

// The parameters take the values by position (dates per dialect); a query without
// parameters is filled from the form. A parameter beyond the values raises.
void ParamsEmbSQL(TZQuery& query, const QStringList& values, void* callerForm, const EmbSqlEnvironment& env);

// Numbers the markers, gives them the leading non-empty values and opens a SELECT or
// runs any other statement. False when running failed: the message was shown and the
// error logged, the query closed, and the caller is to free it.
bool RunEmbSQL(TZQuery& query, const QStringList& values, void* callerForm, const EmbSqlEnvironment& env);

// Every parameter of that name (case-sensitive) takes the value (a date per dialect).
void TSetParam(TZQuery& query, const QString& name, const QString& value, const EmbSqlEnvironment& env);
// The declaration lines of "[key]" are dropped and "[key]" in the other lines replaced.
void TSetKParam(TZQuery& query, const QString& key, const QString& value);
// Opens a SELECT or runs any other statement; a failing statement stays in LastError.
// False when something else failed: the message was shown, the error logged, the query
// closed, and the caller is to free it.
bool TExecute(TZQuery& query, const EmbSqlEnvironment& env);

// The lines of the saved query <resources>/<name>.qr with "SYSDATE" replaced; empty
// when there is no such file.
QStringList SavedQueryLines(const QString& name, TZThread* context, const EmbSqlEnvironment& env);

// Close and finish, errors ignored: what precedes freeing a query.
void CloseAndFinish(TZQuery& query);

}  // namespace zentra
