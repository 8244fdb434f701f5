#pragma once
// Copying a whole business document (its master row and child rows, as the offline
// copies of a form's tables hold them) from one form to another through files: one copy
// file per table, "<resources>\_<table>", in the flat-table file format. The form layer
// says which tables take part and which columns a paste must not write; the rules of
// what is written where live here.

#include <QString>

#include <functional>
#include <vector>

namespace zentra {

class TZTable;
class TZThread;

// Form modes the paste follows.
inline constexpr int kFormModeEdit = 1;
inline constexpr int kFormModeAppend = 2;

// One table of the document: a data group's main table switched offline, and the test
// of whether a column is protected from a paste (registered for protection, or shown in
// a disabled data-entry field of the group).
struct TTransTable {
    TZTable* table = nullptr;
    std::function<bool(const QString& column)> isProtected;
};

struct TTransDocument {
    TTransTable master;                 // the first data group's main table
    std::vector<TTransTable> children;  // every child group in browse-and-edit mode, in order
    int mode = 0;                       // the form's mode
    QString editedKey;                  // key text of the record the first data group edits
};

// "<resources>\_<SourceTable>", resolved; raises EInOutError when the table's name
// cannot name a file of that folder or the session has no application.
QString OfflineCopyFile(const TZTable& table, const TZThread& context);

// Saves each table's offline copy to its copy file, overwriting it. Raises for a table
// without an offline copy and for a file that cannot be written.
void CopyTrans(const TTransDocument& document, TZThread& context);

// Fills the document's offline copies from the copy files: every master file row is
// written over the current master row (the last one wins); each child copy is emptied
// and given the file's rows, its former keys listed for deletion when the form edits a
// saved record. Then keys follow the mode: appending empties every key; editing sets the
// master rows' key to the edited record's and empties the child keys. Protected columns
// are never written. Every copy file is read before any copy changes: a table without
// an offline copy, or a missing or damaged copy file, raises with the document as it was.
void PasteTrans(TTransDocument& document, TZThread& context);

}  // namespace zentra
