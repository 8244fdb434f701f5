// The built-in functions on data sets held by handle: opening a schema table as a query,
// walking a data set and reading its fields, schema-table seeks and the hooks' texts,
// in-memory tables, text lists, and what a script reads of the forms' data groups.

#include "builtins/data/table_object_functions.h"

#include "builtins/appl_script_host.h"
#include "builtins/builtin_ports.h"
#include "builtins/data/table_object_handles.h"
#include "builtins/forms/script_form_data.h"
#include "builtins/system/agent_commands.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception_message.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "script/builtin_args.h"
#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/sql/conn_tables.h"
#include "storage/sql/db_connection.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/ztable.h"

#include <QRegularExpression>

#include <cmath>

namespace zentra {

namespace {

// The pointer is borrowed from the session's Application, which keeps owning the schema. It is
// null without a session, without an application or without a schema, so a caller tests it before
// looking up a table.
const TRdb* SchemaOf(const TZThread* session)
{
    return session && session->Application ? session->Application->Schema.get() : nullptr;
}

// Null where the engine has no application script host or the host has no form data. The callers
// test for this themselves: AdjustPanelRow raises an error, VSum still answers with a sum of 0,
// and the others leave their result as it stood or at the "0" they set beforehand.
ScriptFormData* FormData(ScriptEngine& engine)
{
    TApplScriptHost* host = ApplScriptHost(engine);
    return host ? host->FormData() : nullptr;
}

// Sets the text and the type code together, so a count or record number never goes out with a type
// code left from elsewhere. A handler that ends in this call needs no typeCode line of its own.
void SetNumber(FunctionCall& call, qint64 value)
{
    call.result = QString::number(value);
    call.typeCode = 6;
}

// Scripts see a flag as the text "1" or "0", so a handler must not put a C++ bool into the result
// directly.
QString Bool(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// A new query on the session (client mode where the server is elsewhere) that builds
// INSERT and UPDATE statements for a table of the schema.
QString OpenApplTable(const QString& tableName, TZThread* session)
{
    const TRdb* schema = SchemaOf(session);
    const TSTable* entry = schema ? schema->FindTable(tableName) : nullptr;
    // One error covers two cases: a name the schema does not have, and a session from which no
    // schema can be reached at all.
    if (!entry)
        throw EScriptError(QStringLiteral("OpenApplTable: the schema has no table %1").arg(tableName));
    auto query = std::make_shared<TZQuery>(session);
    query->UseClientMode();
    // The builder gets the name held by the schema entry, not the text the script passed. Starting
    // the builder on a table is also what makes TSeek treat this query as one being written, so
    // that it adds a key condition instead of queuing a seek.
    query->Builder().StartTable(entry->name);
    return storage_handles::Put(std::move(query));
}

// The field of a data set by name as text; a schema table reads it from whichever rows
// it works on.
QString FieldText(const TableObject& object, const QString& name)
{
    // rows::FieldByName answers with an empty reference for an unknown name; it is turned into an
    // error here, before asString could be called on it. TGetFld, TGetFldNum and TGetMemoFld catch
    // that error and give an empty result, while FByName lets it through to the script.
    if (object.schemaTable) {
        const TFieldRef field = rows::FieldByName(*object.schemaTable, name);
        if (!field)
            throw EScriptError(QStringLiteral("Field '%1' not found").arg(name));
        return field.asString();
    }
    return object.Field(name).asString();
}

// A number field of a data set read as its number, where the field's text is the one the
// number's writer gives with the rows' settings (FloatToStr; the digits of a whole number
// below 1E15): a script's sum takes the number without the text being written and read
// back. False, nothing given, for any other field or value (a schema table's rows, a
// text, a null, a date).
bool GiveFieldNumber(FunctionCall& call, const TableObject& object, const QString& name)
{
    if (object.schemaTable)
        return false;
    // An unknown name is no error at this point. Returning false sends TGetFld on to FieldText,
    // which deals with the missing field in the same way as for other reads.
    db::Field* field = object.FindField(name);
    if (!field)
        return false;
    db::Dataset* rows = object.Rows();
    const db::FieldType type = field->dataType();
    // The declared type is checked before any value is read, so a text field whose content happens
    // to look like a number keeps its exact text, leading zeros included.
    if (type != db::FieldType::Float && !db::isIntegerType(type))
        return false;
    // The value as the rows hold it where they have it at hand, else as a variant.
    db::StoredNumber number = field->storedNumber();
    // Only a double or a 64-bit integer in the variant is taken over. A null or a variant of
    // another type leaves the kind Unknown, so both tests below fail and the caller reads the
    // field as text.
    if (number.kind == db::StoredNumber::Unknown) {
        const QVariant value = field->value();
        if (value.typeId() == QMetaType::Double)
            number = {db::StoredNumber::Float, 0, value.toDouble()};
        else if (value.typeId() == QMetaType::LongLong)
            number = {db::StoredNumber::Integer, value.toLongLong(), 0};
    }
    // Both the value and the declared type must be Float here. A fractional value in an integer
    // field passes neither this test nor the next one and goes the way of text.
    if (number.kind == db::StoredNumber::Float && type == db::FieldType::Float) {
        call.setNumberResult(number.real, rows->formatSettings());
        return true;
    }
    // The limit keeps the result equal to the field's text: a whole number such as 1234 is handed
    // over as 1234.0 and still written as 1234, while one of 1E15 or more is left to the text
    // path. Below the limit the cast to double is also exact.
    if (number.kind == db::StoredNumber::Integer && IsShortWhole(static_cast<double>(number.integer))) {
        call.setNumberResult(static_cast<double>(number.integer), rows->formatSettings());
        return true;
    }
    return false;
}

// 17 whole and 15 decimal digits, zero-filled, with a point.
QString FixedNumberText(double value)
{
    // The sign is taken off first and put back last, so the filling zeros stand behind the minus.
    // For -12.5 the digits are 12.500000000000000, the whole part is filled to 00000000000000012,
    // and the result is -00000000000000012.500000000000000.
    const bool negative = value < 0;
    QString digits = QString::number(std::fabs(value), 'f', 15);
    // QString::number writes a point whatever the machine's locale is, so the split does not
    // depend on the user's decimal separator.
    const qsizetype point = digits.indexOf(u'.');
    // Filling only lengthens: a whole part of more than 17 digits is kept entire, and the text is
    // then longer than the usual 33 characters (34 with a minus).
    digits = digits.left(point).rightJustified(17, u'0') + digits.mid(point);
    return negative ? u'-' + digits : digits;
}

// The handlers that create an object follow one path: the object goes into storage_handles as a
// shared pointer, and the new handle passes through KeepWithRun with the calling procedure before
// it becomes the result. A new opener should keep to that order.
void RegisterOpeners(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    // Both names get the same handler, so a change to one changes the other.
    for (const QString& name : {QStringLiteral("OpenApplTable"), QStringLiteral("TableByName")})
        f.add(name, Takes(Text).Returns(Handle), [](FunctionCall& call) {
            call.result = KeepWithRun(OpenApplTable(call.args.at(0), call.session), call.procedure);
            call.typeCode = 6;
        });
    // The table is handed out new, without loading or opening it. LoadDatFile below does both
    // before it gives its handle.
    f.add(QStringLiteral("TCreateClientStart"), Takes(Handle).Returns(Handle), [](FunctionCall& call) {
        call.result = KeepWithRun(storage_handles::Put(std::make_shared<TZFlatTable>()), call.procedure);
        call.typeCode = 6;
    });
    f.add(QStringLiteral("LoadDatFile"), Takes(Text).Returns(Handle), [](FunctionCall& call) {
        auto table = std::make_shared<TZFlatTable>();
        // The file is loaded before the table is opened, and the handle is made last. If either
        // step throws, no handle has been stored and the shared pointer frees the table.
        table->loadFromFile(call.args.at(0));
        table->open();
        call.result = KeepWithRun(storage_handles::Put(std::move(table)), call.procedure);
    });
    f.add(QStringLiteral("TGetConnection"), Takes(Text).Optional({Flag}).Returns(Handle), [](FunctionCall& call) {
        // A failed connection does not stop the script: the message is shown to the user and
        // written to the log, and no handle is put into the result.
        try {
            // The argument names a file that holds the connection settings, not a connection
            // string: sales.udl becomes FILE NAME=sales.udl.
            auto connection = OpenDBConnection(QStringLiteral("FILE NAME=") + call.args.at(0));
            // The conversion to shared_ptr<TDBConnection> fixes the type the object is stored
            // under, which is the type GetDBConnTableNames asks for when it looks the handle up.
            call.result = KeepWithRun(storage_handles::Put(std::shared_ptr<TDBConnection>(std::move(connection))),
                                      call.procedure);
        } catch (const std::exception& error) {
            call.engine.host().ShowUserMessage(QStringLiteral("ERROR_IN_CONNECTION"), ExceptionMessage(error));
            call.engine.host().LogException(ExceptionMessage(error));
        }
    });
    // A server action that has no built-in of its own, with the user, this computer, the
    // mode and up to 14 values; the reply message as a handle.
    f.add(QStringLiteral("ExecuteServerFun"), UpTo(Takes(Text), Text, 14).Returns(Handle), [](FunctionCall& call) {
        call.typeCode = 6;
        const BuiltinPorts& ports = Ports();
        TZThread* context = call.session;
        // The send port can be unset, and the request needs the user name from the session and the
        // server address from its application. All three are checked before anything is built, so
        // the later lines use them without further tests.
        if (!ports.SendAgentRequest || !context || !context->Application)
            throw EScriptError(QStringLiteral("ExecuteServerFun: no session to send %1 from").arg(call.args.at(0)));
        QStringList values;
        // Slot 0 is the action's name, so the values start at 1. The loop does not look at
        // call.count: the list has 14 entries even when the script passed fewer, and each value
        // keeps its position.
        for (int i = 1; i <= 14; ++i)
            values << call.args.at(i);
        const QStringList arguments = ExecuteServerParameters(context->UserName, values);
        std::shared_ptr<TCommand> reply = ports.SendAgentRequest(*context, QStringLiteral("SERVER_AG"), call.args.at(0),
                                                                 arguments, context->Application->ServerAddress);
        // No reply gives "0" instead of a handle, so a script has to compare the result with 0
        // before using it as a message.
        call.result = reply ? KeepWithRun(storage_handles::Put(std::move(reply)), call.procedure) : QStringLiteral("0");
    });
    f.add(QStringLiteral("GetDBConnTableNames"), Takes(Handle).Returns(Handle), [](FunctionCall& call) {
        // The lookup is by type as well as by handle, so the handle of a table or a list ends in
        // the error below. The names come back as a QStringList, which GetLstItem and GetLstCount
        // can read.
        const auto connection = storage_handles::Find<TDBConnection>(call.args.at(0));
        if (!connection)
            throw EScriptError(QStringLiteral("GetDBConnTableNames: %1 is no connection").arg(call.args.at(0)));
        call.result = KeepWithRun(storage_handles::Put(std::make_shared<QStringList>(GetDBConnTableNames(*connection))),
                                  call.procedure);
    });
}

void RegisterNavigation(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    f.add(QStringLiteral("TEOF"), Takes(Handle).Returns(Flag), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"TEOF");
        // The handlers here choose between two sources: a schema table answers through the rows
        // functions, other data sets through their own Rows().
        call.result = Bool(o.schemaTable ? rows::Eof(*o.schemaTable) : o.Rows()->eof());
        call.typeCode = 6;
    });
    f.add(QStringLiteral("TBOF"), Takes(Handle).Returns(Flag), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"TBOF");
        call.result = Bool(o.schemaTable ? rows::Bof(*o.schemaTable) : o.Rows()->bof());
        call.typeCode = 6;
    });
    f.add(QStringLiteral("TRecordCount"), Takes(Handle).Returns(Whole), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"TRecordCount");
        SetNumber(call, o.schemaTable ? rows::RecordCount(*o.schemaTable) : o.Rows()->recordCount());
    });
    f.add(QStringLiteral("TFieldCount"), Takes(Handle).Returns(Whole), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"TFieldCount");
        SetNumber(call, o.schemaTable ? rows::FieldCount(*o.schemaTable) : o.Rows()->fieldCount());
    });
    f.add(QStringLiteral("TRecNo"), Takes(Handle).Returns(Whole), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"TRecNo");
        SetNumber(call, o.schemaTable ? rows::RecNo(*o.schemaTable) : o.Rows()->recNo());
    });
    f.add(QStringLiteral("QueryRecNo"), Takes(Handle).Optional({Whole}).Returns(Whole), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"QueryRecNo");
        db::Dataset* rows = o.Rows();
        rows->setRecNo(IntArg(call.args.at(1), 1));
        // The position is read back from the data set after the move, so the script learns where
        // it really stands and not merely the number it asked for. Without a second argument the
        // move goes to record 1.
        SetNumber(call, rows->recNo());
    });
    f.add(QStringLiteral("TGetBookmark"), Takes(Handle).Returns(Text), [](FunctionCall& call) {
        call.typeCode = 6;
        // Handle 0 is answered with "0" before RequireTableObject is reached, so a script may ask
        // for the bookmark of a table it never opened.
        if (HandleArg(call.args.at(0)) == 0) {
            call.result = QStringLiteral("0");
            return;
        }
        const TableObject o = RequireTableObject(call.args, 0, u"TGetBookmark");
        // The bookmark is the plain record number, the same value TRecNo gives. It marks a
        // position and not a record: after a row ahead of it is inserted or deleted, it can name a
        // different row.
        SetNumber(call, o.schemaTable ? rows::RecNo(*o.schemaTable) : o.Rows()->recNo());
    });
    f.add(QStringLiteral("TGetCurRow"), Takes(Handle).Returns(Text), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"TGetCurRow");
        TZTable* data = o.schemaTable ? o.schemaTable->TableData : nullptr;
        // The row is that of the offline copy only. A data set that is no schema table, a schema
        // table without its data table, and one that is not offline or has no copy all give -1.
        SetNumber(call, data && data->Offline && data->OfflineCopy ? data->OfflineCopy->recNo() : -1);
    });
    f.add(QStringLiteral("TLocate"), Takes(Handle, Text, Text).Returns(Flag), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"TLocate");
        // Only in-memory tables are searched. For another data set the handler returns without
        // setting a result, which differs from the "0" of a search that found nothing.
        if (!o.flat)
            return;
        // One field name is matched against one value, passed as text inside a list of a single
        // item.
        call.result = Bool(o.flat->locate(call.args.at(1), QVariantList{call.args.at(2)}));
    });
}

