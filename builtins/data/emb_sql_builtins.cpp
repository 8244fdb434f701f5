/*
 * Registers the script commands and functions that find, prepare, run, close and free embedded SQL
 * queries. A command reaches its query by name, through the list kept by the application's script
 * host, or by handle, through the storage handle map. Where the SQL work needs settings or
 * callbacks, an environment is built for that one call and passed to the storage routine along
 * with the query. The run commands free the query when their routine returns false, so a script
 * must not count on the name or handle afterwards.
 */
#include "builtins/data/emb_sql_builtins.h"

#include "builtins/appl_script_host.h"
#include "builtins/builtin_ports.h"
#include "builtins/forms/form_access.h"
#include "builtins/system/missing_features.h"
#include "core/command_text.h"
#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/number_text.h"
#include "script/builtin_args.h"
#include "script/builtin_signature_up_to.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/procedure.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "storage/sql/emb_sql.h"
#include "storage/sql/sql_dialect.h"
#include "storage/tables/table_builtins.h"

namespace zentra {

namespace {

// A message key for ShowUserMessage, with the query name as its argument, so its spelling must
// stay as the message lookup knows it.
const QString kNoSuchQuery = QStringLiteral("QUERY_DOES_NOT_EXISTS");

// The result of a lookup by name. A null query means nothing was found; otherwise the shared
// pointer keeps the object alive for the whole command, even if its list entry and handle are
// freed meanwhile.
struct NamedQuery {
    std::shared_ptr<TZQuery> query;
    QString handle;
};

// Embedded SQL reads a parameter from the field of that name on the form.
bool readFormField(void* reference, const QString&, const QString& field, QString& value, int& type)
{
    // A reference that yields no form and a form without the field both end in false, with value
    // and type left untouched.
    TDForm* form = LiveForm(reference);
    TEdit1* edit = form ? form->FindFieldEdit(field) : nullptr;
    if (!edit)
        return false;
    value = edit->Source().GetFieldText();
    type = 0;
    return true;
}

// The application's environment: the session's dialect and the application's date value,
// the fields of its forms, the user messages through the engine's host.
EmbSqlEnvironment Environment(ScriptEngine& engine, const TZThread* session)
{
    // The application's defaults come first. The field reader and the user message callback are
    // then always replaced, while trace and logException are filled in only where the defaults
    // leave them empty.
    EmbSqlEnvironment env = ApplicationEmbSqlEnvironment();
    env.readField = readFormField;
    // Under any other script host the dialect and the date value stay as the defaults set them.
    if (ApplScriptHost(engine)) {
        if (session)
            env.dialect = session->SqlFlavour;
        if (const BuiltinPorts& ports = Ports(); ports.DateValue)
            env.dateValue = ports.DateValue();
    }
    env.interactive = engine.host().IsGuiMode();
    // Outside GUI mode nobody can answer a prompt, so the callback for asking is removed.
    if (!env.interactive)
        env.ask = nullptr;
    // This callback and the two below hold the engine by reference, so the environment must not
    // outlive it; the commands build a new one for each call that needs it.
    env.showUserMessage = [&engine](const QString& key, const QString& argument) {
        engine.host().ShowUserMessage(key, argument);
    };
    if (!env.trace)
        env.trace = [&engine](const QString& line) { engine.host().WriteTrace(line); };
    if (!env.logException)
        env.logException = [&engine](const std::exception& error) {
            engine.host().LogException(ExceptionMessage(error));
        };
    return env;
}

// A null owner selects the application's own queries.
NamedQuery FindIn(TApplScriptHost& host, ControlRef owner, const QString& name)
{
    NamedQuery found;
    found.query = host.Queries().Find(owner, name, &found.handle);
    return found;
}

// A named query of the application, else of the current form; with `callerForm` also of
// the current form's caller, which then becomes the current form.
NamedQuery FindNamed(ScriptEngine& engine, const QString& name, bool callerForm)
{
    TApplScriptHost* host = ApplScriptHost(engine);
    // Queries can be listed without a name, and an empty argument must not pick one of them.
    if (!host || name.isEmpty())
        return {};
    // The application comes first and hides the form: if both own a query named Q1, the
    // application's is returned and the form's cannot be reached by this lookup.
    if (NamedQuery found = FindIn(*host, nullptr, name); found.query)
        return found;
    const ControlRef current = host->CurrentForm();
    if (!current)
        return {};
    if (NamedQuery found = FindIn(*host, current, name); found.query)
        return found;
    if (!callerForm)
        return {};
    // The switch comes before the search, so it stands whether or not the caller has the query.
    // Commands that must leave the current form alone pass false for callerForm.
    const ControlRef caller = host->ParentForm(current);
    host->SetCurrentForm(caller);
    return caller ? FindIn(*host, caller, name) : NamedQuery{};
}

// A query given by handle: a text that is no whole number is a script error; a handle
// of no live query gives none.
template <class Call>
std::shared_ptr<TZQuery> QueryByHandle(const Call& call, QString& handle)
{
    // The number is turned back into text so that the map is asked for the plain decimal form. The
    // caller gets that same text and can free the query with it.
    handle = QString::number(StrictIntArg(call, 0));
    return storage_handles::Find<TZQuery>(handle);
}

// Goes through the host's list when there is one, so that the entry disappears together with the
// query. Without such a host the query is closed, finished and released directly.
void FreeQuery(ScriptEngine& engine, const QString& handle)
{
    if (TApplScriptHost* host = ApplScriptHost(engine)) {
        host->Queries().Free(handle);
        return;
    }
    if (const auto query = storage_handles::Find<TZQuery>(handle))
        CloseAndFinish(*query);
    storage_handles::Release(handle);
}

// The answer depends on the current form at the moment of the call, so a change of the current
// form beforehand changes it too.
ControlRef CallerForm(ScriptEngine& engine)
{
    ScriptHost& host = engine.host();
    return host.ParentForm(host.CurrentForm());
}

// The owner RunSQL gives its query: an object scripts can name, else the application.
ControlRef OwnerByHandle(ScriptEngine& engine, const CommandCall& call)
{
    // Zero skips the lookup, and an id the engine does not know also gives null, which the query
    // list takes as the application. A text that is no whole number raises an error instead of
    // falling back.
    const qint64 id = StrictIntArg(call, 0);
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    if (id != 0 && engine.objects().Lookup(QString::number(id), object, cls))
        return object;
    return nullptr;
}

// For AccessReport the message reads "AccessReport: Microsoft Access is not available in this
// version".
[[noreturn]] void NotAvailable(const QString& builtin, const QString& tool)
{
    throw EScriptError(QStringLiteral("%1: %2 is not available in this version").arg(builtin, tool));
}

void RegisterNamedQueryCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    c.add(QStringLiteral("PrepareEmbSQL"), UpTo(Takes(Text), Text, 10), [](CommandCall& call) {
        const NamedQuery found = FindNamed(call.engine, call.args.at(0), false);
        // An unknown name is passed over in silence here, whereas ParamsEmbSQL and RunEmbSQL
        // report it to the user.
        if (!found.query)
            return;
        const QStringList values = call.args.texts(1, emb_sql::kPrepareValues);
        // Copied first, so that the source lines stay as they are whatever PrepareQueryText does
        // to the query's own text.
        const QStringList lines = found.query->SQL;
        PrepareQueryText(*found.query, lines, &values, Environment(call.engine, call.session));
    });
    c.add(QStringLiteral("ParamsEmbSQL"), UpTo(Takes(Text), Text, 20), [](CommandCall& call) {
        const NamedQuery found = FindNamed(call.engine, call.args.at(0), false);
        if (!found.query) {
            call.engine.host().ShowUserMessage(kNoSuchQuery, call.args.at(0));
            return;
        }
        ParamsEmbSQL(*found.query, call.args.texts(1, emb_sql::kParamsValues), CallerForm(call.engine),
                     Environment(call.engine, call.session));
    });
    c.add(QStringLiteral("RunEmbSQL"), UpTo(Takes(Text), Text, 40), [](CommandCall& call) {
        // Only this command passes true and so also searches the form that called the current one.
        const NamedQuery found = FindNamed(call.engine, call.args.at(0), true);
        if (!found.query) {
            call.engine.host().ShowUserMessage(kNoSuchQuery, call.args.at(0));
            return;
        }
        // A false result removes the query from the list and the handle map; `found` still holds
        // the object while that happens.
        if (!RunEmbSQL(*found.query, call.args.texts(1, emb_sql::kRunValues), CallerForm(call.engine),
                       Environment(call.engine, call.session)))
            FreeQuery(call.engine, found.handle);
    });
    c.add(QStringLiteral("CloseEmbSQL"), Takes(Text), [](CommandCall& call) {
        TApplScriptHost* host = ApplScriptHost(call.engine);
        const ControlRef form = call.engine.host().CurrentForm();
        // Only the current form's queries are searched. An application query of the same name is
        // not closed but reported as missing, and so is any name when there is no current form.
        const NamedQuery found = host && form ? FindIn(*host, form, call.args.at(0)) : NamedQuery{};
        if (!found.query) {
            call.engine.host().ShowUserMessage(kNoSuchQuery, call.args.at(0));
            return;
        }
        // Closing keeps the query's name and handle, so it can still be looked up later. A query
        // that is not open is left alone without a message.
        if (found.query->IsOpen()) {
            found.query->Close();
            found.query->Finish();
        }
    });
    c.add(QStringLiteral("FreeEmbSQL"), Takes(Text), [](CommandCall& call) {
        const QString text = call.args.at(0);
        const qint64 id = HandleArg(text);
        // The argument may be a handle or a name, and a live handle wins: while handle 12 is live,
        // the text 12 frees that query even if another one is named 12.
        if (id != 0) {
            const QString handle = QString::number(id);
            if (storage_handles::Find<TZQuery>(handle)) {
                FreeQuery(call.engine, handle);
                return;
            }
        }
        // A number that is no live handle also gets here, since it may still be a name. If no
        // query has that name either, nothing happens.
        if (const NamedQuery found = FindNamed(call.engine, text, false); found.query)
            FreeQuery(call.engine, found.handle);
    });
    c.add(QStringLiteral("NameEmbSQL"), Takes(Text), [](CommandCall& call) {
        TApplScriptHost* host = ApplScriptHost(call.engine);
        if (!host || !call.procedure || !call.procedure->defaultQuery())
            return;  // from a command text there is no procedure's query to name
        const QString handle = TApplScriptHost::QueryHandle(call.procedure->defaultQuery());
        // Renaming stays within the query's owner and frees another query there that already has
        // the name, so the latest query named this way wins.
        if (!handle.isEmpty())
            host->Queries().Rename(handle, call.args.at(0));
    });
    c.add(QStringLiteral("AssignQuery"), Takes(Text, Text), [](CommandCall& call) {
        TApplScriptHost* host = ApplScriptHost(call.engine);
        if (!host)
            return;
        const EmbSqlEnvironment env = Environment(call.engine, call.session);
        TZThread* context = &CallSession(call);
        auto query = std::make_shared<TZQuery>(context);
        query->UseClientMode();
        query->SQL = SavedQueryLines(call.args.at(1), context, env);
        // With false, a name this owner already uses makes Add throw before the new query gets a
        // handle. The query is only listed here, not activated as in RunSQL.
        host->Queries().Add(std::move(query), host->QueryOwner(host->CurrentForm()), call.args.at(0), false);
    });
    c.add(QStringLiteral("RunSQL"), UpTo(Takes(Handle, Text, Text), Text, 4), [](CommandCall& call) {
        TApplScriptHost* host = ApplScriptHost(call.engine);
        if (!host)
            return;
        const ControlRef owner = OwnerByHandle(call.engine, call);
        const EmbSqlEnvironment env = Environment(call.engine, call.session);
        TZThread* context = &CallSession(call);
        auto query = std::make_shared<TZQuery>(context);
        query->UseClientMode();
        query->SQL = SavedQueryLines(call.args.at(2), context, env);
        // The text was only just assigned, so its parameters must be parsed before they are
        // counted.
        query->ParseParams();
        const int parameters = int(QueryParameterNames(*query).size());
        // Checked before the query is listed, so a text with too many parameters leaves no entry
        // or handle behind.
        if (parameters > emb_sql::kRunSqlValues)
            throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(emb_sql::kRunSqlValues));
        // Values start at argument 3, after the owner, the name and the saved query: with two
        // parameters, arguments 3 and 4 fill ParamValues 0 and 1.
        for (int i = 0; i < parameters; ++i)
            query->ParamValues[i] = call.args.at(3 + i);
        // The move below empties `query`, so the object is reached through this reference; from
        // then on the handle map keeps it alive.
        TZQuery& q = *query;
        // Listing comes before activation, so a name already in use is refused before the query is
        // opened.
        host->Queries().Add(std::move(query), owner, call.args.at(1), false);
        q.NormalizeSQL();
        q.Activate(true);
    });
}

