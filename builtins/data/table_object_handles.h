#pragma once
// The data sets and table objects scripts hold by handle, found by their class in the
// order the data built-ins test it: a schema table (a working copy from OpenTable, or the
// table an event script is given), a query, a flat table, a table, any other dataset (a
// table on a connection a script opened). A handle that names none of them is a script
// error that names the handle: a script never reaches a freed object.

#include <QString>

#include <functional>
#include <memory>

namespace zentra {

class Arguments;
namespace db {
class Dataset;
class Field;
}  // namespace db
class TProcedure;
class TSTable;
class TZFlatTable;
class TZQuery;
class TZTable;

struct TableObject {
    qint64 id = 0;               // the handle's number; its text is made only when a message or a release needs it
    std::shared_ptr<void> keep;  // holds the object for the call
    TSTable* schemaTable = nullptr;
    TZQuery* query = nullptr;
    TZFlatTable* flat = nullptr;
    TZTable* table = nullptr;
    db::Dataset* other = nullptr;

    QString handle() const { return QString::number(id); }
    explicit operator bool() const { return schemaTable || query || flat || table || other; }
    // The rows the object's navigation and fields act on (a schema table: its offline
    // copy while offline, else its table or client query).
    db::Dataset* Rows() const;
    // A field by name of those rows; raises naming the field when there is none.
    db::Field& Field(const QString& name) const;
    // The same, none when there is none (or no rows).
    db::Field* FindField(const QString& name) const;
};

// The object of a handle text (converted leniently); none for "0", a text that is no
// number or a handle of no live data set.
TableObject FindTableObject(const QString& text);
// As FindTableObject; raises EScriptError "<builtin>: <text> is no data set" when none.
TableObject RequireTableObject(const QString& text, const QString& builtin);
// The object argument of a table-object command: converted strictly (a text that is no
// whole number raises), then required. The command's name is only made a text for the error.
TableObject StrictTableObject(const QString& text, QLatin1StringView builtin);
// The same for argument `index` of a built-in's call: a plain whole number the call passed
// is taken as its number, without its text being written or read (a loop passes its
// handle so at every row); any other argument is read from its text as above.
TableObject RequireTableObject(const Arguments& args, int index, QStringView builtin);
// The same for a built-in named by a literal: its length is known here, not counted at
// every call.
template <qsizetype N>
TableObject RequireTableObject(const Arguments& args, int index, const char16_t (&builtin)[N])
{
    return RequireTableObject(args, index, QStringView(builtin, N - 1));
}
TableObject StrictTableObject(const Arguments& args, int index, const char* builtin);

// The handle (of an object a built-in just opened) is released when the run of the
// calling procedure ends, unless the script frees it before; returns the handle.
QString KeepWithRun(const QString& handle, TProcedure* caller);

// A schema table some other owner keeps (a form, the event being raised) made nameable
// for as long as the returned handle is not released.
QString LendSchemaTable(TSTable& table);

// Rows another owner keeps and may free at any time (a form's data group, a table entry
// of it): the handle holds only a way to find them again, asked at every lookup, so once
// the owner has let them go the handle names no data set.
struct BorrowedRows {
    std::function<TSTable*()> schemaTable;  // either this
    std::function<db::Dataset*()> rows;     // or this
};
QString LendRows(BorrowedRows borrowed);

}  // namespace zentra