void RegisterFieldReaders(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    f.add(QStringLiteral("TGetFldName"), Takes(Handle, Whole).Returns(Text), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"TGetFldName");
        const int i = IntArg(call.args.at(1), 0);
        TSTable* t = o.schemaTable;
        // A schema table that is not offline takes its names from the schema definition, by
        // position in the field list. An offline one, like other data sets, is asked for the field
        // of its rows.
        if (t && !t->offline) {
            const TSField* field = t->FieldAt(i);
            if (!field)
                throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(i));
            call.result = field->name;
            return;
        }
        call.result = o.Rows()->field(i).fieldName();
    });
    f.add(QStringLiteral("TGetFld"), Takes(Handle, Text).Returns(Text), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"TGetFld");
        // The number path is tried first and the text path only if it gives nothing.
        // RequireTableObject stands outside the try, so an error about the handle itself still
        // reaches the script, while a failed field read becomes an empty text.
        try {
            if (GiveFieldNumber(call, o, call.args.at(1)))
                return;
            call.result = FieldText(o, call.args.at(1));
        } catch (const std::exception&) {
            call.result.clear();  // a field that cannot be read is empty here
        }
    });
    f.add(QStringLiteral("FByName"), Takes(Handle, Text).Returns(Text), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"FByName");
        // Unlike TGetFld this has no catch: an unknown field raises an error and stops the script
        // instead of reading as empty.
        call.result = FieldText(o, call.args.at(1));
    });
    f.add(QStringLiteral("TGetFldTbl"), Takes(Handle, Text).Returns(Text), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"TGetFldTbl");
        call.typeCode = 6;
        try {
            // For a schema table this reads its data table directly, past the choice of rows that
            // FieldText leaves to rows::FieldByName. Without a data table it gives the same text
            // as FieldText.
            if (o.schemaTable && o.schemaTable->TableData)
                call.result = o.schemaTable->TableData->fieldByName(call.args.at(1)).asString();
            else
                call.result = FieldText(o, call.args.at(1));
        } catch (const std::exception&) {
            call.result.clear();
        }
    });
    f.add(QStringLiteral("TGetFldNum"), Takes(Handle, Text).Returns(Number), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"TGetFldNum");
        try {
            double value = 0;
            // The text is read with the engine's number format. The throw only leads to the catch
            // below, so a text that is no number and a field that cannot be read both end as an
            // empty result, never as a row of zeros.
            if (!TryStrToFloatApp(FieldText(o, call.args.at(1)), value, call.engine.format()))
                throw EConvertError(QStringLiteral("not a number"));
            call.result = FixedNumberText(value);
        } catch (const std::exception&) {
            call.result.clear();
        }
    });
    // The field's lines as a new text list stand in for the field object itself.
    f.add(QStringLiteral("TGetMemoFld"), Takes(Handle, Text).Returns(Handle), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"TGetMemoFld");
        try {
            // The two-character break must come first in the pattern. Otherwise a, CR, LF, b would
            // split at CR and again at LF and give three lines with an empty one in the middle,
            // not two. An empty field still gives a list of one empty line.
            static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
            call.result = KeepWithRun(
                storage_handles::Put(std::make_shared<QStringList>(FieldText(o, call.args.at(1)).split(lineBreak))),
                call.procedure);
        } catch (const std::exception&) {
            call.result.clear();
        }
    });
    f.add(QStringLiteral("get_datafield"), Takes(Text, Text).Returns(Text), [](FunctionCall& call) {
        TApplScriptHost* host = ApplScriptHost(call.engine);
        try {
            const QString handle = host ? host->DataSetByName(call.args.at(0)) : QString();
            // FindTableObject is used because a name without a data set is an accepted case here:
            // the object tests false and the handler returns without a value.
            const TableObject o = FindTableObject(handle);
            if (!o)
                return;
            db::Field& field = o.Field(call.args.at(1));
            call.result = field.asString();
            // The type code is the field's own, not the fixed 6 found in many handlers here, so
            // the script gets the value with the type it has in the data set.
            call.typeCode = field.typeCode();
        } catch (const std::exception&) {
            call.result.clear();
        }
    });
}

