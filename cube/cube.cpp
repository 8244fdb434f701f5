/*
 * Sorts the rows of a fact table into cells, one for each combination of dimension items that
 * occurs, with one accumulator per measure in each cell. Build works in a fixed order: itemsOfRows
 * finds and sorts the items of each dimension, their counts give the strides, and then the rows
 * are added to their cells. Value, GroupedValues and Tuples read the cells alone and take item
 * positions back out of the cell keys with the same strides, so Build must run before them.
 */
#include "cube/cube.h"

#include "platform/base/day_number.h"
#include "platform/base/exception.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace zentra::cube {

namespace {

// Cells addressed through a table rather than a hash while the item combinations are this few.
constexpr quint64 kDenseCells = 1 << 16;

// An item's place in its dimension: custom wrap items before plain dates, then by number
// or by text; NULL last.
struct ItemKey {
    int group = 0;  // 0 custom wrap item, 1 number or date, 2 text, 3 NULL
    double number = 0;
    QString text;

    bool operator<(const ItemKey& other) const
    {
        if (group != other.group)
            return group < other.group;
        // NULL keys all carry number 0, so they compare equal and share one item.
        return group == 2 ? text < other.text : number < other.number;
    }
};

const FactColumn& columnOf(const FactTable& facts, const QString& field)
{
    const FactColumn* column = facts.column(field);
    if (!column)
        throw Exception(QStringLiteral("The facts have no field \"%1\"").arg(field));
    return *column;
}

// Dates pass as numbers here; only text columns are refused.
const FactColumn& numberColumn(const FactTable& facts, const QString& field)
{
    const FactColumn& column = columnOf(facts, field);
    if (column.kind() == FactKind::Text)
        throw Exception(QStringLiteral("The field \"%1\" holds texts, not numbers").arg(field));
    return column;
}

struct Wrapped {
    ItemKey key;
    QString label;
};

// Gives a date its sort key and label. Years, quarters, months and weeks are keyed by their
// number, so "Week 10" sorts after "Week 9". Except for Years the year is not part of the key:
// March 2023 and March 2024 become one item. The fraction of a day is dropped first.
Wrapped wrapDate(double day, Wrap wrap, const QString& wrapName, const CustomWrap& custom)
{
    const QDate date = daynum::toDate(std::floor(day));
    switch (wrap) {
    case Wrap::Years: return {{1, double(date.year())}, QString::number(date.year())};
    case Wrap::Months:
        return {{1, double(date.month())}, QLocale::c().standaloneMonthName(date.month(), QLocale::LongFormat)};
    case Wrap::Quarter: {
        // August: (8 - 1) / 3 + 1 = 3 in whole numbers.
        const int quarter = (date.month() - 1) / 3 + 1;
        return {{1, double(quarter)}, QStringLiteral("Quarter %1").arg(quarter)};
    }
    // QDate counts ISO weeks, so 30 December 2024 falls in week 1.
    case Wrap::Week: return {{1, double(date.weekNumber())}, QStringLiteral("Week %1").arg(date.weekNumber())};
    case Wrap::Custom:
        if (custom)
            if (const std::optional<WrapItem> item = custom(wrapName, date))
                return {{0, double(item->index)}, item->label};
        // A date the custom wrap doesn't place, or any date when no wrap function is given, stays
        // a plain day and sorts after the custom items.
        [[fallthrough]];
    default: return {{1, std::floor(day)}, date.toString(Qt::ISODate)};
    }
}

}  // namespace

Cube::Cube(const FactTable& facts, std::vector<DimensionSpec> dimensions, std::vector<MeasureSpec> measures,
           CustomWrap customWrap)
    : m_facts(facts), m_dimensions(std::move(dimensions)), m_measures(std::move(measures)),
      m_customWrap(std::move(customWrap))
{}

