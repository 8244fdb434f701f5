/*
 * Turns embedded SQL lines into a runnable query: declared tokens are written into the text,
 * parameters get values, and the statement is opened or executed. The steps share the TZQuery
 * itself, its SQL lines and its ParamValues, where a value's index is the position of its name in
 * QueryParameterNames; changes to the text therefore belong before values are set by position.
 * Answers, form fields, messages and log lines go through the EmbSqlEnvironment, whose unset
 * callbacks are skipped. A std::exception while running is reported through RunFailed and becomes
 * false.
 */
#include "storage/sql/emb_sql.h"

#include "core/config/wheel_scrolling.h"
#include "core/context/gui_mode.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/parameters.h"
#include "platform/format/date_text.h"
#include "platform/format/number_text.h"
#include "storage/query/zquery.h"
#include "storage/sql/emb_sql_text.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_literal.h"
#include "storage/tables/table_builtins.h"

#include <QCoreApplication>
#include <QThread>

namespace zentra {

namespace {

const QString kParameterCaption = QStringLiteral("ΠΑΡΑΜΕΤΡΟΣ");
const QString kDataReceivingError = QStringLiteral("ERROR_IN_DATA_RECEIVING");

[[noreturn]] void RaiseIndex(int index)
{
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

QString Ask(const EmbSqlEnvironment& env, const QString& prompt)
{
    return env.ask ? env.ask(prompt) : QString();
}

void ShowMessage(const EmbSqlEnvironment& env, const QString& key, const QString& argument = {})
{
    if (env.showUserMessage)
        env.showUserMessage(key, argument);
}

void Log(const EmbSqlEnvironment& env, const std::exception& error)
{
    if (env.logException)
        env.logException(error);
}

void Trace(const EmbSqlEnvironment& env, const QString& line)
{
    if (env.trace)
        env.trace(line);
}

// The dialect dates are written for: the query's own, else the application's.
QString DialectOf(const TZQuery& query, const EmbSqlEnvironment& env)
{
    return query.Dialect.isEmpty() ? env.dialect : query.Dialect;
}

// Pads the list with empty texts up to the index: index 2 on an empty list leaves two empty
// entries before the value.
void SetParamValue(TZQuery& query, int index, const QString& value)
{
    while (query.ParamValues.size() <= index)
        query.ParamValues << QString();
    query.ParamValues[index] = value;
}

// The failure of running the query: shown, logged, and the query closed for freeing.
void RunFailed(TZQuery& query, const std::exception& error, const EmbSqlEnvironment& env, bool traceSql)
{
    // The SQL is traced before closing, and closing lets no std::exception out, so the callers'
    // catch blocks can go on to return false.
    ShowMessage(env, kDataReceivingError);
    Log(env, error);
    if (traceSql)
        Trace(env, query.SqlText());
    CloseAndFinish(query);
}

// A field value converted by the field's type code; false for a type that sets nothing.
bool ConvertByType(const QString& text, int type, const QString& dialect, const FormatSettings& format,
                   QString& converted)
{
    switch (type) {
    case 1:
    case 24: converted = text; return true;
    case 3:
    case 14: converted = QString::number(StrToInt64Safe(text, 0)); return true;
    case 6:
    case 8: {
        double value = 0;
        // Text that does not parse becomes 0 rather than an error; the date case below does the
        // same and passes 0 on to SqlDateLiteral.
        if (!TryStrToFloat(text, value, format))
            value = 0;
        converted = FloatToStr(value, format);
        return true;
    }
    case 9:
    case 11: {
        double date = 0;
        if (!TryStrToDate(text, date, format))
            date = 0;
        converted = sql::SqlDateLiteral(dialect, date, format, sql::ProcessFormatSettings());
        return true;
    }
    // `converted` is left alone, and FillParams then sets nothing for that parameter.
    default: return false;
    }
}

void FillParams(TZQuery& query, void* form, bool ask, const EmbSqlEnvironment& env, const QStringList& fieldNames);

}  // namespace

EmbSqlEnvironment ApplicationEmbSqlEnvironment()
{
    EmbSqlEnvironment env;
    env.format = AppFormatSettings();
    env.interactive = IsGuiMode();
    // The dialog lives on the main thread; a script on another thread gets no answer.
    if (env.interactive)
        env.ask = [](const QString& prompt) {
            const QCoreApplication* app = QCoreApplication::instance();
            if (!app || QThread::currentThread() != app->thread())
                return QString();
            return UserAtScreen().InputText(kParameterCaption, prompt, QString());
        };
    env.logException = [](const std::exception& error) { LogError(error); };
    env.trace = [](const QString& line) { LogTrace(line); };
    return env;
}

QStringList QueryParameterNames(const TZQuery& query)
{
    // Names that differ only in case count once, in the spelling met first: ":Code, :Qty, :CODE"
    // gives Code and Qty, so Qty has index 1 in ParamValues.
    QStringList names;
    for (const QString& name : db::parseParameters(query.SqlText()).names)
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    return names;
}

bool SQLTextContains(const TZQuery& query, const QString& text)
{
    for (const QString& line : query.SQL)
        if (line.contains(text))
            return true;
    return false;
}

void PrepareQueryText(TZQuery& query, const QStringList& lines, const QStringList* values, const EmbSqlEnvironment& env)
{
    WheelScrollingOff wheel;
    QStringList tokens, tokenValues;
    bool unprepared = false;
    // The first pass collects tokens and values without touching the query, so an index error
    // raised here leaves its SQL and Prepare as they were.
    for (const QString& line : lines) {
        if (!emb_sql::IsDeclarationLine(line))
            continue;
        const QString token = emb_sql::DeclaredToken(line);
        if (token == emb_sql::kUnprepared) {
            // Takes no number and so uses up no value: [A], the unprepared mark and [B] with the
            // values 1 and 2 give [A] 1 and [B] 2.
            unprepared = true;
            continue;
        }
        const int number = int(tokens.size());
        if (number >= emb_sql::kMaxDeclaredTokens)
            RaiseIndex(number);
        if (values && number >= values->size())
            RaiseIndex(number);
        tokens << token;
        tokenValues << (values ? values->at(number) : Ask(env, token));
    }
    if (unprepared)
        query.Prepare = false;
    // The new text is built apart and assigned at the end, which keeps `lines` intact even when
    // the caller passes the query's own SQL.
    QStringList prepared;
    for (const QString& line : lines) {
        if (line.contains(emb_sql::kDeclarationMarker))
            continue;
        QString text = emb_sql::ReplaceSysDate(line, env.dateValue, env.format);
        for (int i = 0; i < tokens.size(); ++i)
            text = emb_sql::SubstituteValue(text, tokens[i], tokenValues[i]);
        prepared << text;
    }
    query.SQL = prepared;
    query.ParseParams();
}

void FillQueryParams(TZQuery& query, void* form, bool ask, const EmbSqlEnvironment& env)
{
    FillParams(query, form, ask, env, {});
}

namespace {

// `fieldNames` counts only when it has one entry per parameter. RunEmbSQL passes the names from
// before numbering, so a parameter now called P0CODE is looked up on the form as CODE; the empty
// list from FillQueryParams falls back to the parameter names.
void FillParams(TZQuery& query, void* form, bool ask, const EmbSqlEnvironment& env, const QStringList& fieldNames)
{
    WheelScrollingOff wheel;
    query.ParseParams();
    const QStringList names = QueryParameterNames(query);
    // The form's fields go by the names the markers had before they were numbered.
    const QStringList& fields = fieldNames.size() == names.size() ? fieldNames : names;
    const QString dialect = DialectOf(query, env);
    // Once the text holds this marker, every parameter read from the form takes the same field,
    // SYNAL of VADOD, and its text goes in unconverted.
    const bool company = SQLTextContains(query, QStringLiteral(":VADOD_SYNAL"));
    // Asked values are copied to later parameters of the same name.
    const auto askOrCopy = [&](int i) {
        for (int earlier = 0; earlier < i; ++earlier)
            if (names[earlier] == names[i]) {
                SetParamValue(query, i, query.ParamValues.value(earlier));
                return;
            }
        SetParamValue(query, i, Ask(env, names[i].left(100)));
    };
    for (int i = 0; i < names.size(); ++i) {
        if (ask) {
            askOrCopy(i);
            continue;
        }
        try {
            QString value;
            int type = 0;
            if (env.interactive && env.readField) {
                QString read;
                int readType = 0;
                const bool found =
                    company ? env.readField(form, QStringLiteral("VADOD"), QStringLiteral("SYNAL"), read, readType)
                            : env.readField(form, QString(), fields[i], read, readType);
                if (found) {
                    value = read;
                    type = company ? 0 : readType;
                }
            }
            // Type 0 covers a field not found, a type the form does not know and the company
            // field: the text goes in as read, empty when there was none.
            if (type == 0) {
                SetParamValue(query, i, value);
                continue;
            }
            QString converted;
            if (ConvertByType(value, type, dialect, env.format, converted))
                SetParamValue(query, i, converted);
        } catch (const std::exception&) {
            // A form read or conversion that throws turns into a question to the user, even when
            // `ask` is false; with no one to ask, the value is empty.
            askOrCopy(i);
        }
    }
}

}  // namespace

void ParamsEmbSQL(TZQuery& query, const QStringList& values, void* callerForm, const EmbSqlEnvironment& env)
{
    query.ParseParams();
    const QStringList names = QueryParameterNames(query);
    if (names.isEmpty()) {
        FillQueryParams(query, callerForm, false, env);
        return;
    }
    const QString dialect = DialectOf(query, env);
    for (int i = 0; i < names.size(); ++i) {
        // The limit is the fixed 20, not the length of `values`: a 21st parameter raises after the
        // first twenty are set, and a short list gives the remaining parameters empty text.
        if (i >= emb_sql::kParamsValues)
            RaiseIndex(i);
        SetParamValue(query, i, emb_sql::DialectParameterValue(values.value(i), dialect, env.format));
    }
}

bool RunEmbSQL(TZQuery& query, const QStringList& values, void* callerForm, const EmbSqlEnvironment& env)
{
    // Has to be taken before numbering, which alters the names the form's fields are known by.
    const QStringList markerNames = db::parseParameters(query.SqlText()).names;  // every occurrence
    emb_sql::NumberParameterMarkers(query.SQL);
    // Counts values up to the first empty one, 40 at most: {"5", "", "7"} gives 1, and a query
    // with three parameters then uses none of them.
    int given = 0;
    while (given < values.size() && given < emb_sql::kRunValues && !values[given].isEmpty())
        ++given;
    query.ParseParams();
    const QStringList names = QueryParameterNames(query);
    const QString dialect = DialectOf(query, env);
    // The values are used only when their count matches the parameters exactly. Otherwise the form
    // is tried in interactive mode, and without a user the run goes on with no values set here.
    if (given == 0 || given != names.size()) {
        if (env.interactive) {
            try {
                FillParams(query, callerForm, false, env, markerNames);
            } catch (const std::exception&) {
                // The values the form could give are all it gets.
            }
        }
    } else if (query.InClientMode()) {
        query.ParamValues = values.mid(0, given);
    } else if (dialect == dialect::MsSqlServer || dialect == dialect::Oracle) {
        // Checked before any literal is written, and outside the try below, so a 22nd parameter
        // raises to the caller instead of returning false.
        if (names.size() > emb_sql::kStatementParameters)
            RaiseIndex(emb_sql::kStatementParameters);
        for (int i = 0; i < names.size(); ++i) {
            // The value stands in quotes, so text in it that looks like a marker, say ':P1X', is
            // not replaced in the later rounds.
            const QString literal = emb_sql::StatementLiteral(values[i], dialect, env.format);
            for (QString& line : query.SQL)
                line = emb_sql::ReplaceMarker(line, u':' + names[i], literal);
        }
        query.ParamValues = values.mid(0, given);
    } else {
        query.ParamValues = values.mid(0, given);
    }

    try {
        if (query.SQL.isEmpty())
            throw Exception(QStringLiteral("The query has no SQL text"));
        // The first line alone decides between opening and executing: a statement whose SELECT
        // appears only from the second line on goes to Execute.
        const QString& first = query.SQL.first();
        if (first.contains(QLatin1String("SELECT")) || first.contains(QLatin1String("select")))
            query.Activate(true);
        else
            query.Execute();
    } catch (const std::exception& error) {
        RunFailed(query, error, env, false);
        return false;
    }
    return true;
}

void TSetParam(TZQuery& query, const QString& name, const QString& value, const EmbSqlEnvironment& env)
{
    query.ParseParams();
    const QStringList names = QueryParameterNames(query);
    const QString text = emb_sql::DialectParameterValue(value, DialectOf(query, env), env.format);
    // The comparison is with the spelling QueryParameterNames kept: for a text with :Code and
    // later :CODE, only the name Code matches.
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == name)
            SetParamValue(query, i, text);
}

void TSetKParam(TZQuery& query, const QString& key, const QString& value)
{
    const QString token = u'[' + key + u']';
    bool declared = false;
    for (const QString& line : query.SQL)
        declared = declared || (emb_sql::IsDeclarationLine(line) && emb_sql::DeclaredToken(line) == token);
    // Without a declaration the SQL stays as it is, even if the token occurs in other lines.
    if (!declared)
        return;
    QStringList lines;
    for (const QString& line : query.SQL) {
        if (emb_sql::IsDeclarationLine(line)) {
            // Declarations of other tokens stay in place, so later calls can set them one by one.
            if (emb_sql::DeclaredToken(line) != token)
                lines << line;
            continue;
        }
        lines << emb_sql::SubstituteValue(line, token, value);
    }
    query.SQL = lines;
}

bool TExecute(TZQuery& query, const EmbSqlEnvironment& env)
{
    const int parameters = int(QueryParameterNames(query).size());
    if (parameters > query.ParamValues.size()) {
        // Parameters without a value stay unset; the run goes on.
        Log(env, Exception(QStringLiteral("List index out of bounds (%1)").arg(query.ParamValues.size())));
        Trace(env, query.SqlText());
    }
    try {
        if (query.SQL.isEmpty())
            throw Exception(QStringLiteral("The query has no SQL text"));
        const QString& first = query.SQL.first();
        // Unlike in RunEmbSQL, SELECT is found in any case here, so "Select" opens the query.
        if (first.toUpper().contains(QLatin1String("SELECT")) || first.contains(QLatin1String("select")))
            query.Activate(true);
        else
            query.ExecuteStatement(false);
    } catch (const std::exception& error) {
        RunFailed(query, error, env, true);
        return false;
    }
    return true;
}

QStringList SavedQueryLines(const QString& name, TZThread* context, const EmbSqlEnvironment& env)
{
    QStringList lines;
    // Of the replacements only SYSDATE is made here; declared tokens stay in the lines for
    // PrepareQueryText or TSetKParam.
    LoadQueryFile(name, lines, context);
    for (QString& line : lines)
        line = emb_sql::ReplaceSysDate(line, env.dateValue, env.format);
    return lines;
}

void CloseAndFinish(TZQuery& query)
{
    try {
        if (query.IsOpen())
            query.Close();
        query.Finish();
    } catch (const std::exception&) {
        // Freeing goes on whatever closing said.
    }
}

}  // namespace zentra