void RegisterSchemaTableFunctions(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    f.add(QStringLiteral("SeekUIndex"), Takes(Handle, Text).Returns(Flag), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"SeekUIndex");
        call.typeCode = 6;
        // The && keeps SeekKey from running on anything but a schema table; such a data set
        // answers "0", the same as a key that was not found.
        call.result = Bool(o.schemaTable && rows::SeekKey(*o.schemaTable, call.args.at(1)));
    });
    // The seek list is kept with the table's handle until its seek consumes it.
    f.add(QStringLiteral("TSeek"), Takes(Handle, Text).Optional({Text}).Returns(Flag), [](FunctionCall& call) {
        const TableObject o = RequireTableObject(call.args, 0, u"TSeek");
        // A table opened for writing (OpenApplTable) takes the value as its statement's key
        // condition: the update of a TEdit and TPost that follow names that record.
        if (o.query && o.query->Builder().ForTable()) {
            o.query->Builder().AddKey(call.args.at(1), call.args.at(2));
            call.result = QStringLiteral("1");
            return;
        }
        if (!o.schemaTable)
            return;
        if (call.count >= 4)
            call.engine.host().WriteTrace(QStringLiteral("Error TSeek with more than one fields :")
                                          + o.schemaTable->name);
        // The condition is stored under the table's handle and the table is not moved. The "1"
        // that follows therefore says the call was taken, not that a row was found.
        if (TApplScriptHost* host = ApplScriptHost(call.engine))
            host->AddSeek(o.handle(), call.args.at(1), call.args.at(2));
        call.result = QStringLiteral("1");
    });
    for (const QString& name : {QStringLiteral("TOnUpdateUniqueValue"), QStringLiteral("TOnUpdateTask")}) {
        // Which of the two texts to give is settled once at registration. The handler captures
        // name and task by value because it outlives the loop that made them.
        const bool task = name == u"TOnUpdateTask";
        f.add(name, Takes(Handle).Returns(Text), [name, task](FunctionCall& call) {
            // Handle 0 ends the call quietly, without the table lookup. A schema table that has no
            // data table likewise leaves the result unset.
            if (HandleArg(call.args.at(0)) == 0)
                return;
            const TableObject o = RequireTableObject(call.args, 0, name);
            TZTable* data = o.schemaTable ? o.schemaTable->TableData : nullptr;
            if (data)
                call.result = task ? data->OperationMarker : data->LastKeyText;
        });
    }
}

