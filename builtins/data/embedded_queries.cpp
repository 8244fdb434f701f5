/*
 * Keeps a list, guarded by a mutex, that ties an owner and a name to a query handle, while the
 * queries themselves live in the storage handle map. An entry counts only while its handle still
 * resolves there; stale ones are skipped by lookups and pruned by some of the other methods.
 * Methods that free a query take its entry out under the lock and close the query only after
 * letting go of it.
 */
#include "builtins/data/embedded_queries.h"

#include "platform/base/exception.h"
#include "storage/query/zquery.h"
#include "storage/sql/emb_sql.h"
#include "storage/tables/table_builtins.h"

#include <algorithm>

namespace zentra {

namespace {

// An empty name matches nothing, not even another empty one, so an owner can hold several unnamed
// queries and none of them is found by name.
bool SameName(const QString& a, const QString& b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Outside the list's lock: closing a query may trace and log.
void Dispose(const QString& handle)
{
    if (const auto query = storage_handles::Find<TZQuery>(handle))
        CloseAndFinish(*query);
    storage_handles::Release(handle);
}

}  // namespace

TEmbeddedQueries::~TEmbeddedQueries()
{
    FreeAll();
}

// The caller must already hold m_lock, which is not recursive.
void TEmbeddedQueries::pruneLocked()
{
    std::erase_if(m_entries, [](const Entry& e) { return !storage_handles::Find<TZQuery>(e.handle); });
}

QString TEmbeddedQueries::Add(std::shared_ptr<TZQuery> query, ControlRef owner, const QString& name, bool replace)
{
    QString replaced;
    QString handle;
    {
        std::lock_guard lock(m_lock);
        // Without this, a query already freed through its handle would still block its name.
        pruneLocked();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->owner != owner || !SameName(it->name, name))
                continue;
            // Thrown before Put, so the refused query never gets a handle.
            if (!replace)
                throw Exception(QStringLiteral("A component named %1 already exists").arg(name));
            replaced = it->handle;
            m_entries.erase(it);
            break;
        }
        handle = storage_handles::Put(std::move(query));
        m_entries.push_back(Entry{owner, name, handle});
    }
    if (!replaced.isEmpty())
        Dispose(replaced);
    return handle;
}

std::shared_ptr<TZQuery> TEmbeddedQueries::Find(ControlRef owner, const QString& name, QString* handle)
{
    std::lock_guard lock(m_lock);
    for (const Entry& e : m_entries) {
        if (e.owner != owner || !SameName(e.name, name))
            continue;
        // A stale entry does not end the search, and `handle` is written only on success.
        if (auto query = storage_handles::Find<TZQuery>(e.handle)) {
            if (handle)
                *handle = e.handle;
            return query;
        }
    }
    return nullptr;
}

bool TEmbeddedQueries::Rename(const QString& handle, const QString& name)
{
    QString replaced;
    {
        std::lock_guard lock(m_lock);
        pruneLocked();
        auto self =
            std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.handle == handle; });
        if (self == m_entries.end())
            return false;
        const ControlRef owner = self->owner;
        // An empty name makes the query unnamed again and frees no other, since SameName never
        // matches it.
        self->name = name;
        // The name moves to this query; one that had it before is freed.
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->handle != handle && it->owner == owner && SameName(it->name, name)) {
                replaced = it->handle;
                m_entries.erase(it);
                break;
            }
    }
    if (!replaced.isEmpty())
        Dispose(replaced);
    return true;
}

void TEmbeddedQueries::Free(const QString& handle)
{
    {
        std::lock_guard lock(m_lock);
        // The entry goes first, so no lookup by name can return the query while it is being
        // closed.
        std::erase_if(m_entries, [&](const Entry& e) { return e.handle == handle; });
    }
    Dispose(handle);
}

void TEmbeddedQueries::FreeIfUnnamed(const QString& handle)
{
    {
        std::lock_guard lock(m_lock);
        const auto it =
            std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.handle == handle; });
        // Test and removal share one lock, so a Rename cannot slip in between and lose a query
        // that was just named.
        if (it == m_entries.end() || !it->name.isEmpty())
            return;
        m_entries.erase(it);
    }
    Dispose(handle);
}

void TEmbeddedQueries::FreeOwnedBy(ControlRef owner)
{
    std::vector<QString> handles;
    {
        std::lock_guard lock(m_lock);
        for (const Entry& e : m_entries)
            if (e.owner == owner)
                handles.push_back(e.handle);
        std::erase_if(m_entries, [&](const Entry& e) { return e.owner == owner; });
    }
    for (const QString& handle : handles)
        Dispose(handle);
}

void TEmbeddedQueries::FreeAll()
{
    std::vector<Entry> entries;
    {
        std::lock_guard lock(m_lock);
        // The swap empties the list in one step, so the queries can be closed without the lock.
        entries.swap(m_entries);
    }
    for (const Entry& e : entries)
        Dispose(e.handle);
}

int TEmbeddedQueries::Count()
{
    std::lock_guard lock(m_lock);
    // Pruned first, so that only live queries are counted.
    pruneLocked();
    return int(m_entries.size());
}

}  // namespace zentra
