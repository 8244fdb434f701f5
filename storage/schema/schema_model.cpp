/*
 * Looks up, links and empties an in-memory dictionary whose entries refer to each other by list
 * position. A table reaches its fields, indexes and relations by adding an offset to the start of
 * its range and asking the dictionary, so range and list bounds are both checked and a failed step
 * gives null. Key resolution walks those ranges, so the lists must be filled first. Table events
 * take a separate path, from the session through its application to the dispatcher bound there.
 */
#include "storage/schema/schema_model.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "storage/storage_ports.h"

#include <QCoreApplication>

#include <limits>
#include <mutex>
#include <utility>

namespace zentra {

namespace {

template <typename T>
T* at(const std::vector<std::unique_ptr<T>>& list, int i)
{
    // Null also comes back for a position inside the list whose slot is empty, as Place leaves
    // when it grows a list past its end.
    if (i < 0 || i >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(i)].get();
}

}  // namespace

// --- Table events ---

TableEvents::Dispatcher TableEvents::Bind(Dispatcher dispatcher)
{
    std::lock_guard guard(m_lock);
    return std::exchange(m_dispatcher, std::move(dispatcher));
}

bool TableEvents::Notify(int code, TSTable* table, TZThread* session) const
{
    // The dispatcher is copied under the lock and called outside it, because the mutex is not
    // recursive and a dispatcher that raises another event would block itself. A call already
    // under way can therefore still run the old dispatcher after Bind has returned.
    Dispatcher dispatcher;
    {
        std::lock_guard guard(m_lock);
        dispatcher = m_dispatcher;
    }
    return dispatcher ? dispatcher(code, table, session) : false;
}

bool NotifyTableEvent(TRdb*, int code, TSTable* table, TZThread* session)
{
    if (!session || !session->Application)
        return false;
    const TableEvents* events = session->Application->Slots().Find<TableEvents>();
    return events && events->Notify(code, table, session);
}

// --- TSTable ---

TSField* TSTable::FieldAt(int i) const
{
    // The sum is made in 64 bits, since a start of 2147483647 plus 1 would overflow an int. With
    // fld0 = 40 and fldcount = 3, i = 2 gives position 42 and i = 3 gives null.
    const qint64 position = qint64(fld0) + i;  // a damaged file may hold any start
    if (!schema || i < 0 || i >= fldcount || fld0 < 0 || position > std::numeric_limits<int>::max())
        return nullptr;
    return schema->Field(static_cast<int>(position));
}

TSIndex* TSTable::IndexAt(int i) const
{
    const qint64 position = qint64(ind0) + i;  // a damaged file may hold any start
    if (!schema || i < 0 || i >= indcount || ind0 < 0 || position > std::numeric_limits<int>::max())
        return nullptr;
    return schema->Index(static_cast<int>(position));
}

TSRelat* TSTable::RelationAt(int i) const
{
    const qint64 position = qint64(rel0) + i;  // a damaged file may hold any start
    if (!schema || i < 0 || i >= relcount || rel0 < 0 || position > std::numeric_limits<int>::max())
        return nullptr;
    return schema->Relation(static_cast<int>(position));
}

// The quiet search behind FieldDef and TRdb::FieldIndexOf: letter case counts and no message is
// shown.
TSField* TSTable::FindFieldDef(const QString& fieldName) const
{
    for (int i = 0; i < fldcount; ++i) {
        TSField* field = FieldAt(i);
        if (field && field->name == fieldName)
            return field;
    }
    return nullptr;
}

TSField* TSTable::FieldDef(const QString& fieldName) const
{
    TSField* field = FindFieldDef(fieldName);
    if (!field)
        ShowStorageUserMessage(QStringLiteral("FIELD_IS_UNDEFINED"), {name, fieldName});
    return field;
}

TSIndex* TSTable::FindIndex(const QString& indexName) const
{
    TSIndex* found = nullptr;
    // The loop runs to the end without a break, which is what makes the last match win.
    for (int i = 0; i < indcount; ++i) {
        TSIndex* index = IndexAt(i);
        if (index && index->name.compare(indexName, Qt::CaseInsensitive) == 0)
            found = index;
    }
    return found;
}

// Works from the current name, so it must run again after a rename; flags that no longer apply are
// reset to false. Letter case counts.
void TSTable::SetDictionaryFlags()
{
    static const QStringList sys = {"OV_SYS21", "OV_SYS22", "OV_SYS23", "OV_ESYS22", "OV_ESYS23"};
    static const QStringList zen = {"OV_ZEN21", "OV_ZEN22", "OV_ZEN23"};
    static const QStringList loc = {"OV_PRO22", "OV_PRO23", "OV_LOC21", "OV_LOC22", "OV_LOC23"};
    sysdict = sys.contains(name);
    zendict = zen.contains(name);
    locdict = loc.contains(name);
}

// The key pointers are copied as they stand and still point to entries the dictionary owns. The
// copy must not use them after the dictionary is gone, and a later ResolveKeys does not update
// them.
void TSTable::CopyDictionaryAttributes(const TSTable& from)
{
    schema = from.schema;
    name = from.name;
    caption = from.caption;
    ufname = from.ufname;
    downloaded = from.downloaded;
    fldcount = from.fldcount;
    fld0 = from.fld0;
    indcount = from.indcount;
    ind0 = from.ind0;
    relcount = from.relcount;
    rel0 = from.rel0;
    keyIndex = from.keyIndex;
    keyField = from.keyField;
    rodata = from.rodata;
    roschema = from.roschema;
    process = from.process;
}

// --- TRdb ---

TRdb::~TRdb() = default;

TSField* TRdb::Field(int rid) const
{
    return at(fields, rid);
}
TSTable* TRdb::Table(int rtid) const
{
    return at(tables, rtid);
}
TSIndex* TRdb::Index(int rxid) const
{
    return at(indexes, rxid);
}
TSRelat* TRdb::Relation(int i) const
{
    return at(relations, i);
}

TSTable* TRdb::FindTable(const QString& tableName) const
{
    const QString wanted = tableName.toUpper();
    for (int i = 0; i < tablecount; ++i) {
        TSTable* table = Table(i);
        if (table && table->name.toUpper() == wanted)
            return table;
    }
    return nullptr;
}

// Unlike FindTable, a name that differs only in letter case gives -1 here.
int TRdb::TableIndexOf(const QString& tableName) const
{
    for (int i = 0; i < tablecount; ++i) {
        const TSTable* table = Table(i);
        if (table && table->name == tableName)
            return i;
    }
    return -1;
}

int TRdb::FieldIndexOf(const QString& fieldName, const TSTable* table) const
{
    if (!table)
        return -1;
    const TSField* field = table->FindFieldDef(fieldName);
    // Returns the stored rid, so the answer is a list position only while each field's rid matches
    // its slot.
    return field ? field->rid : -1;
}

TSRelat* TRdb::FindRelation(int id) const
{
    for (int i = 0; i < relatcount; ++i) {
        TSRelat* relation = Relation(i);
        if (relation && relation->id == id)
            return relation;
    }
    return nullptr;
}

void TRdb::ResolveKeys()
{
    QStringList args;
    // Drops the program name, so the third argument is at position 2. Without an application
    // object the list stays empty and the keys are resolved.
    if (QCoreApplication::instance())
        args = QCoreApplication::arguments().mid(1);
    ResolveKeys(args);
}

void TRdb::ResolveKeys(const QStringList& programArguments)
{
    // A skipped run leaves the earlier key pointers untouched. A nonzero accessMode resolves the
    // keys whatever the arguments are.
    if (accessMode == 0 && programArguments.size() == 3 && programArguments[2] == QLatin1String("u"))
        return;
    for (int t = 0; t < tablecount; ++t) {
        TSTable* table = Table(t);
        if (!table)
            continue;
        // Cleared first, so a table that no longer has a qualifying index does not keep a key from
        // an earlier run.
        table->keyIndex = nullptr;
        table->keyField = nullptr;
        for (int i = 0; i < table->indcount; ++i) {
            TSIndex* index = table->IndexAt(i);
            if (!index || index->fldcount != 1)
                continue;
            // A position outside the field list gives null, and the index is passed over.
            TSField* field = Field(index->rfid[0]);
            if (field && field->isid) {
                table->keyIndex = index;
                table->keyField = field;
                break;
            }
        }
    }
}

// Resize moves the entries to the retired lists instead of freeing them, so held pointers stay
// valid but memory grows with each refill. accessMode is kept.
void TRdb::Clear()
{
    Resize(fields, 0);
    Resize(tables, 0);
    Resize(indexes, 0);
    Resize(relations, 0);
    fieldcount = tablecount = tableextcount = indexcount = relatcount = 0;
}

// indexName is written only when the result is true.
bool FindFieldIndexName(const TSField& field, const TRdb& schema, QString& indexName)
{
    const TSTable* table = schema.Table(field.rtid);
    if (!table)
        return false;
    for (int i = 0; i < table->indcount; ++i) {
        const TSIndex* index = table->IndexAt(i);
        if (!index)
            continue;
        bool qualifies = false;
        if (index->fldcount == 1) {
            const TSField* only = schema.Field(index->rfid[0]);
            qualifies = only && only->name == field.name;
        } else if (index->fldcount == 2) {
            // Order matters here: for a field with rid 12, an index on {12, 15} qualifies and one
            // on {15, 12} does not. Indexes with three or more fields are passed over.
            qualifies = index->rfid[0] == field.rid;
        }
        if (qualifies) {
            indexName = index->name;
            return true;
        }
    }
    return false;
}

}  // namespace zentra
