#pragma once
// The serial numbers of a goods line: the line keeps them as one comma-separated text, the
// engine as one row per number (at most 20, the list ending at its first empty item) in
// the line's serial-number table. The rows are rebuilt after the line is stored whenever
// its text changed since the line was put into insert or edit; that remembered text is
// the session's (its posting context's), so two sessions storing lines at once never
// compare against each other's line.

#include "erp/posting_run.h"

#include <QString>
#include <QStringList>

namespace zentra {
class TSTable;
}

namespace zentra::erp {

inline constexpr int kMaxSerialNumbers = 20;

// The items a serial text gives rows for, each unchanged (blanks included).
QStringList SerialNumberItems(const QString& text);

// Before insert (forgets) and before edit (remembers the stored text) of a goods line.
void RememberLineSerialNumber(PostingRun& run, int code, TSTable& line);
// After a goods line is stored: rebuilds its rows when its text changed.
void RebuildChangedSerialNumbers(PostingRun& run, TSTable& line);
// Replaces the line's rows by those of its current text.
void WriteSerialNumbers(PostingRun& run, TSTable& line);
// Before a goods line is deleted: its rows go with it.
void DeleteLineSerialRows(PostingRun& run, TSTable& line);

}  // namespace zentra::erp
