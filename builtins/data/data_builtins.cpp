/*
 * Binds the storage layer's functions to script names in the engine's command and function tables.
 * Handlers take the session, and where needed the engine and procedure, from the call and capture
 * nothing themselves. Objects travel through scripts as handles in text form: the opening
 * functions return them, and the closing, moving and saving commands take them back. Exceptions
 * from the storage layer leave the handler, except in CloseTable and TSetUniqueField.
 */
#include "builtins/data/data_builtins.h"

#include "builtins/data/table_object_handles.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "script/builtin_args.h"
#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/script_error.h"
#include "storage/query/param_lookup.h"
#include "storage/query/persisted_datasets.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/conn_tables.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/table_builtins_datasets.h"

namespace zentra {

namespace {

// An object argument converted strictly: a text that is no whole number is a script error
// naming the command.
QString StrictHandle(const CommandCall& call, int index)
{
    // The number is turned back into text because the storage functions take handles as text.
    return QString::number(StrictIntArg(call, index));
}

// Hands the message to the engine's host, so a handler can record a failure and let the script go
// on.
void LogFailure(ScriptEngine& engine, const std::exception& error)
{
    engine.host().LogException(ExceptionMessage(error));
}

void RegisterStatementBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    // Rest accepts any number of text arguments, and joined makes one statement of the call.count
    // that were passed. SelectFrom below does the same for queries.
    c.add(QStringLiteral("ExecuteSQL"), Takes().Rest(Text),
          [](CommandCall& call) { ExecuteSQL(call.args.joined(call.count), call.session); });
    // The table, its key value, then up to eight field and value pairs.
    const auto update = [](CommandCall& call) {
        // The pairs begin at index 2, behind the table and the key value; 16 texts make eight
        // pairs.
        UpdateTable(call.args.at(0), call.args.at(1), call.args.texts(2, 16), call.session);
    };
    // Both names share one handler, so a change to it affects UpdateTable and UpdateField alike.
    c.add(QStringLiteral("UpdateTable"), UpTo(Takes(Text, Text), Text, 16), update);
    c.add(QStringLiteral("UpdateField"), UpTo(Takes(Text, Text), Text, 16), update);

    auto& f = engine.functions();
    f.add(QStringLiteral("SelectFrom"), Takes().Rest(Text).Returns(Text),
          [](FunctionCall& call) { call.result = SelectFrom(call.args.joined(call.count), call.session); });
    f.add(QStringLiteral("SelectIdentity"), Takes().Returns(Whole),
          [](FunctionCall& call) { call.result = SelectIdentity(call.session); });
    f.add(QStringLiteral("SelectLastId"), Takes(Text).Returns(Whole),
          [](FunctionCall& call) { call.result = SelectLastId(call.args.at(0), call.session); });
    // There is no key argument here, so the field and value pairs already begin at index 1.
    f.add(QStringLiteral("InsertInto"), UpTo(Takes(Text), Text, 16).Returns(Whole),
          [](FunctionCall& call) { call.result = InsertInto(call.args.at(0), call.args.texts(1, 16), call.session); });
}

void RegisterTableBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    // Every function here that returns a handle passes it through KeepWithRun together with the
    // calling procedure. The datasets from OpenTable, OpenConnTable and OpenClientTable carry the
    // same type code, while a connection has its own.
    f.add(QStringLiteral("OpenTable"), Takes(Text).Returns(Handle), [](FunctionCall& call) {
        call.result = KeepWithRun(OpenTable(call.args.at(0), call.session), call.procedure);
        call.typeCode = 6;
    });
    f.add(QStringLiteral("SaveToClientDataSet"), Takes(Handle).Optional({Flag}).Returns(Handle),
          [](FunctionCall& call) {
              // The handle is passed on as the script gave it. StrictHandle works on a
              // CommandCall, so it serves the commands and not the functions.
              call.result =
                  KeepWithRun(SaveToClientDataSet(call.args.at(0), call.args.at(1), call.session), call.procedure);
          });

    auto& c = engine.commands();
    c.add(QStringLiteral("CloseTable"), Takes(Handle), [](CommandCall& call) {
        // Converted outside the try block on purpose of the rule above: a text that is no whole
        // number still raises, and only a failure of the closing itself is swallowed.
        const QString handle = StrictHandle(call, 0);
        try {
            CloseTable(handle, call.session);
        } catch (const std::exception&) {
            // Closing a working copy never stops a script.
        }
    });
    // Both handles are converted before TMoveData is entered, so a malformed second handle stops
    // the command before any row is moved.
    c.add(QStringLiteral("TMoveData"), Takes(Handle, Handle),
          [](CommandCall& call) { TMoveData(StrictHandle(call, 0), StrictHandle(call, 1), call.session); });
    // A malformed handle raises, but a failure while setting the field does not stop the script.
    c.add(QStringLiteral("TSetUniqueField"), Takes(Handle), [](CommandCall& call) {
        const QString handle = StrictHandle(call, 0);
        try {
            TSetUniqueField(handle, call.session);
        } catch (const std::exception& error) {
            // Unlike CloseTable, which drops the error, this one leaves an entry in the log.
            LogFailure(call.engine, error);
        }
    });
}

void RegisterLookupBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    // Five or six arguments choose the one- or two-field key.
    f.add(QStringLiteral("LookUp"), Takes(Text, Text, Text, Text, Text).Optional({Text}).Returns(Text),
          [](FunctionCall& call) { call.result = LookUpBuiltin(call.args.texts(0, call.count), call.session); });
    // The result is text although the routine looks up an id, so a script receives it as Text.
    f.add(QStringLiteral("LookUpId"), Takes(Text, Text, Text).Returns(Text), [](FunctionCall& call) {
        call.result = LookUpId(call.args.at(0), call.args.at(1), call.args.at(2), call.session);
    });
    f.add(QStringLiteral("GetApplParameter"), Takes(Text).Returns(Text),
          [](FunctionCall& call) { call.result = GetApplParameter(call.args.at(0), call.session); });
    f.add(QStringLiteral("GetParameter"), Takes(Text).Returns(Text), [](FunctionCall& call) {
        // Reads from the session's Application; a call without a session gives an empty text.
        // GetApplParameter hands the session itself to the storage layer instead.
        call.result = call.session ? GetAppParam(call.session->Application, call.args.at(0)) : QString();
    });
    // The session's schema: its table count, or the name of table i (0-based).
    f.add(QStringLiteral("SysDbGet"), Takes(Text).Optional({Whole}).Returns(Text), [](FunctionCall& call) {
        // The session, its Application and the schema may each be absent. The count is then 0, so
        // a table count reads "0" and every index is out of range.
        const TRdb* schema =
            call.session && call.session->Application ? call.session->Application->Schema.get() : nullptr;
        const int count = schema ? int(schema->tables.size()) : 0;
        const QString what = call.args.at(0);
        // The words are compared exactly, including case: "TableCount1" and "TABLENAME" are the
        // two that are known. Any other word leaves the result as it was.
        if (what == QLatin1String("TableCount1")) {
            call.result = QString::number(count);
        } else if (what == QLatin1String("TABLENAME")) {
            const qint64 i = StrictIntArg(call, 1);
            // Checked while the index is still signed, before the cast to size_t, where -1 would
            // turn into a huge number. With three tables, 0 to 2 pass and 3 raises. The check also
            // keeps a null schema from being dereferenced, because its count is 0.
            if (i < 0 || i >= count)
                throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(i));
            call.result = schema->tables[std::size_t(i)]->name;
        }
    });
}

// Connections a script opens itself, tables on them, and rows saved to files.
void RegisterConnectionBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    f.add(QStringLiteral("OpenDBConnection"), Takes(Text).Returns(Handle), [](FunctionCall& call) {
        // Opening a connection needs only its text and no session, whereas the table functions
        // below also pass the session.
        call.result = KeepWithRun(OpenDBConnectionHandle(call.args.at(0)), call.procedure);
        call.typeCode = 3;
    });
    f.add(QStringLiteral("OpenConnTable"), Takes(Handle, Text).Returns(Handle), [](FunctionCall& call) {
        call.result = KeepWithRun(OpenConnTable(call.args.at(0), call.args.at(1), call.session), call.procedure);
        call.typeCode = 6;
    });
    f.add(QStringLiteral("OpenClientTable"), Takes(Text).Returns(Handle), [](FunctionCall& call) {
        call.result = KeepWithRun(OpenClientTable(call.args.at(0), call.session), call.procedure);
        call.typeCode = 6;
    });

    // These commands catch nothing, so a failure to close or save leaves the handler as an
    // exception, unlike in CloseTable.
    auto& c = engine.commands();
    // The connection is the second argument; the first is not read.
    c.add(QStringLiteral("CloseDBConnection"), Takes(Text, Handle),
          [](CommandCall& call) { CloseDBConnection(StrictHandle(call, 1)); });
    c.add(QStringLiteral("CloseConnTable"), Takes(Handle),
          [](CommandCall& call) { CloseConnTable(StrictHandle(call, 0), call.session); });
    c.add(QStringLiteral("CloseClientTable"), Takes(Handle),
          [](CommandCall& call) { CloseClientTable(StrictHandle(call, 0), call.session); });
    // The handle is checked strictly, while the second argument goes to the storage layer
    // unchanged.
    c.add(QStringLiteral("TSaveToFile"), Takes(Handle, Text),
          [](CommandCall& call) { TSaveToFile(StrictHandle(call, 0), call.args.at(1), call.session); });
}

}  // namespace

void RegisterDataBuiltins(ScriptEngine& engine)
{
    // The groups divide the names by topic only; all of them fill the same two tables of this
    // engine. A built-in placed in another group keeps working under its script name.
    RegisterStatementBuiltins(engine);
    RegisterTableBuiltins(engine);
    RegisterLookupBuiltins(engine);
    RegisterConnectionBuiltins(engine);
}

}  // namespace zentra
