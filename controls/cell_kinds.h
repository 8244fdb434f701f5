#pragma once
// The display formats of list columns that are not formats: cell kinds, whose cells keep
// their raw value and are drawn as a picture ("BOOL", "TREND", progress bars ...), and
// the two named number formats that stand for patterns.

#include <QString>

namespace zentra {

bool IsCellKind(const QString& format);
bool IsProgressKind(const QString& format);
// "=GetActiveVadod("FORMAT_VAL1")" stands for "%12.2n", ..."FORMAT_VAL2" for "%12.2f";
// any other format is itself.
QString ColumnPattern(const QString& format);
// The pattern of a number column without a format: "%<width>.<decimals>n", the width
// of its field (0, no padding, for a column without a size, such as SQLite's floats).
QString DefaultNumberPattern(int width, int decimals);

}  // namespace zentra
