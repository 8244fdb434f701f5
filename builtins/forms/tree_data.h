#pragma once
// Tree data from queries (CreateTreeData): a self-referencing hierarchy read through a
// query of the top rows and a query of a key's children, laid out depth-first in one
// in-memory table with each row's depth, parent, child count and the record numbers of
// its previous and next siblings, so that a list or tree shows and folds it without
// further queries.

#include <QStringList>

#include <memory>

namespace zentra {

class ScriptEngine;
class TZFlatTable;
class TZQuery;
class TZThread;

// The rows of the top query (opened with its parameter values) and, below each, the rows
// the child query gives for its key (its first parameter), recursively. A key met again
// below itself is not followed again, so a hierarchy with a cycle ends.
std::unique_ptr<TZFlatTable> CreateTreeData(TZQuery& top, const QStringList& childSql, const QString& keyField,
                                            const QStringList& topParameters, TZThread* session);

// The function CreateTreeData(top query, child query, key field, p1 .. p9): both queries
// are closed and freed; the result is the new table's handle.
void RegisterTreeDataBuiltins(ScriptEngine& engine);

}  // namespace zentra