// Each of these commands does nothing when the number belongs to no live query, so using a handle
// after its query was freed raises no error.
void RegisterHandleCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    c.add(QStringLiteral("TSetParam"), Takes(Handle, Text, Text), [](CommandCall& call) {
        QString handle;
        if (const auto query = QueryByHandle(call, handle))
            TSetParam(*query, call.args.at(1), call.args.at(2), Environment(call.engine, call.session));
    });
    c.add(QStringLiteral("TSetKParam"), Takes(Handle, Text, Text), [](CommandCall& call) {
        QString handle;
        if (const auto query = QueryByHandle(call, handle))
            TSetKParam(*query, call.args.at(1), call.args.at(2));
    });
    c.add(QStringLiteral("TExecute"), Takes(Handle), [](CommandCall& call) {
        QString handle;
        // The query is freed by the handle text that QueryByHandle wrote, not by the script's raw
        // argument.
        if (const auto query = QueryByHandle(call, handle))
            if (!TExecute(*query, Environment(call.engine, call.session)))
                FreeQuery(call.engine, handle);
    });
    c.add(QStringLiteral("TSetRemote"), Takes(Handle), [](CommandCall& call) {
        QString handle;
        if (const auto query = QueryByHandle(call, handle))
            query->ForceClientMode();
    });
    c.add(QStringLiteral("TPrepare"), Takes(Handle), [](CommandCall& call) {
        QString handle;
        // The same step RunSQL takes just before it activates its query.
        if (const auto query = QueryByHandle(call, handle))
            query->NormalizeSQL();
    });
}

