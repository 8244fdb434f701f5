/*
 * Keeps objects that scripts refer to by number, and carries out the script calls that open schema
 * tables, run SQL and read text files. A map shared by all threads owns each object under an
 * ascending id until Release drops it, and each thread also remembers its last hit to skip the
 * map. OpenTable registers a working copy only once it is open, and CloseTable shuts that copy
 * before releasing its handle. The SQL calls each build a short-lived TZQuery. InsertInto and
 * UpdateTable first look the table up in the application's schema, then run the built statement
 * through RunTraced.
 */
#include "storage/tables/table_builtins.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/db/field.h"
#include "platform/format/format_settings.h"
#include "storage/query/zquery.h"
#include "storage/resources/project_resources.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/sql/sql_builder.h"
#include "storage/storage_ports.h"
#include "storage/tables/live_handles.h"
#include "storage/tables/ztable.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace zentra {

namespace storage_handles {
namespace {

// The pointer has lost its type, so kind is what tells a caller which type it may be cast back to.
struct Entry {
    std::type_index kind;
    std::shared_ptr<void> object;
};

// Guards both Map() and g_nextId. The mutex is not recursive, so nothing that takes it again may
// run while it is held.
std::mutex& MapLock()
{
    static std::mutex lock;
    return lock;
}

QHash<qint64, Entry>& Map()
{
    static QHash<qint64, Entry> map;
    return map;
}

// Starts at 1 because 0 stands for no object: FindAnyObject turns it away and OpenTable returns
// "0" on failure. Ids are not reused, so an old handle cannot come to name a newer object.
qint64 g_nextId = 1;

// Moves on with every release, so a remembered lookup can tell that it may be stale.
std::atomic<quint64> g_releases{0};

// The last handle this thread found. Scripts walking rows name the same query on every
// call; the map's lock and hash cost as much as the step itself. Only a weak reference is
// kept: the object still goes when the map and its callers let it go, never later.
struct LastFound {
    // 0 means nothing is remembered yet; it cannot match, since lookups of id 0 return earlier.
    qint64 id = 0;
    quint64 releases = 0;
    std::type_index kind = typeid(void);
    std::weak_ptr<void> object;
};
thread_local LastFound t_lastFound;

}  // namespace

QString PutObject(std::type_index kind, std::shared_ptr<void> object)
{
    // A handle names its object's kind: FindObject tells the kinds apart by it.
    Q_ASSERT(kind != std::type_index(typeid(void)));
    std::lock_guard lock(MapLock());
    const qint64 id = g_nextId++;
    Map().insert(id, Entry{kind, std::move(object)});
    return QString::number(id);
}

// Looks the id up whatever its kind and compares afterwards, so a handle of another kind gives
// null, just as an unknown or non-numeric one does.
std::shared_ptr<void> FindObject(std::type_index kind, const QString& handle)
{
    bool ok = false;
    const qint64 id = handle.trimmed().toLongLong(&ok);
    if (!ok)
        return {};
    // Stays void when nothing is found, and PutObject asserts that no object is stored under that
    // kind.
    std::type_index found = typeid(void);
    std::shared_ptr<void> object = FindAnyObject(id, found);
    return found == kind ? object : std::shared_ptr<void>();
}

std::shared_ptr<void> FindAnyObject(const QString& handle, std::type_index& kind)
{
    bool ok = false;
    const qint64 id = handle.toLongLong(&ok);
    return ok ? FindAnyObject(id, kind) : std::shared_ptr<void>();
}

// The release count is shared by all handles. If id 7 was remembered at count 5 and another thread
// releases id 9, the count becomes 6, so the next lookup of 7 goes through the map and is
// remembered at 6. On failure kind is left as the caller set it.
std::shared_ptr<void> FindAnyObject(qint64 id, std::type_index& kind)
{
    if (id == 0)
        return {};
    LastFound& last = t_lastFound;
    // No release since it was found: the id is still in the map, which holds the object.
    if (last.id == id && last.releases == g_releases.load(std::memory_order_acquire)) {
        if (std::shared_ptr<void> object = last.object.lock()) {
            Q_ASSERT(last.kind != std::type_index(typeid(void)));  // remembered with its kind
            kind = last.kind;
            return object;
        }
    }
    std::lock_guard lock(MapLock());
    const auto it = Map().constFind(id);
    if (it == Map().constEnd())
        return {};
    kind = it->kind;
    // A relaxed load is enough here: the counter only moves under MapLock, which this thread
    // holds.
    last = LastFound{id, g_releases.load(std::memory_order_relaxed), kind, it->object};
    return it->object;
}

// An unchanged value since an earlier lookup means that no handle has been released in between.
quint64 Releases()
{
    return g_releases.load(std::memory_order_acquire);
}

QStringList HandlesOf(std::type_index kind)
{
    std::vector<qint64> ids;
    {
        std::lock_guard lock(MapLock());
        for (auto it = Map().cbegin(); it != Map().cend(); ++it)
            if (it->kind == kind)
                ids.push_back(it.key());
    }
    // The hash has no order, but ids ascend as objects are registered. Sorting numbers rather than
    // texts keeps 9 before 10.
    std::sort(ids.begin(), ids.end());
    QStringList handles;
    for (const qint64 id : ids)
        handles << QString::number(id);
    return handles;
}

void Release(const QString& handle)
{
    bool ok = false;
    const qint64 id = handle.trimmed().toLongLong(&ok);
    if (!ok)
        return;
    // Declared before the lock and so destroyed after it: if this is the final reference, the
    // object's destructor runs with the mutex free and may use handles itself.
    std::shared_ptr<void> last;  // freed outside the lock
    std::lock_guard lock(MapLock());
    const auto it = Map().find(id);
    if (it == Map().end())
        return;
    last = std::move(it->object);
    Map().erase(it);
    // Moved only after the entry is gone and still under the lock; an unknown handle returns
    // earlier and leaves remembered lookups valid.
    g_releases.fetch_add(1, std::memory_order_release);
}

}  // namespace storage_handles