void RegisterTextLists(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    f.add(QStringLiteral("GetLst"), Takes(Handle).Returns(Text), [](FunctionCall& call) {
        const auto lines = storage_handles::Find<QStringList>(call.args.at(0));
        if (!lines)
            throw EScriptError(QStringLiteral("GetLst: %1 is no memo field").arg(call.args.at(0)));
        // The new handle holds a copy of the lines, so it does not depend on the list it was made
        // from: a later change to either list does not show in the other.
        call.result = KeepWithRun(storage_handles::Put(std::make_shared<QStringList>(*lines)), call.procedure);
    });
    f.add(QStringLiteral("GetLstItem"), Takes(Handle, Whole).Returns(Text), [](FunctionCall& call) {
        // Positions count from 0, so a list of three lines has items 0 to 2. QStringList::value
        // gives an empty text outside that range, and the fallback -1 brings an unreadable
        // position to the same result. An unknown handle raises no error here, unlike in GetLst
        // and GetLstCount.
        if (const auto lines = storage_handles::Find<QStringList>(call.args.at(0)))
            call.result = lines->value(IntArg(call.args.at(1), -1));
    });
    f.add(QStringLiteral("GetLstCount"), Takes(Handle).Returns(Whole), [](FunctionCall& call) {
        const auto lines = storage_handles::Find<QStringList>(call.args.at(0));
        if (!lines)
            throw EScriptError(QStringLiteral("GetLstCount: %1 is no text list").arg(call.args.at(0)));
        SetNumber(call, lines->size());
    });
    f.add(QStringLiteral("DataSetCount"), Takes().Rest(Text).Returns(Whole),
          [](FunctionCall& call) { call.result.clear(); });
}