void RegisterQueryFunctions(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    f.add(QStringLiteral("QueryByName"), Takes().Optional({Text}).Returns(Handle), [](FunctionCall& call) {
        call.typeCode = 6;
        // Zero means no query. It stays the result on every path below that finds none, and a
        // missing query raises no error.
        call.result = QStringLiteral("0");
        const QString name = call.args.at(0);
        if (name.isEmpty()) {
            // The query of the procedure's last unnamed "start_sql" block.
            if (call.procedure && call.procedure->defaultQuery()) {
                const QString handle = TApplScriptHost::QueryHandle(call.procedure->defaultQuery());
                // The query may have been freed since its block ran, so the handle is given out
                // only while the map still knows it.
                if (!handle.isEmpty() && storage_handles::Find<TZQuery>(handle))
                    call.result = handle;
            }
            return;
        }
        if (const NamedQuery found = FindNamed(call.engine, name, false); found.query)
            call.result = found.handle;
    });
    f.add(QStringLiteral("error_message"), Takes(Handle).Returns(Text), [](FunctionCall& call) {
        QString handle;
        const auto query = QueryByHandle(call, handle);
        // Unlike the handle commands, this raises when there is no live query, so that a script
        // cannot mistake a missing query for one without an error.
        if (!query)
            throw EScriptError(QStringLiteral("error_message: %1 is no query").arg(call.args.at(0)));
        call.result = query->LastError;
    });
}

