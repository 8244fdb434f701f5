#pragma once
// What a cube script asks of a cube: its dimensions and measures, each read from the
// field name and an option text of "key=value" items separated by ";". A value is the
// text after the first occurrence of its key and "=" up to the next ";" (at most 1000
// characters), keys and values compared with their letter case: "wrapto=Months" groups
// nothing, and a display text holding "type=" is where the type is read from.

#include "cube/cube_aggregates.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace zentra::cube {

// The value of `key` in `options`; empty when the key is missing.
QString CubeOptionValue(const QString& options, const QString& key);

// How a date field is grouped: not at all, by year, month of the year, day, quarter, ISO
// week, or by the cube's custom wrap.
enum class Wrap { None, Years, Months, Days, Quarter, Week, Custom };
// "years", "months", "days", "quarter", "week", "custom"; any other text is None.
Wrap WrapOf(const QString& word);

// Where the map first places a dimension.
enum class Placement { None, Rows, Columns };

struct DimensionSpec {
    QString field;
    QString display;  // the field name when the options give none
    Placement placement = Placement::None;
    Wrap wrap = Wrap::None;
};
DimensionSpec DimensionFromOptions(const QString& field, const QString& options);

inline const QString kDefaultMeasureFormat = QStringLiteral("#,0.0000");

struct MeasureSpec {
    QString field;
    QString display;
    QString format = kDefaultMeasureFormat;
    Aggregate aggregate = Aggregate::Sum;  // the default when the options name none or an unknown one
    QString weightField;                   // for "waverage"; empty: every value weighs 1
};
MeasureSpec MeasureFromOptions(const QString& field, const QString& options);

// A custom wrap: the item (its index, which orders it, and its label) of a date for the
// wrap named after the dimension; none leaves the date ungrouped.
struct WrapItem {
    int index;
    QString label;
};
using CustomWrap = std::function<std::optional<WrapItem>(const QString& wrapName, const QDate& date)>;
// "Seasons" (Spring 1, Summer 2, Autumn 3, Winter 4 of December to February) and
// "Quarter" ("Quarter 1" to "Quarter 4"); none for other names.
std::optional<WrapItem> StandardCustomWrap(const QString& wrapName, const QDate& date);

}  // namespace zentra::cube
