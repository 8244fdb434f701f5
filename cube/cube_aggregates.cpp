/*
 * Turns the values of one cell into any of the cube's aggregates. Values enter an Accumulator
 * through add, which updates running totals and, if the accumulator keeps values, a list of them;
 * merge folds one accumulator into another. result answers what the totals can give and hands the
 * rest to fromValues, which works on the list. NeedsValues tells beforehand which aggregates need
 * that list, so it and the switch in result must agree.
 */
#include "cube/cube_aggregates.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zentra::cube {

namespace {

// The quantile p of sorted values by linear interpolation between the closest ranks.
double quantile(const std::vector<double>& sorted, double p)
{
    // Needs at least one value, since the size minus one is unsigned. For 1, 2, 3, 4 and p = 0.25
    // the position is 0.75, so the result lies three quarters of the way from 1 to 2: 1.75.
    const double position = double(sorted.size() - 1) * p;
    const auto below = std::size_t(std::floor(position));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (position - double(below)) * (sorted[above] - sorted[below]);
}

std::optional<double> ratio(double numerator, double denominator)
{
    if (denominator == 0)
        return std::nullopt;
    return numerator / denominator;
}

}  // namespace

const QStringList& AggregateWords()
{
    // The order must follow the Aggregate enum, because AggregateOf turns a word's place straight
    // into the enum value: "median" at place 6 becomes Aggregate::Median.
    static const QStringList words = {
        QStringLiteral("summa"),
        QStringLiteral("count"),
        QStringLiteral("average"),
        QStringLiteral("max"),
        QStringLiteral("min"),
        QStringLiteral("waverage"),
        QStringLiteral("median"),
        QStringLiteral("variance"),
        QStringLiteral("deviation"),
        QStringLiteral("coeffdeviation"),
        QStringLiteral("1stquartile"),
        QStringLiteral("3rdquartile"),
        QStringLiteral("interquartile"),
        QStringLiteral("quartiledeviation"),
        QStringLiteral("coeffquartvariance"),
        QStringLiteral("skewness"),
        QStringLiteral("kurtosis"),
        QStringLiteral("meanabsdeviation"),
        QStringLiteral("meansterror"),
        QStringLiteral("repeatableset"),
        QStringLiteral("custom"),
    };
    return words;
}

std::optional<Aggregate> AggregateOf(const QString& word)
{
    const qsizetype at = AggregateWords().indexOf(word);
    if (at < 0)
        return std::nullopt;
    return Aggregate(at);
}

bool NeedsValues(Aggregate aggregate)
{
    switch (aggregate) {
    case Aggregate::Sum:
    case Aggregate::Count:
    case Aggregate::Average:
    case Aggregate::Max:
    case Aggregate::Min:
    case Aggregate::WeightedAverage:
    case Aggregate::Variance:
    case Aggregate::Deviation:
    case Aggregate::CoeffDeviation:
    case Aggregate::MeanStdError: return false;
    default: return true;
    }
}

void Accumulator::add(double value, double weight)
{
    // The first value seeds both ends; starting from the initial 0 would give a minimum of 0 for
    // values that are all positive.
    if (m_count == 0) {
        m_min = m_max = value;
    } else {
        m_min = std::min(m_min, value);
        m_max = std::max(m_max, value);
    }
    ++m_count;
    m_sum += value;
    m_weighted += value * weight;
    m_weights += weight;
    // The mean must move between these steps, since m_m2 needs the distance to both the old and
    // the new mean. Adding 2 and then 4 gives delta 2, mean 3 and m_m2 = 2 * (4 - 3) = 2.
    const double delta = value - m_mean;
    m_mean += delta / double(m_count);
    m_m2 += delta * (value - m_mean);
    if (m_keepValues)
        m_values.push_back(value);
}

void Accumulator::merge(const Accumulator& other)
{
    if (other.m_count == 0)
        return;
    if (m_count == 0) {
        // Whether values are kept belongs to this accumulator, so its own flag outlives the copy.
        const bool keep = m_keepValues;
        *this = other;
        m_keepValues = keep;
        if (!keep)
            m_values.clear();
        return;
    }
    // Both counts are taken before m_count changes. Merging a lone 9 into 2 and 4 has delta 9 - 3
    // = 6, so m_m2 becomes 2 + 36 * 2 * 1 / 3 = 26 and the mean 5, the same as adding the three
    // values one by one.
    const double n = double(m_count), m = double(other.m_count);
    const double delta = other.m_mean - m_mean;
    m_m2 += other.m_m2 + delta * delta * n * m / (n + m);
    m_mean += delta * m / (n + m);
    m_count += other.m_count;
    m_sum += other.m_sum;
    m_min = std::min(m_min, other.m_min);
    m_max = std::max(m_max, other.m_max);
    m_weighted += other.m_weighted;
    m_weights += other.m_weights;
    if (m_keepValues)
        m_values.insert(m_values.end(), other.m_values.begin(), other.m_values.end());
}