void RegisterFormDataFunctions(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    f.add(QStringLiteral("DSum"), Takes(Text, Text, Text).Optional({Text, Text}).Returns(Number),
          [](FunctionCall& call) {
              call.typeCode = 6;
              double sum = 0;
              ScriptFormData* forms = FormData(call.engine);
              if (forms
                  && forms->SumColumn(call.args.at(0), call.args.at(1), call.args.at(2), call.args.at(4),
                                      call.args.at(3), sum))
                  call.result = FloatToStrApp(sum / 10000, call.engine.format());
          });
    f.add(QStringLiteral("TByName"), Takes(Handle, Text).Returns(Handle), [](FunctionCall& call) {
        call.typeCode = 6;
        // The "0" is set first so that each way out below gives a definite answer: handle 0, no
        // form data, or a panel without a table. Only a handle that is not empty replaces it.
        call.result = QStringLiteral("0");
        if (HandleArg(call.args.at(0)) == 0)
            return;
        if (ScriptFormData* forms = FormData(call.engine)) {
            const QString handle = forms->PanelTable(call.args.at(0), call.args.at(1));
            if (!handle.isEmpty())
                call.result = handle;
        }
    });
    f.add(QStringLiteral("get_form_sql"), Takes(Text).Returns(Text), [](FunctionCall& call) {
        if (ScriptFormData* forms = FormData(call.engine))
            call.result = forms->FormSql(call.args.at(0));
    });
    f.add(QStringLiteral("CursorTableName"), Takes().Returns(Text), [](FunctionCall& call) {
        QString table, key;
        // CurrentRecord fills table and key together, and CursorRecordID makes the same call for
        // the other half. Without a current record neither function sets a result.
        if (ScriptFormData* forms = FormData(call.engine); forms && forms->CurrentRecord(table, key))
            call.result = table;
    });
    f.add(QStringLiteral("CursorRecordID"), Takes().Returns(Whole), [](FunctionCall& call) {
        call.typeCode = 6;
        QString table, key;
        if (ScriptFormData* forms = FormData(call.engine); forms && forms->CurrentRecord(table, key))
            call.result = key;
    });
}

