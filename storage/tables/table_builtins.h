#pragma once
// Short ways for scripts and the platform's own code to reach tables and run SQL on a
// session context: working copies of schema tables, statements, update and insert from
// field/value pairs typed by the schema, the first row of a query as one text, the last
// key, a script error with a message, and saved query and script texts.
//
// Every routine takes its script arguments as texts and the session context last.
// Objects go to scripts as handles: the decimal text of an id from the storage handle
// map below ("0" for none).

#include <QStringList>

#include <memory>
#include <typeindex>

namespace zentra {

class TSessionTable;
class TZThread;

// The live objects this layer hands to scripts, each under a process-wide id.
namespace storage_handles {
QString PutObject(std::type_index kind, std::shared_ptr<void> object);
std::shared_ptr<void> FindObject(std::type_index kind, const QString& handle);
// The object of a handle whatever its kind, with the kind; none as FindObject.
std::shared_ptr<void> FindAnyObject(const QString& handle, std::type_index& kind);
std::shared_ptr<void> FindAnyObject(qint64 id, std::type_index& kind);
// Forgets the handle; the object goes once no caller holds it.
void Release(const QString& handle);
// Moves on with every release: what a caller found by a handle still has that handle for
// as long as this gives what it gave then (handles are never used again).
quint64 Releases();

template <typename T>
QString Put(std::shared_ptr<T> object)
{
    return PutObject(typeid(T), std::move(object));
}
// The object of that handle when it is a live T; none for "0", a text that is no number,
// a freed handle or an object of another kind.
template <typename T>
std::shared_ptr<T> Find(const QString& handle)
{
    return std::static_pointer_cast<T>(FindObject(typeid(T), handle));
}
}  // namespace storage_handles

// Handle of a new working copy of the schema table, its table dataset open; "0" when
// the schema has no such table or opening fails (logged).
QString OpenTable(const QString& tableName, TZThread* context);
// Cancels pending changes, closes and frees a working copy; other handles do nothing.
void CloseTable(const QString& handle, TZThread* context);

// Runs a statement the script wrote; a failure raises.
void ExecuteSQL(const QString& text, TZThread* context);
// The first row's values joined by the character with code 1; empty when there is no
// row or the statement cannot be opened; "<error>" when reading the row fails.
QString SelectFrom(const QString& text, TZThread* context);
// The highest key of a schema table; "0" when it cannot be read.
QString SelectLastId(const QString& table, TZThread* context);
// Update the row with that key / insert a row from field, value pairs typed by the
// schema. A failing statement is traced with its text, never raised. InsertInto gives
// the new key (SelectLastId), empty on failure or for a table the schema lacks.
void UpdateTable(const QString& table, const QString& keyValue, const QStringList& pairs, TZThread* context);
QString InsertInto(const QString& table, const QStringList& pairs, TZThread* context);

// For a non-empty message: closes the application's schema tables, stores the message
// as the session's last error and raises it. An empty message does nothing.
void raise_exception(const QString& message, TZThread* context);

// Load <resources>/<name>.qr (saved query) or <name>.cd (script source) into `lines`
// when the file exists; otherwise `lines` stays as it was.
void LoadQueryFile(const QString& name, QStringList& lines, TZThread* context);
void LoadScriptFile(const QString& name, QStringList& lines, TZThread* context);

}  // namespace zentra