std::optional<double> Accumulator::result(Aggregate aggregate) const
{
    // Answered before the empty check, because an empty cell still counts 0.
    if (aggregate == Aggregate::Count)
        return double(m_count);
    if (m_count == 0)
        return std::nullopt;
    const double n = double(m_count);
    // The 0 for a single value only avoids dividing by zero; the cases below return none for it.
    const double variance = m_count > 1 ? m_m2 / (n - 1) : 0;
    switch (aggregate) {
    case Aggregate::Sum: return m_sum;
    case Aggregate::Average: return m_sum / n;
    case Aggregate::Max: return m_max;
    case Aggregate::Min: return m_min;
    case Aggregate::WeightedAverage: return ratio(m_weighted, m_weights);
    case Aggregate::Variance: return m_count > 1 ? std::optional<double>(variance) : std::nullopt;
    case Aggregate::Deviation: return m_count > 1 ? std::optional<double>(std::sqrt(variance)) : std::nullopt;
    case Aggregate::CoeffDeviation: return m_count > 1 ? ratio(std::sqrt(variance), m_sum / n) : std::nullopt;
    case Aggregate::MeanStdError: return m_count > 1 ? std::optional<double>(std::sqrt(variance / n)) : std::nullopt;
    default: return fromValues(aggregate);
    }
}

std::optional<double> Accumulator::fromValues(Aggregate aggregate) const
{
    if (m_values.empty())
        return std::nullopt;  // a measure set up without its values
    const double n = double(m_values.size());
    const double mean = m_sum / n;
    if (aggregate == Aggregate::Custom) {
        if (m_values.size() < 3)
            return mean;
        double inner = 0;
        for (std::size_t i = 1; i + 1 < m_values.size(); ++i)
            inner += m_values[i];
        return inner / (n - 2);
    }
    if (aggregate == Aggregate::MeanAbsDeviation) {
        double total = 0;
        for (double v : m_values)
            total += std::abs(v - mean);
        return total / n;
    }
    if (aggregate == Aggregate::Skewness || aggregate == Aggregate::Kurtosis) {
        const double s = m_count > 1 ? std::sqrt(m_m2 / (n - 1)) : 0;
        const bool skew = aggregate == Aggregate::Skewness;
        // Equal values have no spread to divide by, so they give none, as too few values do. For
        // 1, 2, 6 the skewness is about 1.46.
        if (n < (skew ? 3 : 4) || s == 0)
            return std::nullopt;
        double total = 0;
        for (double v : m_values)
            total += std::pow((v - mean) / s, skew ? 3 : 4);
        if (skew)
            return n / ((n - 1) * (n - 2)) * total;
        return n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * total - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
    }
    if (aggregate == Aggregate::RepeatableSet) {
        std::map<double, int> frequency;
        for (double v : m_values)
            ++frequency[v];
        // The map runs in ascending order and max_element returns the first of equal maxima, so 5,
        // 5, 2, 2 gives 2.
        const auto most = std::max_element(frequency.begin(), frequency.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        return most->second > 1 ? std::optional<double>(most->first) : std::nullopt;
    }
    // Sorts a copy, since Custom depends on the order in which the values were added.
    std::vector<double> sorted = m_values;
    std::sort(sorted.begin(), sorted.end());
    const double q1 = quantile(sorted, 0.25), q3 = quantile(sorted, 0.75);
    switch (aggregate) {
    case Aggregate::Median: return quantile(sorted, 0.5);
    case Aggregate::FirstQuartile: return q1;
    case Aggregate::ThirdQuartile: return q3;
    case Aggregate::Interquartile: return q3 - q1;
    case Aggregate::QuartileDeviation: return (q3 - q1) / 2;
    case Aggregate::CoeffQuartVariance: return ratio(q3 - q1, q3 + q1);
    default: return std::nullopt;
    }
}

}  // namespace zentra::cube