namespace {

// Working copies of schema tables are made one at a time across sessions and threads.
std::mutex& TableCacheLock()
{
    static std::mutex lock;
    return lock;
}

// Null without a context or application, which the callers treat like a table that is not in the
// schema.
const TRdb* SchemaOf(const TZThread* context)
{
    return context && context->Application ? context->Application->Schema.get() : nullptr;
}

// Runs a built statement; a failure is traced with the statement and reported as false.
bool RunTraced(const QString& statement, TZThread* context)
{
    TZQuery query(context);
    query.UseClientMode();
    // The builder already wrote the statement for the session's dialect, values quoted:
    // rewriting it again would change "&" or "[" inside a value.
    query.Dialect.clear();
    query.SQL = QStringList{statement};
    try {
        query.Execute();
        return true;
    } catch (const std::exception& error) {
        LogTrace(ExceptionMessage(error));
        LogTrace(statement);
        return false;
    }
}

// Replaces lines only after the whole file is read; when it is missing or cannot be opened, the
// caller's list stays as it was.
void LoadResourceText(const QString& fileName, QStringList& lines, TZThread* context)
{
    if (!context || !context->Application)
        return;
    QFile file(ProjectFileToRead(fileName, *context));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    QStringList read;
    while (!file.atEnd()) {
        // readLine keeps the line ending, so both "\n" and "\r\n" are cut off before decoding.
        QByteArray raw = file.readLine();
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        read << cp1253::decode(raw);
    }
    lines = read;
}

}  // namespace

// Returns the handle of a new working copy, or "0" when the table is unknown or a step throws. The
// lock covers making the copy but not opening it, so a slow open does not hold up other sessions.
QString OpenTable(const QString& tableName, TZThread* context)
{
    std::shared_ptr<TSessionTable> copy;
    {
        std::lock_guard lock(TableCacheLock());
        try {
            const TRdb* schema = SchemaOf(context);
            const TSTable* entry = schema ? schema->FindTable(tableName) : nullptr;
            if (!entry)
                return QStringLiteral("0");
            copy = NewTable(*const_cast<TRdb*>(schema), 0, context);
            TSTable& table = copy->Entry();
            table.CopyDictionaryAttributes(*entry);
            copy->Table()->SetTableName(entry->name);
            rows::SetEventHooks(table, true);
        } catch (const std::exception& error) {
            LogError(error);
            return QStringLiteral("0");
        }
    }
    try {
        copy->Entry().Tag = 100;
        if (!rows::IsOpen(copy->Entry()))
            rows::Activate(copy->Entry(), true);
    } catch (const std::exception& error) {
        LogError(error);
        return QStringLiteral("0");
    }
    return storage_handles::Put(copy);
}

