#include "builtins/data/table_object_handles.h"

#include "platform/db/dataset.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/lexer.h"
#include "script/procedure.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/ztable.h"

#include <cmath>

namespace zentra {

db::Dataset* TableObject::Rows() const
{
    if (schemaTable) {
        TSTable& t = *schemaTable;
        if (t.TableData && t.TableData->Offline && t.TableData->OfflineCopy)
            return t.TableData->OfflineCopy.get();
        if (t.TableData)
            return t.TableData;
        return t.ClientQuery;
    }
    if (query)
        return query;
    if (flat)
        return flat;
    if (table)
        return table;
    return other;
}

db::Field* TableObject::FindField(const QString& name) const
{
    db::Dataset* rows = Rows();
    return rows ? rows->findField(name) : nullptr;
}

db::Field& TableObject::Field(const QString& name) const
{
    db::Dataset* rows = Rows();
    if (!rows)
        throw EScriptError(QStringLiteral("%1 has no rows").arg(handle()));
    return rows->fieldByName(name);
}

namespace {

// The last data set this thread found by handle, as FindById made it: a loop names the
// same one at every call. Only a weak reference is kept, good while no handle has been
// released since; rows that are borrowed are asked for at every lookup instead.
struct LastFound {
    qint64 id = 0;
    quint64 releases = 0;
    std::weak_ptr<void> object;
    TableObject found;  // without its keep
};
thread_local LastFound t_lastFound;

TableObject FindById(qint64 id)
{
    TableObject found;
    if (id == 0)
        return found;
    LastFound& last = t_lastFound;
    if (last.id == id && last.releases == storage_handles::Releases()) {
        if (std::shared_ptr<void> object = last.object.lock()) {
            found = last.found;
            found.keep = std::move(object);
            return found;
        }
    }
    const quint64 releases = storage_handles::Releases();
    std::type_index kind = typeid(void);
    std::shared_ptr<void> object = storage_handles::FindAnyObject(id, kind);
    if (!object)
        return found;
    // Queries first: the rows loops walk (each test that fails compares the class names).
    if (kind == typeid(TZQuery))
        found.query = static_cast<TZQuery*>(object.get());
    else if (kind == typeid(TSessionTable))
        found.schemaTable = &static_cast<TSessionTable*>(object.get())->Entry();
    else if (kind == typeid(TSTable))
        found.schemaTable = static_cast<TSTable*>(object.get());
    else if (kind == typeid(TZFlatTable))
        found.flat = static_cast<TZFlatTable*>(object.get());
    else if (kind == typeid(TZTable))
        found.table = static_cast<TZTable*>(object.get());
    else if (kind == typeid(db::Dataset))
        found.other = static_cast<db::Dataset*>(object.get());
    else if (kind == typeid(BorrowedRows)) {
        const auto& borrowed = *static_cast<BorrowedRows*>(object.get());
        found.schemaTable = borrowed.schemaTable ? borrowed.schemaTable() : nullptr;
        found.other = borrowed.rows ? borrowed.rows() : nullptr;
        if (!found)
            return found;
    } else
        return found;
    found.id = id;
    if (kind != typeid(BorrowedRows)) {
        last.id = id;
        last.releases = releases;
        last.object = object;
        last.found = found;
    }
    found.keep = std::move(object);
    return found;
}

// The error of a handle that names no data set; the message is only made here, so the
// calls that find their object build no text.
[[noreturn]] void NoDataSet(QStringView builtin, const QString& text)
{
    throw EScriptError(QStringLiteral("%1: %2 is no data set").arg(builtin, text));
}

// Handles are written as plain digits: read them here without the general reader, which
// copies the text first. Any other text (signs, blanks, 19 digits or more) goes on to it.
bool ReadPlainDigits(const QString& text, qint64& id)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 18)
        return false;
    qint64 value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return false;
        value = value * 10 + (u - u'0');
    }
    id = value;
    return true;
}

// The handle a call passed as a plain whole number, where that number is exact (a larger
// one is read from its text).
bool PassedWhole(const Arguments& args, int index, qint64& id)
{
    double number = 0;
    bool pending = false;
    if (!args.wholeNumber(index, number, pending) || !(std::fabs(number) < 9007199254740992.0))
        return false;
    id = static_cast<qint64>(number);
    return true;
}
}  // namespace

TableObject FindTableObject(const QString& text)
{
    qint64 id = 0;
    if (ReadPlainDigits(text, id))
        return FindById(id);
    bool ok = false;
    id = text.toLongLong(&ok);
    if (!ok)
        id = text.trimmed().toLongLong(&ok);  // blanks around the number
    return ok ? FindById(id) : TableObject{};
}

TableObject RequireTableObject(const QString& text, const QString& builtin)
{
    TableObject found = FindTableObject(text);
    if (!found)
        NoDataSet(builtin, text);
    return found;
}

TableObject StrictTableObject(const QString& text, QLatin1StringView builtin)
{
    qint64 id = 0;
    if (!ReadPlainDigits(text, id))
        id = StrToInt64Strict(text);
    TableObject found = FindById(id);
    if (!found)
        NoDataSet(QString(builtin), QString::number(id));
    return found;
}

TableObject RequireTableObject(const Arguments& args, int index, QStringView builtin)
{
    qint64 id = 0;
    TableObject found = PassedWhole(args, index, id) ? FindById(id) : FindTableObject(args.at(index));
    if (!found)
        NoDataSet(builtin, args.at(index));
    return found;
}

TableObject StrictTableObject(const Arguments& args, int index, const char* builtin)
{
    qint64 id = 0;
    if (!PassedWhole(args, index, id)) {
        const QString& text = args.at(index);
        if (!ReadPlainDigits(text, id))
            id = StrToInt64Strict(text);
    }
    TableObject found = FindById(id);
    if (!found)
        NoDataSet(QString::fromLatin1(builtin), QString::number(id));
    return found;
}

namespace {
class RunHandle {
public:
    explicit RunHandle(QString handle) : m_handle(std::move(handle)) {}
    RunHandle(const RunHandle&) = delete;
    RunHandle& operator=(const RunHandle&) = delete;
    ~RunHandle() { storage_handles::Release(m_handle); }

private:
    QString m_handle;
};
}  // namespace

QString KeepWithRun(const QString& handle, TProcedure* caller)
{
    if (handle.isEmpty() || handle == u"0" || handle == u"-1")
        return handle;
    const ScriptRunState& rs = RunState();
    TProcedure* root = rs.CallStack.empty() ? caller : rs.CallStack.front();
    if (root)
        root->KeepRunObject(std::make_shared<RunHandle>(handle));
    return handle;
}

QString LendRows(BorrowedRows borrowed)
{
    return storage_handles::Put(std::make_shared<BorrowedRows>(std::move(borrowed)));
}

QString LendSchemaTable(TSTable& table)
{
    // Not owned: the lender releases the handle before the table goes.
    return storage_handles::Put(std::shared_ptr<TSTable>(&table, [](TSTable*) {}));
}

}  // namespace zentra