void RegisterUserInterfaceTools(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    // The saved query of the top form's current record opens as a browse of its rows.
    c.add(QStringLiteral("ShowQuery"), Takes(), [](CommandCall& call) {
        // Each step passes null on when something is missing: no form, no data group, no active
        // rows or no NAME field. The single check of `name` below therefore covers them all.
        TDForm* form = TopRunForm();
        TDataPanel* group = form && !form->DataGroups().empty() ? form->DataGroups().front() : nullptr;
        db::Dataset* rows = group ? group->MainRows() : nullptr;
        db::Field* name = rows && rows->isActive() ? rows->findField(QStringLiteral("NAME")) : nullptr;
        if (!name)
            throw EScriptError(QStringLiteral("ShowQuery: the top form shows no saved query"));
        // The browse opens in the session of the call that asked for it.
        call.engine.RunCommandText(CallCommandText(QStringLiteral("OpenFormTop"),
                                                   {QStringLiteral("ptBrowse"), QString(),
                                                    QStringLiteral("QRY.") + name->asString(), QStringLiteral("1")}),
                                   static_cast<ControlRef>(form), call.session);
    });
    // Access macros run only on an Access database; other dialects ignore them.
    for (const QString& name : {QStringLiteral("AccessReport"), QStringLiteral("AccessCommand")})
        c.add(name, Takes(Text), [name](CommandCall& call) {
            // The lambda holds its own copy of the name, because the list the loop runs over is
            // gone by the time a script calls the command.
            if (call.engine.host().DbModel(&CallSession(call)) == dialect::MsAccess)
                NotAvailable(name, QStringLiteral("Microsoft Access"));
        });
}

}  // namespace

void RegisterEmbSqlBuiltins(ScriptEngine& engine)
{
    // The groups register different names and do not depend on one another, so their order is
    // free.
    RegisterNamedQueryCommands(engine);
    RegisterHandleCommands(engine);
    RegisterQueryFunctions(engine);
    RegisterUserInterfaceTools(engine);
}

}  // namespace zentra
