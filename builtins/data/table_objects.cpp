// The table-object commands: scripts hold schema tables, tables, in-memory tables and
// queries by handle and move, edit and post their rows, define in-memory tables, and
// free what they opened. Each command converts its object strictly (a text that is no
// whole number raises) and a handle of no live data set is a script error naming it;
// then it acts by the object's class, and a class the command has no work for is left
// alone.

#include "builtins/data/table_objects.h"

#include "builtins/appl_script_host.h"
#include "builtins/builtin_ports.h"
#include "builtins/data/table_object_handles.h"
#include "builtins/forms/script_form_data.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception_message.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/sql/db_connection.h"
#include "storage/sql/emb_sql.h"
#include "storage/sql/session_transaction.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/live_handles.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/ztable.h"

namespace zentra {

namespace {

// The standard dataset field types by ordinal, as TSetFld names them.
const char* const kFieldTypeNames[] = {
    "Unknown",    "String",    "Smallint",  "Integer",    "Word",      "Boolean",     "Float",   "Currency",
    "BCD",        "Date",      "Time",      "DateTime",   "Bytes",     "VarBytes",    "AutoInc", "Blob",
    "Memo",       "Graphic",   "FmtMemo",   "ParadoxOle", "DBaseOle",  "TypedBinary", "Cursor",  "FixedChar",
    "WideString", "Largeint",  "ADT",       "Array",      "Reference", "DataSet",     "OraBlob", "OraClob",
    "Variant",    "Interface", "IDispatch", "Guid",       "TimeStamp", "FMTBcd"};

int FieldTypeNumber(const QString& name)
{
    for (int i = 0; i < int(std::size(kFieldTypeNames)); ++i)
        if (name.compare(QLatin1String(kFieldTypeNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    throw EScriptError(QStringLiteral("TSetFld: unknown field type %1").arg(name));
}

TZFlatTable* OfflineCopy(TSTable& t)
{
    return t.TableData && t.TableData->Offline ? t.TableData->OfflineCopy.get() : nullptr;
}

TableObject Object(CommandCall& call, const char* command)
{
    return StrictTableObject(call.args, 0, command);
}

// The work of a command that logs its failure and ends, as the row commands do.
template <typename Work>
void Logged(CommandCall& call, Work work)
{
    try {
        work();
    } catch (const std::exception& error) {
        call.engine.host().LogException(ExceptionMessage(error));
    }
}

// A schema table's field by name; its table's field when it is not offline.
void SetSchemaField(TSTable& t, const QString& name, const QString& value)
{
    TFieldRef field = rows::FieldByName(t, name);
    if (!field)
        throw EScriptError(QStringLiteral("Field '%1' not found in %2").arg(name, t.name));
    field.setAsString(value);
}

// In an update, the pair of the table's key field is the condition, not a value to set.
bool IsKeyPair(const TZQuery& query, const QString& field)
{
    if (!query.Builder().Updating() || query.Builder().HasKey())
        return false;
    const TRdb* schema =
        query.Session && query.Session->Application ? query.Session->Application->Schema.get() : nullptr;
    const TSTable* table = schema ? schema->FindTable(query.Builder().Table()) : nullptr;
    return table && table->keyField && table->keyField->name.compare(field, Qt::CaseInsensitive) == 0;
}

void AddPair(TZQuery& query, const QString& field, const QString& value)
{
    if (IsKeyPair(query, field)) {
        query.Builder().AddKey(field, value);
        return;
    }
    query.Builder().AddValue(field, value);
}

void RegisterRowCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    c.add(QStringLiteral("TAppend"), Takes(Handle), [](CommandCall& call) {
        const TableObject o = Object(call, "TAppend");
        Logged(call, [&] {
            if (TSTable* t = o.schemaTable) {
                if (OfflineCopy(*t))
                    t->TableData->AppendOffline();
                else
                    rows::Append(*t);
            } else if (o.query && o.query->Builder().ForTable()) {
                o.query->Builder().MarkInsert();
            } else if (db::Dataset* rows = o.Rows(); rows && !o.query) {
                rows->append();
            }
        });
    });
    // A schema table that is not offline is put in edit state as well, so that a script
    // can change a row of it and post it.
    c.add(QStringLiteral("TEdit"), Takes(Handle), [](CommandCall& call) {
        const TableObject o = Object(call, "TEdit");
        Logged(call, [&] {
            if (TSTable* t = o.schemaTable) {
                if (TZFlatTable* copy = OfflineCopy(*t))
                    copy->edit();
                else
                    rows::Edit(*t);
            } else if (o.query && o.query->Builder().ForTable()) {
                o.query->Builder().MarkUpdate();
            } else if (db::Dataset* rows = o.Rows(); rows && !o.query) {
                rows->edit();
            }
        });
    });
    c.add(QStringLiteral("TPost"), Takes(Handle), [](CommandCall& call) {
        const TableObject o = Object(call, "TPost");
        Logged(call, [&] {
            if (TSTable* t = o.schemaTable) {
                if (TZFlatTable* copy = OfflineCopy(*t))
                    copy->post();
                else
                    rows::Post(*t);
            } else if (o.query) {
                o.query->Execute();
                o.query->Builder().ClearMarks();
            } else if (db::Dataset* rows = o.Rows()) {
                rows->post();
            }
        });
    });
    // A delete the table's rules refuse (an event the posting engine cannot take back) or
    // the database rolls back is the script's error with its reason: the row is still
    // there, and a script that went on as if it were gone would report a success.
    c.add(QStringLiteral("TDelete"), Takes(Handle), [](CommandCall& call) {
        const TableObject o = Object(call, "TDelete");
        try {
            if (TSTable* t = o.schemaTable) {
                if (!OfflineCopy(*t)) {
                    // The table's rules (an event's unposting) and the delete stand or fall together.
                    TSessionTransaction together(t->TableData ? t->TableData->Session : nullptr);
                    rows::Delete(*t);
                    together.Commit();
                }
            } else if (!o.query) {
                o.Rows()->deleteRecord();
            }
        } catch (const EScriptError&) {
            throw;
        } catch (const std::exception& error) {
            throw EScriptError(QStringLiteral("TDelete: the row was not deleted: %1").arg(ExceptionMessage(error)));
        }
    });
    c.add(QStringLiteral("TAddLine_sl"), Takes(Handle), [](CommandCall& call) {
        const TableObject o = Object(call, "TAddLine_sl");
        if (TSTable* t = o.schemaTable; t && OfflineCopy(*t)) {
            t->TableData->AppendOffline();
            OfflineCopy(*t)->post();
        }
    });
    c.add(QStringLiteral("TSetFld"), Takes(Handle, Text, Text).Optional({Text}), [](CommandCall& call) {
        const TableObject o = Object(call, "TSetFld");
        Logged(call, [&] {
            if (TSTable* t = o.schemaTable)
                SetSchemaField(*t, call.args.at(1), call.args.at(2));
            else if (o.query && o.query->Builder().ForTable())
                AddPair(*o.query, call.args.at(1), call.args.at(2));
            else if (o.query)
                o.query->SetFieldValue(call.args.at(1), FieldTypeNumber(call.args.at(2)), call.args.at(3));
            else
                o.Field(call.args.at(1)).setAsString(call.args.at(2));
        });
    });
    c.add(QStringLiteral("TSetFldTbl"), Takes(Handle, Text, Text), [](CommandCall& call) {
        const TableObject o = Object(call, "TSetFldTbl");
        Logged(call, [&] {
            if (o.query)
                AddPair(*o.query, call.args.at(1), call.args.at(2));
        });
    });
    c.add(QStringLiteral("TSetMemoFld"), Takes(Handle, Text, Handle), [](CommandCall& call) {
        const TableObject o = Object(call, "TSetMemoFld");
        const QString source = QString::number(StrictIntArg(call, 2));
        Logged(call, [&] {
            const auto lines = storage_handles::Find<QStringList>(source);
            if (!lines)
                throw EScriptError(QStringLiteral("TSetMemoFld: %1 is no text list").arg(source));
            const QString text = lines->join(QStringLiteral("\r\n"));
            if (TSTable* t = o.schemaTable)
                SetSchemaField(*t, call.args.at(1), text);
            else if (!o.query)
                o.Field(call.args.at(1)).setAsString(text);
        });
    });
}

void RegisterNavigationCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    struct Move {
        const char* name;
        void (*schema)(TSTable&);
        void (*rows)(db::Dataset&);
    };
    static const Move moves[] = {
        {"TFirst", rows::First, [](db::Dataset& d) { d.first(); }},
        {"TLast", rows::Last, [](db::Dataset& d) { d.last(); }},
        {"TNext", rows::Next, [](db::Dataset& d) { d.next(); }},
        {"TPrior", rows::Prior, [](db::Dataset& d) { d.prior(); }},
    };
    for (const Move& move : moves)
        c.add(QLatin1String(move.name), Takes(Handle), [&move](CommandCall& call) {
            const TableObject o = Object(call, move.name);
            if (o.schemaTable)
                move.schema(*o.schemaTable);
            else
                move.rows(*o.Rows());
        });
    c.add(QStringLiteral("TGotoCurRow"), Takes(Handle, Whole), [](CommandCall& call) {
        const TableObject o = Object(call, "TGotoCurRow");
        const int recNo = int(StrictIntArg(call, 1));
        if (o.schemaTable)
            rows::GotoRecNo(*o.schemaTable, recNo);
        else if (o.flat)
            o.flat->setRecNo(recNo);
    });
    c.add(QStringLiteral("TIndexName"), Takes(Handle, Text), [](CommandCall& call) {
        const TableObject o = Object(call, "TIndexName");
        if (o.schemaTable)
            rows::ChangeIndex(*o.schemaTable, call.args.at(1));
        else if (o.flat)
            o.flat->setIndexName(call.args.at(1));
    });
    c.add(QStringLiteral("TSetDataEvents"), Takes(Handle, Flag), [](CommandCall& call) {
        const TableObject o = Object(call, "TSetDataEvents");
        try {
            if (o.schemaTable)
                rows::SetEventHooks(*o.schemaTable, call.args.at(1) == u"1");
        } catch (const std::exception&) {
            // Switching the hooks never stops a script.
        }
    });
    c.add(QStringLiteral("SetFetchRowCount"), Takes(Handle).Optional({Whole}), [](CommandCall& call) {
        const TableObject o = Object(call, "SetFetchRowCount");
        if (o.query)
            o.query->FetchRowCount = IntArg(call.args.at(1), 1);
    });
    for (const char* name : {"TOpenEdit", "TOpenDelete", "TOpenAppend"})
        c.add(QLatin1String(name), Takes().Rest(Text), [](CommandCall&) {});
}

void RegisterFlatTableCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    const auto flatOf = [](CommandCall& call, const char* command) {
        const TableObject o = Object(call, command);
        if (!o.flat)
            throw EScriptError(QStringLiteral("%1: %2 is no in-memory table").arg(QLatin1String(command), o.handle()));
        return o;
    };
    c.add(QStringLiteral("TAddFld"), Takes(Handle, Text).Optional({Whole, Whole}), [flatOf](CommandCall& call) {
        const TableObject o = flatOf(call, "TAddFld");
        o.flat->addFieldDef(call.args.at(1), db::FieldType(IntArg(call.args.at(2), 1)), IntArg(call.args.at(3), 0));
    });
    c.add(QStringLiteral("TAddIndex"), Takes(Handle, Text, Text), [flatOf](CommandCall& call) {
        flatOf(call, "TAddIndex").flat->addIndexDef(call.args.at(1), call.args.at(2));
    });
    c.add(QStringLiteral("TCreateClientEnd"), Takes(Handle),
          [flatOf](CommandCall& call) { flatOf(call, "TCreateClientEnd").flat->open(); });
    c.add(QStringLiteral("TEmptyData"), Takes(Handle),
          [flatOf](CommandCall& call) { flatOf(call, "TEmptyData").flat->emptyTable(); });
    c.add(QStringLiteral("TFreeClientDataSet"), Takes(Handle), [flatOf](CommandCall& call) {
        const TableObject o = flatOf(call, "TFreeClientDataSet");
        o.flat->close();
        storage_handles::Release(o.handle());
    });
    // Later commands find the table by that name (QueryByName, get_datafield, NAME.FIELD).
    c.add(QStringLiteral("TSetName"), Takes(Handle, Text), [flatOf](CommandCall& call) {
        const TableObject o = flatOf(call, "TSetName");
        if (TApplScriptHost* host = ApplScriptHost(call.engine))
            host->NameDataSet(call.args.at(1), o.handle());
    });
}

// Closing and freeing what scripts opened.
void RegisterFreeing(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    const auto closeAndFree = [](const TableObject& o) {
        if (o.query)
            CloseAndFinish(*o.query);
        else if (db::Dataset* rows = o.Rows(); rows && !o.schemaTable)
            rows->close();
        storage_handles::Release(o.handle());
    };
    c.add(QStringLiteral("TFreeConnection"), Takes(Handle), [closeAndFree](CommandCall& call) {
        const TableObject o = Object(call, "TFreeConnection");
        try {
            closeAndFree(o);
        } catch (const std::exception& error) {
            call.engine.host().ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(error));
        }
    });
    c.add(QStringLiteral("CloseApplTable"), Takes(Handle), [closeAndFree](CommandCall& call) {
        const TableObject o = Object(call, "CloseApplTable");
        try {
            if (o.query)
                closeAndFree(o);
        } catch (const std::exception&) {
            // Closing never stops a script.
        }
    });
    // Text lists and any other object a script was handed.
    c.add(QStringLiteral("FreeLst"), Takes(Handle), [](CommandCall& call) {
        const qint64 id = StrictIntArg(call, 0);
        if (id != 0)
            storage_handles::Release(QString::number(id));
    });
    c.add(QStringLiteral("FreeObject"), Takes(Handle), [closeAndFree](CommandCall& call) {
        const TableObject o = FindTableObject(call.args.at(0));
        if (o.query)
            closeAndFree(o);
    });
    // The tables scripts opened on the session: the main session's keep living (its forms
    // and lists work on) and only lose their pending changes; another session's are closed
    // and freed. Nothing here stops a script.
    c.add(QStringLiteral("CloseApplTables"), Takes(), [](CommandCall& call) {
        const BuiltinPorts* ports = ProcessPort<BuiltinPorts>();
        TZThread* main = ports && ports->MainSession ? ports->MainSession() : nullptr;
        TZThread* session = call.session ? call.session : main;
        if (!session)
            return;
        for (const QString& handle : storage_handles::HandlesOf(typeid(TSessionTable))) {
            const std::shared_ptr<TSessionTable> copy = storage_handles::Find<TSessionTable>(handle);
            TZTable* table = copy ? copy->Table() : nullptr;
            if (!table || table->Session != session)
                continue;
            try {
                if (session == main)
                    table->Cancel();
                else
                    CloseTable(handle, session);
            } catch (const std::exception&) {
            }
        }
    });
}

void RegisterQueryCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    // A script query's text is no single SELECT: it is neither split into clause parts nor
    // rebuilt from them.
    c.add(QStringLiteral("TSQLType"), Takes(Handle, Text), [](CommandCall& call) {
        const TableObject o = Object(call, "TSQLType");
        if (o.query && call.args.at(1).compare(QLatin1String("script"), Qt::CaseInsensitive) == 0)
            o.query->Prepare = false;
    });
    c.add(QStringLiteral("TSelClear"), Takes(Handle), [](CommandCall& call) {
        StrictIntArg(call, 0);
        ScriptFormData* forms = ApplScriptHost(call.engine) ? ApplScriptHost(call.engine)->FormData() : nullptr;
        if (!forms || !forms->ClearSelection(call.args.at(0)))
            throw EScriptError(QStringLiteral("TSelClear: %1 is no form panel").arg(call.args.at(0)));
    });
    // Only the session's own connection can be given: a query or table gets it anew.
    c.add(QStringLiteral("SetDBConnection"), Takes(Handle).Optional({Handle}), [](CommandCall& call) {
        const TableObject o = Object(call, "SetDBConnection");
        if (o.query)
            SetDBConnection(*o.query, call.session);
        else if (o.table)
            SetDBConnection(*o.table, call.session);
    });
    c.add(QStringLiteral("LoadTableSchema"), Takes(Text, Handle, Handle, Handle), [](CommandCall& call) {
        std::vector<TableObject> targets;
        for (int i = 1; i <= 3; ++i)
            targets.push_back(StrictTableObject(call.args.at(i), QLatin1String("LoadTableSchema")));
        TDatasetRowWriter tables(*targets[0].Rows()), fields(*targets[1].Rows()), indexes(*targets[2].Rows());
        LoadTableSchema(call.args.at(0), tables, fields, indexes, call.session);
    });
}

}  // namespace

void RegisterTableObjectCommands(ScriptEngine& engine)
{
    RegisterRowCommands(engine);
    RegisterNavigationCommands(engine);
    RegisterFlatTableCommands(engine);
    RegisterFreeing(engine);
    RegisterQueryCommands(engine);
}

}  // namespace zentra
