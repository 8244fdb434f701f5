#pragma once
// The named queries of the application and of its forms: the queries that "start_sql"
// blocks, AssignQuery and RunSQL make. Each query lives in the storage handle map (so
// scripts hold it as a handle); this list knows its owner (a form, or none for the
// application) and its component name. A query freed through its handle elsewhere
// simply drops out of the list.

#include "script/lexer.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

class TZQuery;

class TEmbeddedQueries {
public:
    TEmbeddedQueries() = default;
    ~TEmbeddedQueries();
    TEmbeddedQueries(const TEmbeddedQueries&) = delete;
    TEmbeddedQueries& operator=(const TEmbeddedQueries&) = delete;

    // Takes the query under the owner with that name (empty: unnamed) and returns its
    // handle. A name the owner already uses is an error unless `replace`, which frees
    // the query that had it.
    QString Add(std::shared_ptr<TZQuery> query, ControlRef owner, const QString& name, bool replace);
    // The live query of that name (letter case ignored) among the owner's; its handle
    // in `handle`. None when the owner has no such query.
    std::shared_ptr<TZQuery> Find(ControlRef owner, const QString& name, QString* handle = nullptr);
    // Gives a listed query a name within its owner; false when the handle is not listed.
    bool Rename(const QString& handle, const QString& name);
    // Closes, finishes and frees the query of that handle (listed or not).
    void Free(const QString& handle);
    // Frees the query of that handle when it is listed without a name: an unnamed block
    // query that its procedure let go of (one named since then stays).
    void FreeIfUnnamed(const QString& handle);
    void FreeOwnedBy(ControlRef owner);
    void FreeAll();
    int Count();

private:
    struct Entry {
        ControlRef owner = nullptr;
        QString name;
        QString handle;
    };
    void pruneLocked();

    std::mutex m_lock;
    std::vector<Entry> m_entries;
};

}  // namespace zentra