// Returns each row's item position in one dimension and stores the labels in m_items. Rows first
// get provisional ids, the index into `found`, since the sorted order is known only once all
// values have been seen; the ids are then remapped.
std::vector<qint32> Cube::itemsOfRows(int dimension)
{
    const DimensionSpec& spec = m_dimensions[std::size_t(dimension)];
    const FactColumn& column = columnOf(m_facts, spec.field);
    const qsizetype rows = m_facts.rowCount();
    std::vector<qint32> ids(static_cast<std::size_t>(rows));
    std::vector<Wrapped> found;
    if (column.kind() == FactKind::Text) {
        // The column's own distinct texts are the items; NULL after them.
        for (const QString& text : column.distinctTexts())
            found.push_back({{2, 0, text}, text});
        found.push_back({{3}, kNullItem});
        const auto null = qint32(found.size() - 1);
        // `found` starts with the distinct texts in the column's own order, so a text index
        // already is a provisional id.
        for (qsizetype r = 0; r < rows; ++r)
            ids[std::size_t(r)] = column.isNull(r) ? null : column.textIndex(r);
    } else {
        std::unordered_map<double, qint32> byValue;
        qint32 null = -1;
        for (qsizetype r = 0; r < rows; ++r) {
            qint32& id = ids[std::size_t(r)];
            if (column.isNull(r)) {
                // The NULL item is made at the first NULL row, so a column without NULLs gets
                // none.
                if (null < 0) {
                    null = qint32(found.size());
                    found.push_back({{3}, kNullItem});
                }
                id = null;
                continue;
            }
            const double value = column.number(r);
            // Each distinct value is wrapped just once, however many rows hold it.
            const auto [at, added] = byValue.try_emplace(value, qint32(found.size()));
            if (added) {
                found.push_back(column.kind() == FactKind::Date ? wrapDate(value, spec.wrap, spec.display, m_customWrap)
                                                                : Wrapped{{1, value}, QString::number(value, 'g', 15)});
            }
            id = at->second;
        }
    }
    // Raw values that wrap to one item become one item, in the order of their keys.
    std::map<ItemKey, QString> ordered;
    // The first label found for a key is kept.
    for (const Wrapped& w : found)
        ordered.try_emplace(w.key, w.label);
    QStringList labels;
    std::map<ItemKey, qint32> position;
    for (const auto& [key, label] : ordered) {
        position.emplace(key, qint32(labels.size()));
        labels << label;
    }
    // Example by years: days in 2024, 2023 and 2024 again give three entries in `found`. The
    // sorted labels are 2023, 2024, so remap is 1, 0, 1.
    std::vector<qint32> remap(found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        remap[i] = position.at(found[i].key);
    for (qint32& id : ids)
        id = remap[std::size_t(id)];
    // A text column's NULL item stays only when a row is NULL.
    if (column.kind() == FactKind::Text
        && std::none_of(ids.begin(), ids.end(), [&](qint32 id) { return id == qint32(labels.size() - 1); }))
        labels.removeLast();
    m_items[std::size_t(dimension)] = labels;
    return ids;
}

// Finds the cell of a key or makes a new one. Cells are numbered in order of first appearance, and
// that number indexes m_cellKeys and every measure's list alike, so these must grow together.
std::size_t Cube::cellOf(quint64 key)
{
    if (!m_denseIndex.empty()) {
        std::size_t& slot = m_denseIndex[key];
        // The table stores the cell number plus one, which leaves 0 to mean "no cell yet".
        if (slot != 0)
            return slot - 1;
        slot = m_cellKeys.size() + 1;
    } else {
        const auto [at, added] = m_cellIndex.try_emplace(key, m_cellKeys.size());
        if (!added)
            return at->second;
    }
    m_cellKeys.push_back(key);
    for (std::size_t m = 0; m < m_measures.size(); ++m)
        m_cells[m].emplace_back(NeedsValues(m_measures[m].aggregate));
    return m_cellKeys.size() - 1;
}

void Cube::Build()
{
    // Everything from an earlier Build is dropped first, so it can run again. A missing field, or
    // a text field used as measure or weight, throws before any row is counted.
    const qsizetype rows = m_facts.rowCount();
    m_items.assign(m_dimensions.size(), {});
    m_cellKeys.clear();
    m_cells.assign(m_measures.size(), {});
    m_cellIndex.clear();
    m_denseIndex.clear();

    std::vector<const FactColumn*> values, weights;
    for (const MeasureSpec& measure : m_measures) {
        values.push_back(&numberColumn(m_facts, measure.field));
        weights.push_back(measure.weightField.isEmpty() ? nullptr : &numberColumn(m_facts, measure.weightField));
    }
    std::vector<std::vector<qint32>> ids;
    // Must come before the strides, which need the item counts this fills in.
    for (int d = 0; d < int(m_dimensions.size()); ++d)
        ids.push_back(itemsOfRows(d));
    m_strides.assign(m_dimensions.size(), 1);
    quint64 combinations = 1;
    // The last dimension varies fastest. With 3 and 4 items the strides are 4 and 1, so items (2,
    // 1) get key 2 * 4 + 1 = 9. An empty dimension counts as one item, which keeps the strides
    // from becoming 0.
    for (std::size_t d = m_dimensions.size(); d-- > 0;) {
        m_strides[d] = combinations;
        combinations *= quint64(std::max<qsizetype>(1, m_items[d].size()));
    }
    if (combinations <= kDenseCells)
        m_denseIndex.assign(std::size_t(combinations), 0);

    for (qsizetype r = 0; r < rows; ++r) {
        quint64 key = 0;
        for (std::size_t d = 0; d < ids.size(); ++d)
            key += quint64(ids[d][std::size_t(r)]) * m_strides[d];
        // The cell is made before the values are looked at, so a combination whose values are all
        // NULL still shows up in Tuples.
        const std::size_t cell = cellOf(key);
        for (std::size_t m = 0; m < m_measures.size(); ++m) {
            if (values[m]->isNull(r))
                continue;
            // Without a weight field each value weighs 1; with one, a NULL weight counts as 0.
            const double weight = weights[m] && !weights[m]->isNull(r) ? weights[m]->number(r) : weights[m] ? 0 : 1;
            m_cells[m][cell].add(values[m]->number(r), weight);
        }
    }
}

std::optional<double> Cube::Value(int measure, const std::vector<int>& items) const
{
    // With no dimension to group by, all matching cells fall into one group under the empty tuple;
    // no group means that no cell matched.
    const auto whole = GroupedValues(measure, items, {});
    return whole.empty() ? EmptyValue(measure) : whole.begin()->second;
}

// Keeps the cells that match `items`, then merges them by their positions in the `groupBy`
// dimensions. Groups without a cell are absent from the result, not present with an empty value.
std::map<std::vector<int>, std::optional<double>> Cube::GroupedValues(int measure, const std::vector<int>& items,
                                                                      const std::vector<int>& groupBy) const
{
    const Aggregate aggregate = m_measures[std::size_t(measure)].aggregate;
    const std::vector<Accumulator>& cells = m_cells[std::size_t(measure)];
    const auto itemOf = [&](quint64 key, std::size_t d) {
        // Undoes the key: with strides 4 and 1, key 9 gives 9 / 4 % 3 = 2 and 9 / 1 % 4 = 1.
        return int((key / m_strides[d]) % quint64(std::max<qsizetype>(1, m_items[d].size())));
    };
    std::map<std::vector<int>, Accumulator> groups;
    std::vector<int> tuple(groupBy.size());
    for (std::size_t c = 0; c < m_cellKeys.size(); ++c) {
        bool match = true;
        for (std::size_t d = 0; d < m_strides.size() && match; ++d) {
            // A list shorter than the dimensions leaves the remaining ones unrestricted.
            const int wanted = d < items.size() ? items[d] : kAll;
            match = wanted == kAll || itemOf(m_cellKeys[c], d) == wanted;
        }
        if (!match)
            continue;
        for (std::size_t g = 0; g < groupBy.size(); ++g)
            tuple[g] = itemOf(m_cellKeys[c], std::size_t(groupBy[g]));
        // Accumulators are merged rather than finished results, and result() is taken once per
        // group at the end.
        groups.try_emplace(tuple, NeedsValues(aggregate)).first->second.merge(cells[c]);
    }
    std::map<std::vector<int>, std::optional<double>> values;
    for (const auto& [key, accumulator] : groups)
        values.emplace_hint(values.end(), key, accumulator.result(aggregate));
    return values;
}

std::optional<double> Cube::EmptyValue(int measure) const
{
    const Aggregate aggregate = m_measures[std::size_t(measure)].aggregate;
    // The result of an accumulator that was given nothing, as decided by the aggregate.
    return Accumulator(NeedsValues(aggregate)).result(aggregate);
}

std::vector<std::vector<int>> Cube::Tuples(const std::vector<int>& dimensions) const
{
    // Several cells can share a tuple when `dimensions` leaves some out; the set keeps one of
    // each, sorted by item position.
    std::set<std::vector<int>> tuples;
    for (quint64 key : m_cellKeys) {
        std::vector<int> tuple;
        for (int d : dimensions) {
            const quint64 size = quint64(std::max<qsizetype>(1, m_items[std::size_t(d)].size()));
            tuple.push_back(int((key / m_strides[std::size_t(d)]) % size));
        }
        tuples.insert(tuple);
    }
    return {tuples.begin(), tuples.end()};
}

qsizetype Cube::Bytes() const
{
    // An estimate: it covers the cell keys, both indexes and the accumulator objects, but not the
    // labels.
    qsizetype total = qsizetype(m_cellKeys.capacity() * sizeof(quint64) + m_denseIndex.capacity() * sizeof(std::size_t)
                                + m_cellIndex.size() * (sizeof(quint64) + sizeof(std::size_t) + 16));
    for (const auto& cells : m_cells)
        total += qsizetype(cells.capacity() * sizeof(Accumulator));
    return total;
}

}  // namespace zentra::cube
