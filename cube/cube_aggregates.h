#pragma once
// The aggregates of a cube's measures, in the order and with the words ("calctype") that
// cube scripts and the query designer use, and the accumulator that gathers a cell's
// values and gives any of them.
//
// Decided once for every aggregate:
// - "variance", "deviation", "coeffdeviation" and "meansterror" are of the sample (divided
//   by n - 1): a cube's facts are a sample of the business, and this is what spreadsheets
//   call VAR and STDEV. They need two values.
// - Quartiles interpolate linearly between the closest ranks (position (n - 1) * p of the
//   sorted values, as the spreadsheets' QUARTILE and R's default type 7): the median is the
//   second quartile, and one value is every quartile of itself.
// - "skewness" is the adjusted Fisher-Pearson coefficient (three values or more) and
//   "kurtosis" the sample excess kurtosis (four values or more), as SKEW and KURT.
// - "repeatableset" is the value repeated most often (the smallest of equally frequent
//   ones); none when no value repeats.
// - "waverage" weighs each value by the measure's weight column; without one it is the
//   average. "custom" is the mean, leaving out the first and the last value in the facts'
//   order when there are three or more.
// - A cell without facts counts 0 and has no other aggregate; a ratio whose divisor is 0
//   (a mean of 0, quartiles adding up to 0, weights adding up to 0) has none either, never
//   a division by zero.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zentra::cube {

enum class Aggregate {
    Sum,
    Count,
    Average,
    Max,
    Min,
    WeightedAverage,
    Median,
    Variance,
    Deviation,
    CoeffDeviation,
    FirstQuartile,
    ThirdQuartile,
    Interquartile,
    QuartileDeviation,
    CoeffQuartVariance,
    Skewness,
    Kurtosis,
    MeanAbsDeviation,
    MeanStdError,
    RepeatableSet,
    Custom,
};

// The 21 words in their order ("summa" ... "custom").
const QStringList& AggregateWords();
// The aggregate of a word, compared case-sensitively; none for any other text.
std::optional<Aggregate> AggregateOf(const QString& word);
// Whether the aggregate needs every value of a cell rather than running totals.
bool NeedsValues(Aggregate aggregate);

// A cell's values of one measure. Running totals always; the values themselves, in the
// facts' order, only when `keepValues`.
class Accumulator {
public:
    explicit Accumulator(bool keepValues = false) : m_keepValues(keepValues) {}

    void add(double value, double weight = 1.0);
    void merge(const Accumulator& other);

    qint64 count() const { return m_count; }
    std::optional<double> result(Aggregate aggregate) const;

private:
    std::optional<double> fromValues(Aggregate aggregate) const;

    bool m_keepValues;
    qint64 m_count = 0;
    double m_sum = 0, m_min = 0, m_max = 0;
    double m_weighted = 0, m_weights = 0;
    double m_mean = 0, m_m2 = 0;  // running mean and squared deviations (Welford, Chan when merged)
    std::vector<double> m_values;
};

}  // namespace zentra::cube