// A pending edit is cancelled, not posted, before the table closes. A handle that names no session
// table is ignored.
void CloseTable(const QString& handle, TZThread*)
{
    const std::shared_ptr<TSessionTable> copy = storage_handles::Find<TSessionTable>(handle);
    if (!copy)
        return;
    if (TZTable* table = copy->Table()) {
        table->Cancel();
        table->Activate(false);
    }
    storage_handles::Release(handle);
}

// Nothing is caught here, so a failing statement's exception reaches the caller.
void ExecuteSQL(const QString& text, TZThread* context)
{
    TZQuery query(context);
    query.UseClientMode();
    query.SQL = QStringList{text};
    query.Execute();
}

// Returns the first row's values joined by character code 1: fields 12 and "Ab" give "12", that
// character, then "Ab". No open result or no rows gives an empty text, and a failure while reading
// gives "<error>"; an exception from Activate passes to the caller.
QString SelectFrom(const QString& text, TZThread* context)
{
    TZQuery query(context);
    query.UseClientMode();
    query.SQL = QStringList{text};
    query.Activate(true);
    if (!query.IsOpen())
        return {};
    try {
        if (query.RecordCount() == 0)
            return {};
        query.First();
        QStringList values;
        for (int i = 0; i < query.FieldCount(); ++i)
            values << query.Field(i).asString();
        return values.join(QChar(1));
    } catch (const std::exception&) {
        return QStringLiteral("<error>");
    }
}

// Gives "0" for an unknown table, an empty result or any standard exception, so callers need no
// handling of their own.
QString SelectLastId(const QString& table, TZThread* context)
{
    QString result = QStringLiteral("0");
    try {
        const TRdb* schema = SchemaOf(context);
        if (!schema || !schema->FindTable(table))
            return result;
        TZQuery query(context);
        query.UseClientMode();
        query.SQL = QStringList{sql::SelectLastIdStatement(*schema, table)};
        query.Activate(true);
        if (query.IsOpen() && query.RecordCount() > 0) {
            query.First();
            result = query.Field(0).asString();
        }
    } catch (const std::exception&) {
        return QStringLiteral("0");
    }
    return result;
}

void UpdateTable(const QString& table, const QString& keyValue, const QStringList& pairs, TZThread* context)
{
    // A schema is found only through a non-null context, so context can be dereferenced below
    // without another check.
    const TRdb* schema = SchemaOf(context);
    if (!schema || !schema->FindTable(table))
        return;
    QString statement;
    try {
        statement =
            sql::UpdateTableStatement(context->SqlFlavour, *schema, table, keyValue, pairs, AppFormatSettings());
    } catch (const std::exception& error) {
        LogTrace(ExceptionMessage(error));
        return;
    }
    RunTraced(statement, context);
}

// An empty result means that nothing was inserted; "0" can also mean that the row went in but its
// id could not be read back.
QString InsertInto(const QString& table, const QStringList& pairs, TZThread* context)
{
    const TRdb* schema = SchemaOf(context);
    if (!schema || !schema->FindTable(table))
        return {};
    QString statement;
    try {
        statement = sql::InsertIntoStatement(context->SqlFlavour, *schema, table, pairs, AppFormatSettings());
    } catch (const std::exception& error) {
        LogTrace(ExceptionMessage(error));
        return {};
    }
    if (!RunTraced(statement, context))
        return {};
    return SelectLastId(table, context);
}

// An empty message does nothing. Otherwise the context's schema tables are closed and LastError is
// set before the throw, because nothing after it runs.
void raise_exception(const QString& message, TZThread* context)
{
    if (message.isEmpty())
        return;
    CloseSchemaTablesOf(context);
    if (context)
        context->LastError = message;
    throw Exception(message);
}

// The name comes without its extension: "orders" reads "orders.qr".
void LoadQueryFile(const QString& name, QStringList& lines, TZThread* context)
{
    LoadResourceText(name + QStringLiteral(".qr"), lines, context);
}

void LoadScriptFile(const QString& name, QStringList& lines, TZThread* context)
{
    LoadResourceText(name + QStringLiteral(".cd"), lines, context);
}

}  // namespace zentra
