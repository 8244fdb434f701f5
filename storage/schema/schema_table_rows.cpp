/*
 * Carries row work on a schema table entry to the dataset the entry is bound to: the client query,
 * the table dataset or, in the functions that ask for it, the table's offline copy. The hooks run
 * the other way: the table dataset calls them around a change, and they find the entry through the
 * dataset's Tag and raise the schema's table events. Both ways share LastKeyText, saved before a
 * post and used after it to find an appended row again. An entry must therefore be bound and its
 * hooks set before the change is made.
 */
#include "storage/schema/schema_table_rows.h"

#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_table.h"
#include "storage/storage_ports.h"
#include "storage/tables/database_fills.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_utils.h"
#include "storage/tables/ztable.h"

#include <QThread>

namespace zentra {

TSessionTable::TSessionTable() : m_entry(std::make_unique<TSTable>()) {}

// Members are destroyed in reverse order of declaration, so the entry goes first, while both
// datasets still exist; by then it no longer points to them.
TSessionTable::~TSessionTable()
{
    m_entry->TableData = nullptr;
    m_entry->ClientQuery = nullptr;
}

// Makes either a query or a table, so a new entry has one dataset to work on. The entry keeps the
// address of the schema, which must outlive it.
std::unique_ptr<TSessionTable> NewTable(TRdb& schema, int mode, TZThread* session)
{
    auto made = std::make_unique<TSessionTable>();
    TSTable& entry = made->Entry();
    entry.schema = &schema;
    if (mode == 2) {
        made->m_query = std::make_unique<TZQuery>(session);
        made->m_query->UseClientMode();
        made->m_query->Tag = reinterpret_cast<quintptr>(&entry);
        entry.ClientQuery = made->m_query.get();
    } else {
        made->m_table = std::make_unique<TZTable>(session);
        BindTableData(entry, *made->m_table);
    }
    entry.Tag = reinterpret_cast<quintptr>(&entry);
    return made;
}

// Links both ways: the entry reaches its rows through TableData, the hooks reach the entry through
// Tag. A table has one Tag, so binding it to a second entry sends its later events there.
void BindTableData(TSTable& entry, TZTable& table)
{
    table.Tag = &entry;
    entry.TableData = &table;
}

QString TFieldRef::fieldName() const
{
    return m_field ? m_field->fieldName() : QString();
}
int TFieldRef::typeCode() const
{
    return m_field ? m_field->typeCode() : 0;
}
bool TFieldRef::isNull() const
{
    return m_field ? m_field->isNull() : true;
}
QString TFieldRef::asString() const
{
    return m_field ? m_field->asString() : QString();
}
qint64 TFieldRef::asInteger() const
{
    return m_field ? m_field->asInteger() : 0;
}
QVariant TFieldRef::value() const
{
    return m_field ? m_field->value() : QVariant();
}
void TFieldRef::setAsString(const QString& text)
{
    if (m_field)
        m_field->setAsString(text);
}
void TFieldRef::setAsInteger(qint64 value)
{
    if (m_field)
        m_field->setAsInteger(value);
}
void TFieldRef::setValue(const QVariant& value)
{
    if (m_field)
        m_field->setValue(value);
}

namespace rows {

namespace {

// Callers use the result as their test for offline work and go on to the live dataset on null. A
// result that is not null also means that TableData is set.
TZFlatTable* offlineCopy(TSTable& t)
{
    return t.TableData && t.TableData->Offline ? t.TableData->OfflineCopy.get() : nullptr;
}

void trace(const char* text, const TSTable& t)
{
    // The line is built only for a log that writes it: every post sets the flag.
    if (PostTraceFlag.load() != 1 || LogLevel() == 0)
        return;
    LogTrace(QLatin1String(text) + t.name);
}

// Notifies between two trace lines, so a handler that throws leaves the first line without its
// second. A table with no entry in Tag raises nothing.
void raiseEvent(TZTable& data, int code, const char* first, const char* second)
{
    TSTable* t = data.Tag;
    if (!t)
        return;
    trace(first, *t);
    NotifyTableEvent(t->schema, code, t, data.Session);
    trace(second, *t);
}

void beforeInsert(TZTable& data)
{
    raiseEvent(data, table_event::BeforeInsert, "beforeinsert 1 ", "beforeinsert 2 ");
}
void beforeEdit(TZTable& data)
{
    raiseEvent(data, table_event::BeforeEdit, "beforeedit 1 ", "beforeedit 2 ");
}
void beforeDelete(TZTable& data)
{
    raiseEvent(data, table_event::BeforeDelete, "beforedelete 1 ", "beforedelete 2 ");
}

void beforePost(TZTable& data)
{
    TSTable* t = data.Tag;
    if (!t)
        return;
    // A key that is not numeric is kept as text before the post, since reReadAppended finds the
    // new row by it. A numeric key is left out because the database may assign it only during the
    // post.
    if (t->keyField)
        if (db::Field* key = data.FindField(t->keyField->name); key && !ftype::IsNumericKey(key->typeCode()))
            data.LastKeyText = key->asString();
    raiseEvent(data, table_event::BeforePost, "beforepost 1 ", "beforepost 2 ");
}

// Re-reads the table so that it stands on the record just appended, with its final key.
void reReadAppended(TZTable& data, TSTable& t)
{
    const bool access = data.Dialect == dialect::MsAccess;
    if (!access && data.Dialect != dialect::MsSqlServer && data.Dialect != dialect::Oracle)
        return;
    // A keyed table reads back the appended row alone, by the key the database gave it
    // (a counter) or the one it was given (a text key).
    if (data.KeyedOnly()) {
        // A numeric key is read from the row after the post; a text key comes from beforePost. An
        // empty value cannot identify a row and leads to the full read below.
        const bool counter = ftype::IsNumericKey(t.keyField->dtype);
        const db::Field* key = counter ? data.FindField(t.keyField->name) : nullptr;
        const QString value = counter ? (key ? key->asString() : QString()) : data.LastKeyText;
        if (!value.isEmpty()) {
            data.ChangeIndex(t.keyIndex->name);
            // Inside a transaction a row the database fills nothing of already holds what
            // a read would give: the values written and the key given. It then stands
            // among the rows read or appended since the table's last read.
            if (data.Session && !DatabaseMayFillAppendedRows(*data.Session, data.SourceTable))
                return;
            data.ReadKeyedRows({t.keyField->name}, {value});
            return;
        }
        data.SetKeyedOnly(false);  // nothing to read back by: the whole table, as before
    }
    // The table is closed before its index and statement change, and opening it again reads the
    // rows anew. For Access only the index is set.
    data.Activate(false);
    data.ChangeIndex(t.keyIndex->name);
    if (!access) {
        QString text = sql::ReReadStatement(data.SourceTable, t.keyField->name);
        // Oracle takes double quotes around names, as its seek statement does.
        if (data.Dialect == dialect::Oracle)
            text.replace(u'[', u'"').replace(u']', u'"');
        data.CommandText = text;
    }
    data.Activate(true);
    // With a numeric key the last row in the order read is taken as the one just appended. A text
    // key can sort anywhere, so its row is sought by the saved text.
    if (ftype::IsNumericKey(t.keyField->dtype))
        data.Last();
    else
        SeekKey(t, data.LastKeyText);
}

// The order matters: any re-read comes before the event, so that an AfterPost handler finds an
// appended row with its final key and LastKeyText already refreshed.
void afterPost(TZTable& data)
{
    TSTable* t = data.Tag;
    if (!t)
        return;
    trace("afterpost 1 ", *t);
    if (data.PostKind == 3)
        data.OperationMarker = QStringLiteral("append");
    else if (data.PostKind == 2)
        data.OperationMarker = QStringLiteral("edit");
    // A table without a key index and key field is not re-read and keeps its key text.
    if (t->keyIndex && t->keyField) {
        if (data.OperationMarker == QLatin1String("append"))
            reReadAppended(data, *t);
        if (db::Field* key = data.IsActive() ? data.FindField(t->keyField->name) : nullptr)
            data.LastKeyText = key->asString();
    }
    NotifyTableEvent(t->schema, table_event::AfterPost, t, data.Session);
    trace("afterpost 2 ", *t);
}

// The hooks are set on a table dataset, so the dataset they are given is that table.
template <void (*hook)(TZTable&)>
void onTable(db::Dataset& data)
{
    // The cast is unchecked, so these hooks may be set only on a TZTable; SetEventHooks installs
    // them on TableData alone.
    hook(static_cast<TZTable&>(data));
}

// The dataset operation, tried again while it refuses (a record locked by another
// session), for about a second, then the last refusal is raised.
template <typename Operation>
void retrying(Operation operation)
{
    // Twenty tries have 19 pauses of 50 ms between them, 950 ms in all plus the time of the tries
    // themselves. The calling thread sleeps meanwhile.
    constexpr int kTries = 20;
    for (int attempt = 1;; ++attempt) {
        try {
            operation();
            return;
        } catch (...) {
            // Any exception counts as a refusal, so the operation must bear being run again from
            // its start.
            if (attempt >= kTries)
                throw;
            QThread::msleep(50);
        }
    }
}

}  // namespace

void First(TSTable& t)
{
    if (t.ClientQuery)
        t.ClientQuery->First();
    else if (t.TableData)
        t.TableData->First();
}

void Last(TSTable& t)
{
    if (t.ClientQuery)
        t.ClientQuery->Last();
    else if (t.TableData)
        t.TableData->Last();
}

void Next(TSTable& t)
{
    if (t.ClientQuery)
        t.ClientQuery->Next();
    else if (t.TableData)
        t.TableData->Next();
}

void Prior(TSTable& t)
{
    if (t.ClientQuery)
        t.ClientQuery->Prior();
    else if (t.TableData)
        t.TableData->Prior();
}

// Without a dataset both ends count as reached, so a loop that runs until Eof stops at once.
bool Eof(TSTable& t)
{
    if (t.ClientQuery)
        return t.ClientQuery->Eof();
    return t.TableData ? t.TableData->Eof() : true;
}

bool Bof(TSTable& t)
{
    if (t.ClientQuery)
        return t.ClientQuery->Bof();
    return t.TableData ? t.TableData->Bof() : true;
}

int RecordCount(TSTable& t)
{
    if (t.ClientQuery)
        return t.ClientQuery->RecordCount();
    return t.TableData ? t.TableData->RecordCount() : 0;
}

int MoveBy(TSTable& t, int distance)
{
    if (t.ClientQuery)
        return t.ClientQuery->MoveBy(distance);
    return t.TableData ? t.TableData->MoveBy(distance) : 0;
}

int FieldCount(TSTable& t)
{
    if (t.ClientQuery)
        return t.ClientQuery->FieldCount();
    return t.TableData ? t.TableData->FieldCount() : 0;
}

int RecNo(TSTable& t)
{
    if (t.ClientQuery)
        return t.ClientQuery->RecNo();
    return t.TableData ? t.TableData->RecNo() : 0;
}

void GotoRecNo(TSTable& t, int recNo)
{
    if (t.ClientQuery)
        t.ClientQuery->SetRecNo(recNo);
    else if (t.TableData)
        t.TableData->SetRecNo(recNo);
}

// Asks one dataset only, the client query before the offline copy before the table. The result
// points at that dataset's field, so fetch it again after the entry goes offline or is bound anew.
TFieldRef FieldByName(TSTable& t, const QString& name)
{
    if (t.ClientQuery)
        return t.ClientQuery->FindField(name);
    if (TZFlatTable* copy = offlineCopy(t))
        return copy->findField(name);
    return t.TableData ? TFieldRef(t.TableData->FindField(name)) : TFieldRef();
}

TFieldRef DataField(TSTable& t, const TSField& field)
{
    return FieldByName(t, field.name);
}

// The open flag is read back from the dataset, not copied from the argument, so an open that fails
// without raising leaves it false. A call that raises leaves the flag as it was.
void Activate(TSTable& t, bool open)
{
    if (TZFlatTable* copy = offlineCopy(t)) {
        SetDataSetActive(*copy, open);
        t.open = copy->isActive();
    } else if (t.ClientQuery) {
        t.ClientQuery->Activate(open);
        t.open = t.ClientQuery->IsOpen();
    } else if (t.TableData) {
        t.TableData->Activate(open);
        t.open = t.TableData->IsActive();
    }
}

bool IsOpen(TSTable& t)
{
    if (TZFlatTable* copy = offlineCopy(t))
        t.open = copy->isActive();
    else if (t.ClientQuery)
        t.open = t.ClientQuery->IsOpen();
    else if (t.TableData)
        t.open = t.TableData->IsActive();
    return t.open;
}

void ChangeIndex(TSTable& t, const QString& indexName)
{
    if (TZFlatTable* copy = offlineCopy(t))
        copy->setIndexName(indexName);
    else if (t.TableData)
        t.TableData->ChangeIndex(indexName);
}

QString CurrentIndex(TSTable& t)
{
    if (TZFlatTable* copy = offlineCopy(t))
        return copy->indexName();
    return t.TableData ? t.TableData->CurrentIndex() : QString();
}

bool SeekKey(TSTable& t, const QString& keyValue)
{
    if (!t.keyIndex)
        return false;
    return SeekIndex(t, t.keyIndex->name, {keyValue});
}

bool SeekIndex(TSTable& t, const QString& indexName, const QStringList& values)
{
    if (!t.TableData)
        return false;
    try {
        // The index is switched before the values are counted and stays switched afterwards, even
        // when the result is false.
        t.TableData->ChangeIndex(t.ResolveIndexName(indexName));
        if (values.isEmpty() || values.size() > 5)
            return false;
        // The values "A" and "" become the text A and the integer 0, in the same order.
        QVariantList seek;
        for (const QString& value : values)
            seek << (value.isEmpty() ? QVariant(0) : QVariant(value));
        return t.TableData->SeekValues(seek);
    } catch (const std::exception& error) {
        ShowStorageUserMessage(QStringLiteral("ERROR_IN_RECORD_SEEKING"), {});
        LogError(error);
        return false;
    }
}

void Edit(TSTable& t)
{
    if (TZFlatTable* copy = offlineCopy(t)) {
        copy->edit();
        copy->fieldByName(QStringLiteral("xxEdited")).setAsInteger(1);
        return;
    }
    if (!t.TableData)
        return;
    retrying([&] { t.TableData->Edit(); });
}

void Append(TSTable& t)
{
    if (TZFlatTable* copy = offlineCopy(t)) {
        copy->append();
        copy->fieldByName(QStringLiteral("xxEdited")).setAsInteger(1);
        return;
    }
    if (!t.TableData)
        return;
    // Opening a closed table is part of what is tried again, so a refused open is repeated too,
    // while a table that opened on an earlier try is not opened twice.
    retrying([&] {
        if (!t.TableData->IsActive())
            t.TableData->Activate(true);
        t.TableData->Append();
    });
}

void Post(TSTable& t)
{
    if (TZFlatTable* copy = offlineCopy(t)) {
        copy->post();
        return;
    }
    if (!t.TableData)
        return;
    try {
        t.TableData->Post();
    } catch (...) {
        t.TableData->Cancel();
        throw;
    }
}

void Delete(TSTable& t)
{
    TZFlatTable* copy = offlineCopy(t);
    if (!copy) {
        DeleteRecord(t);
        return;
    }
    if (copy->isEmpty())
        return;
    // The key is noted before its row is deleted from the copy. Only a positive whole number is
    // kept: key text 17 adds "17" and raises DeletedKeyCount by one, while 0, -3, AB12 or NULL
    // adds nothing, and the row is deleted all the same.
    if (t.keyField) {
        if (TZFlatField* key = copy->findField(t.keyField->name); key && !key->isNull()) {
            bool ok = false;
            const qint64 value = key->asString().toLongLong(&ok);
            if (ok && value > 0) {
                t.TableData->DeletedKeys << QString::number(value);
                ++t.TableData->DeletedKeyCount;
            }
        }
    }
    copy->deleteRecord();
}

void DeleteRecord(TSTable& t)
{
    if (t.TableData)
        t.TableData->Delete();
}

void SetEventHooks(TSTable& t, bool on)
{
    if (t.TableData && (!t.schema || t.schema->accessMode == 0)) {
        db::Dataset::Events& events = t.TableData->events();
        if (on) {
            events.beforeInsert = onTable<beforeInsert>;
            events.beforeEdit = onTable<beforeEdit>;
            events.beforeDelete = onTable<beforeDelete>;
            events.beforePost = onTable<beforePost>;
            events.afterPost = onTable<afterPost>;
        } else {
            // Clears the whole event set of the dataset, not just the five hooks set above.
            events = {};
        }
    }
    t.hooksOn = on;
}

}  // namespace rows

}  // namespace zentra
