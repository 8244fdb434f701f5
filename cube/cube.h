#pragma once
// The pivot cube's aggregation: facts grouped by the items of each dimension into cells
// that accumulate each measure, and any cell, subtotal or total read back by naming an
// item or "all" per dimension. Built once over its facts; reading does not change it.
//
// A dimension's items are the distinct values of its field (for a date, after its wrap,
// with the time of day cleared), ordered by key: texts by their characters, numbers and
// dates by value, wrapped dates by the period's number; NULL is the item "N/A (Null)",
// last. A measure's NULL values are left out of its cells, so "count" counts the values
// a cell has.

#include "cube/cube_aggregates.h"
#include "cube/cube_facts.h"
#include "cube/cube_spec.h"

#include <QString>

#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zentra::cube {

inline const QString kNullItem = QStringLiteral("N/A (Null)");

class Cube {
public:
    static constexpr int kAll = -1;

    Cube(const FactTable& facts, std::vector<DimensionSpec> dimensions, std::vector<MeasureSpec> measures,
         CustomWrap customWrap = StandardCustomWrap);

    // Groups the facts; raises zentra::Exception naming a field the facts lack, or a
    // measure or weight over a text column.
    void Build();

    const std::vector<DimensionSpec>& Dimensions() const { return m_dimensions; }
    const std::vector<MeasureSpec>& Measures() const { return m_measures; }
    // The labels of a dimension's items in their order.
    const QStringList& Items(int dimension) const { return m_items[std::size_t(dimension)]; }
    int ItemIndex(int dimension, const QString& label) const { return int(Items(dimension).indexOf(label)); }

    // The measure's aggregate over the facts whose item of each dimension is the one
    // given (kAll: any); one entry per dimension.
    std::optional<double> Value(int measure, const std::vector<int>& items) const;
    // Value for every combination of items of `groupBy` among the facts that `items`
    // match, read in one pass over the cells (a grid of many lines would take a pass a
    // line with Value); a combination without facts is absent, its value is EmptyValue.
    std::map<std::vector<int>, std::optional<double>> GroupedValues(int measure, const std::vector<int>& items,
                                                                    const std::vector<int>& groupBy) const;
    std::optional<double> EmptyValue(int measure) const;
    // The distinct combinations of items of `dimensions` that hold facts, in item order.
    std::vector<std::vector<int>> Tuples(const std::vector<int>& dimensions) const;
    // Cells that hold at least one fact.
    qsizetype CellCount() const { return qsizetype(m_cellKeys.size()); }
    qsizetype Bytes() const;

private:
    std::vector<qint32> itemsOfRows(int dimension);
    std::size_t cellOf(quint64 key);

    const FactTable& m_facts;
    std::vector<DimensionSpec> m_dimensions;
    std::vector<MeasureSpec> m_measures;
    CustomWrap m_customWrap;
    std::vector<QStringList> m_items;
    std::vector<quint64> m_strides;
    // The cells in the order they were met: their key (the items by their strides) and per
    // measure the accumulator.
    std::vector<quint64> m_cellKeys;
    std::vector<std::vector<Accumulator>> m_cells;  // [measure][cell]
    std::unordered_map<quint64, std::size_t> m_cellIndex;
    std::vector<std::size_t> m_denseIndex;  // key -> cell + 1, when the keys are few enough
};

}  // namespace zentra::cube
