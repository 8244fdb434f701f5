#pragma once
// What the Excel built-ins find behind script handles: datasets (a query, a flat table, a
// working copy of a schema table) and string grids. A grid control hands scripts its
// cells by registering a office::TextGrid with the engine's objects under the class
// "TStringGrid".

#include <QString>

namespace zentra {

namespace db {
class Dataset;
}
namespace office {
struct TextGrid;
}
class ScriptEngine;

db::Dataset* DatasetOfHandle(const QString& handle);
const office::TextGrid* StringGridOfHandle(ScriptEngine& engine, const QString& handle);

}  // namespace zentra
