// Every aggregate of a measure over three groups of facts whose figures were worked out by
// hand: eight values (2, 4, 4, 4, 5, 5, 7, 9 — mean 5, squared deviations 32), one value,
// and a group whose only fact has no value.

#include "cube/cube.h"

#include "platform/base/day_number.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zentra::cube {
namespace {

// Marks a cell that must have no value. NaN never equals itself, so it has to be tested with isnan
// and not compared.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

class CubeAggregates : public ::testing::Test {
protected:
    void SetUp() override
    {
        FactColumn& country = facts.addColumn("COUNTRY", FactKind::Text);
        FactColumn& value = facts.addColumn("VALUE", FactKind::Number);
        FactColumn& weight = facts.addColumn("WEIGHT", FactKind::Number);
        // Appends to all three columns together; a fact is a position shared by the columns, so
        // they must stay equally long.
        const auto add = [&](const char* c, std::optional<double> v, double w) {
            country.appendText(QString::fromLatin1(c));
            value.appendNumber(v);
            weight.appendNumber(w);
        };
        for (double v : {2, 4, 4, 4, 5, 5, 7})
            add("GR", v, 1);
        // The last GR fact weighs 3 and the seven before it 1, which makes the divisor of the
        // weighted average 10. It also comes last in order, which the custom aggregate depends on.
        add("GR", 9, 3);
        add("IT", 10, 2);
        add("FR", std::nullopt, 1);
    }

    // Builds a new cube for the one aggregate asked and reads the cell of the country. An empty
    // result means the aggregate has no value there.
    std::optional<double> value(Aggregate aggregate, const char* country)
    {
        MeasureSpec measure;
        measure.field = "VALUE";
        measure.aggregate = aggregate;
        measure.weightField = "WEIGHT";
        Cube cube(facts, {DimensionFromOptions("COUNTRY", "")}, {measure});
        cube.Build();
        const int item = cube.ItemIndex(0, QString::fromLatin1(country));
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_GE(item, 0) << country;
        return cube.Value(0, {item});
    }

