#pragma once
// The next code of a series from the database: "INV-____" with the greatest stored code
// INV-0041 gives INV-0042. The mask's "_" places are the SQL wildcard, so the mask is also
// the LIKE pattern of the query.

#include <QString>

namespace zentra {

class ScriptEngine;
class TZThread;

// current when it is not empty; else the prefix of the mask (up to its first "_") and
// the next number of the series right-aligned in zeros as wide as the mask has "_"
// places (a wider number is written whole). Without stored codes the number is start.
// Table and field must be plain names. A stored counter that is no whole number raises.
QString GetNextMasked(const QString& current, const QString& table, const QString& field, const QString& mask,
                      const QString& start, TZThread* session);

// The library routine "GetNextMasked".
void RegisterCodedNumberRoutines(ScriptEngine& engine);

}  // namespace zentra