// Sums and numbering of data entry on the forms (AutoNum lives with the offline built-ins).
void RegisterEntryFunctions(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    f.add(QStringLiteral("VSum"), Takes(Text).Optional({Whole, Whole}).Returns(Number), [](FunctionCall& call) {
        call.typeCode = 6;
        double sum = 0;
        // The sum starts at 0 and is written out in any case, so a script run without forms gets 0
        // and not an empty text. The total is not scaled, unlike in DSum. The control the script
        // runs for is passed along, and both whole numbers default to 1.
        if (ScriptFormData* forms = FormData(call.engine))
            forms->FieldsSum(call.control, call.args.at(0), IntArg(call.args.at(1), 1), IntArg(call.args.at(2), 1),
                             sum);
        call.result = FloatToStrApp(sum, call.engine.format());
    });
    f.add(QStringLiteral("GetEventAutoNum"), Takes().Returns(Text), [](FunctionCall& call) {
        if (ScriptFormData* forms = FormData(call.engine))
            call.result = forms->EventAutoNum();
    });
    f.add(QStringLiteral("CurrentPnlRow"), Takes().Returns(Whole), [](FunctionCall& call) {
        call.typeCode = 6;
        int row = 0;
        if (ScriptFormData* forms = FormData(call.engine);
            forms && call.control && forms->FieldPanelRow(call.control, row))
            call.result = QString::number(row);
    });
    f.add(QStringLiteral("AdjustPanelRow"), Takes(Text, Text).Returns(Whole), [](FunctionCall& call) {
        call.typeCode = 6;
        int row = 0;
        ScriptFormData* forms = FormData(call.engine);
        // Here a missing panel is an error and not an empty result, so a script cannot go on with
        // a row number that was never determined. No form data leads to the same message.
        if (!forms || !forms->AdjustPanelRow(call.args.at(0), call.args.at(1), row))
            throw EScriptError(QStringLiteral("AdjustPanelRow: %1 is no form panel").arg(call.args.at(0)));
        call.result = QString::number(row);
    });
    for (const QString& name : {QStringLiteral("GetDataCName"), QStringLiteral("GetDataValue")}) {
        // Both names share one lookup that fills caption and text; the flag, captured by value,
        // picks which of them is returned. An unknown field leaves the result unset.
        const bool value = name == u"GetDataValue";
        f.add(name, Takes(Text).Returns(Text), [value](FunctionCall& call) {
            QString caption, text;
            if (ScriptFormData* forms = FormData(call.engine);
                forms && forms->DataField(call.args.at(0), caption, text))
                call.result = value ? text : caption;
        });
    }
    // The user's record key; sessions keep no company record.
    f.add(QStringLiteral("GetXRHSH_ID"), Takes().Returns(Whole), [](FunctionCall& call) {
        call.typeCode = 6;
        // Without a session the key is an empty text and no error is raised.
        call.result = call.session ? call.session->UserKey : QString();
    });
    f.add(QStringLiteral("GetVADOD_ID"), Takes().Returns(Whole), [](FunctionCall& call) {
        call.typeCode = 6;
        call.result.clear();
    });
}

}  // namespace

// The handlers capture neither engine nor session but take both from the FunctionCall, so a
// registration is not tied to the session that happens to be current. Functions for a new group
// belong in a helper above that is called from here.
void RegisterTableObjectFunctions(ScriptEngine& engine)
{
    RegisterOpeners(engine);
    RegisterNavigation(engine);
    RegisterFieldReaders(engine);
    RegisterSchemaTableFunctions(engine);
    RegisterTextLists(engine);
    RegisterFormDataFunctions(engine);
    RegisterEntryFunctions(engine);
}

}  // namespace zentra