    FactTable facts;
};

TEST_F(CubeAggregates, GiveTheHandWorkedFiguresForManyValuesOneValueAndNone)
{
    // The columns are the groups GR, IT and FR. The one-value group shows two kinds of result:
    // spreads that are 0, such as the interquartile range, and figures that need more values and
    // have none.
    const struct {
        Aggregate aggregate;
        double many, one, none;
    } table[] = {
        {Aggregate::Sum, 40, 10, kNone},
        {Aggregate::Count, 8, 1, 0},
        {Aggregate::Average, 5, 10, kNone},
        {Aggregate::Max, 9, 10, kNone},
        {Aggregate::Min, 2, 10, kNone},
        // (2 + 4 + 4 + 4 + 5 + 5 + 7 + 9 * 3) / 10
        {Aggregate::WeightedAverage, 5.8, 10, kNone},
        {Aggregate::Median, 4.5, 10, kNone},
        // 32 / 7: of the sample; one value has none.
        {Aggregate::Variance, 4.571428571428571, kNone, kNone},
        {Aggregate::Deviation, 2.138089935299395, kNone, kNone},
        {Aggregate::CoeffDeviation, 0.427617987059879, kNone, kNone},
        // Positions 1.75 and 5.25 of the sorted values: 4, and 5 + 0.25 * 2.
        {Aggregate::FirstQuartile, 4, 10, kNone},
        {Aggregate::ThirdQuartile, 5.5, 10, kNone},
        {Aggregate::Interquartile, 1.5, 0, kNone},
        {Aggregate::QuartileDeviation, 0.75, 0, kNone},
        {Aggregate::CoeffQuartVariance, 1.5 / 9.5, 0, kNone},
        // 8 / (7 * 6) * 42 / s^3, and 72 / 210 * 356 / s^4 - 3 * 49 / 30.
        {Aggregate::Skewness, 0.8184875533567997, kNone, kNone},
        {Aggregate::Kurtosis, 0.940625, kNone, kNone},
        // (3 + 1 + 1 + 1 + 0 + 0 + 2 + 4) / 8
        {Aggregate::MeanAbsDeviation, 1.5, 0, kNone},
        {Aggregate::MeanStdError, 0.7559289460184544, kNone, kNone},
        // 4 comes three times; a single value repeats nothing.
        {Aggregate::RepeatableSet, 4, kNone, kNone},
        // The first (2) and the last (9) left out: 29 / 6.
        {Aggregate::Custom, 29.0 / 6, 10, kNone},
    };
    // Ties the table to the list of words, so an aggregate added there without a row here fails
    // the test.
    ASSERT_EQ(std::size(table), std::size_t(AggregateWords().size()));
    for (const auto& row : table) {
        const QString word = AggregateWords()[int(row.aggregate)];
        for (const auto& [country, expected] : {std::pair{"GR", row.many}, {"IT", row.one}, {"FR", row.none}}) {
            const std::optional<double> got = value(row.aggregate, country);
            // A missing value is expected here, and count is the exception for FR: it gives 0,
            // because there is nothing to count.
            if (std::isnan(expected)) {
                EXPECT_FALSE(got) << word.toStdString() << " " << country << " gave " << got.value_or(0);
                continue;
            }
            // Must stop the test when the value is missing, as the next check dereferences it.
            ASSERT_TRUE(got) << word.toStdString() << " " << country;
            EXPECT_NEAR(*got, expected, 1e-12) << word.toStdString() << " " << country;
        }
    }
}

TEST_F(CubeAggregates, RatiosOverAZeroDivisorHaveNoValue)
{
    FactTable zero;
    FactColumn& key = zero.addColumn("K", FactKind::Text);
    FactColumn& value = zero.addColumn("V", FactKind::Number);
    FactColumn& weight = zero.addColumn("W", FactKind::Number);
    // The values -1 and 1 have mean 0, and their quartiles -0.5 and 0.5 add up to 0; with weights
    // of 0 as well, each of the three ratios below divides by zero.
    for (double v : {-1.0, 1.0}) {
        key.appendText(QStringLiteral("k"));
        value.appendNumber(v);
        weight.appendNumber(0);
    }
    for (Aggregate aggregate : {Aggregate::CoeffDeviation, Aggregate::CoeffQuartVariance, Aggregate::WeightedAverage}) {
        MeasureSpec measure{"V", "V"};
        measure.aggregate = aggregate;
        measure.weightField = "W";
        Cube cube(zero, {DimensionFromOptions("K", "")}, {measure});
        cube.Build();
        // kAll reads the cell over the whole dimension, so no item index has to be looked up.
        EXPECT_FALSE(cube.Value(0, {Cube::kAll})) << AggregateWords()[int(aggregate)].toStdString();
    }
}

TEST(CubeAggregateWords, AreTheTwentyOneWordsInTheirOrderComparedWithTheirCase)
{
    // The order counts as much as the spelling: tests here turn an aggregate into an index of this
    // list and an index back into an aggregate.
    EXPECT_EQ(AggregateWords().join(u' '),
              "summa count average max min waverage median variance deviation coeffdeviation 1stquartile "
              "3rdquartile interquartile quartiledeviation coeffquartvariance skewness kurtosis meanabsdeviation "
              "meansterror repeatableset custom");
    EXPECT_EQ(AggregateOf("median"), Aggregate::Median);
    EXPECT_FALSE(AggregateOf("Median"));
    EXPECT_FALSE(AggregateOf(""));
}

TEST(CubeAccumulator, MergedPartsGiveWhatOneAccumulatorOfAllTheValuesGives)
{
    const std::vector<double> values = {3.5, -2, 8, 8, 0.25, 11, 4};
    // The whole sees every value, while left takes the first three and right the other four.
    Accumulator whole(true), left(true), right(true);
    for (std::size_t i = 0; i < values.size(); ++i) {
        whole.add(values[i]);
        (i < 3 ? left : right).add(values[i]);
    }
    // The part with the earlier facts is the one merged into. The order matters to custom, which
    // leaves out the first and the last value.
    left.merge(right);
    for (int a = 0; a < AggregateWords().size(); ++a) {
        const auto expected = whole.result(Aggregate(a)), got = left.result(Aggregate(a));
        // Compares whether there is a value before comparing the values, so both sides having none
        // counts as agreement and neither is dereferenced wrongly.
        ASSERT_EQ(bool(expected), bool(got)) << AggregateWords()[a].toStdString();
        if (expected) {
            // A tolerance is needed, since adding the parts in another order rounds differently.
            EXPECT_NEAR(*got, *expected, 1e-9) << AggregateWords()[a].toStdString();
        }
    }
}

// Split at every place, an empty part on either side included: the parts merged give every
// aggregate the whole gives, however unequal their sizes.
TEST(CubeAccumulator, PartsOfAnySizesMergeToTheWhole)
{
    // The 100 lies far from the rest, so an error in joining the parts' means would show clearly
    // in the higher moments.
    const std::vector<double> values = {3.5, -2, 8, 8, 0.25, 11, 4, 100};
    Accumulator whole(true);
    for (double v : values)
        whole.add(v);
    // Runs to values.size() inclusive: split 0 leaves the left part empty and split 8 the right
    // one.
    for (std::size_t split = 0; split <= values.size(); ++split) {
        Accumulator left(true), right(true);
        for (std::size_t i = 0; i < values.size(); ++i)
            (i < split ? left : right).add(values[i]);
        left.merge(right);
        ASSERT_EQ(left.count(), whole.count());
        for (int a = 0; a < AggregateWords().size(); ++a) {
            SCOPED_TRACE(AggregateWords()[a].toStdString() + " split at " + std::to_string(split));
            const auto expected = whole.result(Aggregate(a)), got = left.result(Aggregate(a));
            ASSERT_EQ(bool(expected), bool(got));
            if (expected) {
                EXPECT_NEAR(*got, *expected, 1e-9);
            }
        }
    }
}

// A merged accumulator goes on taking values and parts: what it holds after a merge is
// as good as what it held before.
TEST(CubeAccumulator, AMergedAccumulatorTakesMoreValuesAndParts)
{
    const std::vector<double> values = {3.5, -2, 8, 8, 0.25, 11, 4, 100, -7};
    Accumulator whole(true), first(true), second(true), third(true);
    for (std::size_t i = 0; i < values.size(); ++i) {
        whole.add(values[i]);
        (i < 1 ? first : i < 6 ? second : third).add(values[i]);
    }
    first.merge(second);
    first.merge(third);
    for (Aggregate a : {Aggregate::Average, Aggregate::Variance, Aggregate::Deviation, Aggregate::Skewness}) {
        SCOPED_TRACE(AggregateWords()[int(a)].toStdString());
        // The two fallbacks differ on purpose: if both sides lacked a value, -1 against -2 would
        // still fail.
        EXPECT_NEAR(first.result(a).value_or(-1), whole.result(a).value_or(-2), 1e-9);
    }
    Accumulator added(true);
    added.add(values[0]);
    Accumulator rest(true);
    for (std::size_t i = 1; i < 5; ++i)
        rest.add(values[i]);
    // A part of one value takes in a part of four and then one more value, which must match adding
    // the first six values directly.
    added.merge(rest);
    Accumulator upTo6(true);
    for (std::size_t i = 0; i < 6; ++i)
        upTo6.add(values[i]);
    added.add(values[5]);
    EXPECT_NEAR(added.result(Aggregate::Variance).value_or(-1), upTo6.result(Aggregate::Variance).value_or(-2), 1e-9);
}

// An empty part changes nothing, not even the least and the greatest of positive values.
TEST(CubeAccumulator, AnEmptyPartChangesNothing)
{
    Accumulator values(true), empty(true);
    values.add(5);
    values.add(7);
    values.merge(empty);
    EXPECT_EQ(values.count(), 2);
    EXPECT_EQ(values.result(Aggregate::Min).value_or(-1), 5);
    EXPECT_EQ(values.result(Aggregate::Max).value_or(-1), 7);
    // The mean is 6 and the squared deviations add up to 2; divided by 2 - 1 this stays 2, so an
    // empty part has not entered the count.
    EXPECT_EQ(values.result(Aggregate::Variance).value_or(-1), 2);
}

// "custom" leaves out the first and the last value in the facts' order from three values on;
// below three it is the mean.
TEST(CubeAccumulator, CustomLeavesOutTheFirstAndTheLastFromThreeValuesOn)
{
    // The values are left out by position and not by size: {100, 1, 10} drops 100 and 10 and gives
    // 1. Of {1, 10, 100, 1000} the middle two remain, with mean 55.
    const struct {
        std::vector<double> values;
        double custom;
    } cases[] = {
        {{7}, 7}, {{1, 10}, 5.5}, {{1, 10, 100}, 10}, {{100, 1, 10}, 1}, {{1, 10, 100, 1000}, 55},
    };
    for (const auto& c : cases) {
        Accumulator accumulator(true);
        for (double v : c.values)
            accumulator.add(v);
        const auto got = accumulator.result(Aggregate::Custom);
        ASSERT_TRUE(got) << c.values.size();
        EXPECT_DOUBLE_EQ(*got, c.custom) << c.values.size();
    }
}

// One value is every quantile of itself; two are interpolated between them.
TEST(CubeAccumulator, QuantilesOfOneAndTwoValues)
{
    // With two values the positions are 0.25, 0.5 and 0.75 of the way from the least to the
    // greatest: 2 + 0.25 * 4 = 3, then 4 and 5. The reversed pair must give the same, so the
    // values are sorted first.
    const struct {
        std::vector<double> values;
        double q1, median, q3;
    } cases[] = {
        {{5}, 5, 5, 5},
        {{2, 6}, 3, 4, 5},
        {{6, 2}, 3, 4, 5},
    };
    for (const auto& c : cases) {
        Accumulator accumulator(true);
        for (double v : c.values)
            accumulator.add(v);
        // The fallback of -1 equals no expected figure, so a missing quantile fails instead of
        // passing unnoticed.
        EXPECT_DOUBLE_EQ(accumulator.result(Aggregate::FirstQuartile).value_or(-1), c.q1) << c.values.size();
        EXPECT_DOUBLE_EQ(accumulator.result(Aggregate::Median).value_or(-1), c.median) << c.values.size();
        EXPECT_DOUBLE_EQ(accumulator.result(Aggregate::ThirdQuartile).value_or(-1), c.q3) << c.values.size();
    }
}

}  // namespace
}  // namespace zentra::cube
