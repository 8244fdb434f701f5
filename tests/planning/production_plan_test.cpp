// The flow shop: set-up rows where the set-up group changes, later stations waiting for
// their products, the objectives' figures, the optimiser's run over the real settings, and
// the plan text the server reads.

#include "planning/production_plan.h"

#include "platform/base/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace zentra::planning {
namespace {

// Durations in days straight from minutes and rates: a set-up of m minutes lasts m/1440
// days; a quantity of q at a rate of r per hour lasts q/r/24 days. The helpers below give
// whole hours to keep the expectations readable.
constexpr double kHour = 1.0 / 24;

// `products` × `stations`, each cell's set-up and production in whole hours.
PlanInput Input(int products, int stations, const std::vector<std::vector<int>>& setupHours,
                const std::vector<std::vector<int>>& productionHours, const std::vector<std::vector<int>>& groups)
{
    PlanInput input;
    input.resize(products, stations);
    input.start = 46000;
    for (int p = 0; p < products; ++p) {
        input.quantity[static_cast<size_t>(p)] = 10;
        input.colour[static_cast<size_t>(p)] = 1000 + p;
        for (int s = 0; s < stations; ++s) {
            PlanCell& c = input.cell(p, s);
            c.productKey = QStringLiteral("G%1").arg(p + 1);
            c.setupGroup = groups[static_cast<size_t>(p)][static_cast<size_t>(s)];
            c.setupMinutes = 60.0 * setupHours[static_cast<size_t>(p)][static_cast<size_t>(s)];
            c.setupPersons = 2;
            c.ratePerHour = 10.0 / productionHours[static_cast<size_t>(p)][static_cast<size_t>(s)];
            c.productionPersons = 1;
        }
    }
    for (int s = 0; s < stations; ++s)
        input.stationKey[static_cast<size_t>(s)] = QStringLiteral("ST%1").arg(s + 1);
    input.derive();
    return input;
}

std::u16string Order(std::initializer_list<int> products)
{
    std::u16string order;
    for (const int p : products)
        order.push_back(static_cast<char16_t>(p));
    return order;
}

// A row as "<kind> <station>/<product> <from>-<to>" in hours after T0.
std::vector<std::string> Spelled(const PlanInput& input, const std::vector<SchedRow>& rows)
{
    std::vector<std::string> out;
    for (const SchedRow& row : rows) {
        const auto hours = [&](double t) { return std::lround((t - input.start) / kHour); };
        out.push_back(row.RowKind.toStdString() + " " + std::to_string(row.StationNo) + "/"
                      + std::to_string(row.ProductNo) + " " + std::to_string(hours(row.StartTime)) + "-"
                      + std::to_string(hours(row.EndTime)));
    }
    return out;
}

TEST(FlowShop, OneStationRunsWithoutWaitAndSetsUpOnlyWhenTheGroupChanges)
{
    // Products 1 and 2 share set-up group 7, product 3 needs group 8.
    const PlanInput input = Input(3, 1, {{2}, {2}, {3}}, {{4}, {5}, {1}}, {{7}, {7}, {8}});
    std::vector<SchedRow> rows;
    const PlanFigures figures = DecodePlan(input, Order({1, 2, 3}), &rows);
    EXPECT_EQ(Spelled(input, rows), (std::vector<std::string>{"setup 1/1 0-2", "prod 1/1 2-6", "prod 1/2 6-11",
                                                              "setup 1/3 11-14", "prod 1/3 14-15"}));
    // The makespan of one station is the sum of its set-ups and productions.
    EXPECT_NEAR(-PlanFitness(PlanObjective::Makespan, figures, input.start), 15 * kHour, 1e-12);
    EXPECT_EQ(rows[0].RowColor, 255);
    EXPECT_EQ(rows[1].RowColor, 1000);
    EXPECT_EQ(rows[0].RowQuantity, 1);
    EXPECT_EQ(rows[1].RowQuantity, 10);
    EXPECT_EQ(rows[0].RowPersons, 2);
    EXPECT_EQ(rows[0].RowRole, QStringLiteral("setup"));
    EXPECT_EQ(rows[1].ProductKey, QStringLiteral("G1"));
    EXPECT_EQ(rows[1].StationKey, QStringLiteral("ST1"));
}

TEST(FlowShop, LaterStationsWaitForTheirProductsAndSetUpAsTheySay)
{
    // Station 2's first set-up (3 h) is done before product 1 arrives at 5 h. Product 2
    // arrives at 12 h when station 2 has been free since 9 h and needs no set-up: it starts
    // on arrival. Product 3 arrives at 13 h and needs a 3 h set-up after station 2 ends at
    // 14 h, which would not end before it arrived: production starts 3 h after 14 h.
    const PlanInput input = Input(3, 2, {{1, 3}, {0, 3}, {0, 3}}, {{4, 4}, {7, 2}, {1, 1}}, {{1, 5}, {1, 5}, {1, 6}});
    std::vector<SchedRow> rows;
    DecodePlan(input, Order({1, 2, 3}), &rows);
    EXPECT_EQ(Spelled(input, rows), (std::vector<std::string>{"setup 1/1 0-1", "prod 1/1 1-5", "prod 1/2 5-12",
                                                              "prod 1/3 12-13", "setup 2/1 2-5", "prod 2/1 5-9",
                                                              "prod 2/2 12-14", "setup 2/3 14-17", "prod 2/3 17-18"}));
}

TEST(FlowShop, ALateArrivalWithASetUpDueStartsTheWholeSetUpAfterItArrives)
{
    // At station 2 product 2 (another group, 3 h set-up) arrives at 8 h; the station was
    // free from 4 h, so the set-up (4–7 h) would end before the arrival: production starts
    // on arrival. Ordered the other way round, the set-up would end after the arrival and
    // production waits the whole set-up after it.
    const PlanInput early = Input(2, 2, {{0, 1}, {0, 3}}, {{2, 2}, {6, 1}}, {{1, 1}, {1, 2}});
    std::vector<SchedRow> rows;
    DecodePlan(early, Order({1, 2}), &rows);
    EXPECT_EQ(Spelled(early, rows),
              (std::vector<std::string>{"setup 1/1 0-0", "prod 1/1 0-2", "prod 1/2 2-8", "setup 2/1 1-2",
                                        "prod 2/1 2-4", "setup 2/2 4-7", "prod 2/2 8-9"}));
    const PlanInput late = Input(2, 2, {{0, 1}, {0, 3}}, {{2, 2}, {3, 1}}, {{1, 1}, {1, 2}});
    rows.clear();
    DecodePlan(late, Order({1, 2}), &rows);
    // Product 2 arrives at 5 h; the set-up from 4 h would end at 7 h: production 5 + 3 = 8 h.
    EXPECT_EQ(Spelled(late, rows),
              (std::vector<std::string>{"setup 1/1 0-0", "prod 1/1 0-2", "prod 1/2 2-5", "setup 2/1 1-2",
                                        "prod 2/1 2-4", "setup 2/2 4-7", "prod 2/2 8-9"}));
}

TEST(FlowShop, TheObjectivesWeighLabourSpansAndPersons)
{
    const PlanInput input = Input(2, 2, {{1, 1}, {1, 1}}, {{2, 2}, {2, 2}}, {{1, 1}, {2, 2}});
    std::vector<SchedRow> rows;
    const PlanFigures figures = DecodePlan(input, Order({1, 2}), &rows);
    double labour = 0;
    for (const SchedRow& row : rows)
        labour += row.RowPersons * (row.EndTime - row.StartTime);
    // (Times are day numbers near 46,000: their differences carry about 1e-11.)
    EXPECT_NEAR(-PlanFitness(PlanObjective::Labour, figures, input.start), labour, 1e-9);
    // Station 1 works 0–6 h; station 2 from product 1's arrival at 3 h to 8 h.
    EXPECT_NEAR(PlanFitness(PlanObjective::MachineIdle, figures, input.start), labour - 11 * kHour, 1e-9);
    // A set-up crew of two beside a production of one at station 1 at 3 h … 4 h.
    EXPECT_EQ(figures.peakPersons, 3);
    EXPECT_LT(PlanFitness(PlanObjective::GivenStaff, figures, input.start), -3);
    EXPECT_GT(PlanFitness(PlanObjective::GivenStaff, figures, input.start), -4);
}

TEST(FlowShop, ARateOfZeroIsRefusedNamingItsProductAndStation)
{
    PlanInput input;
    input.resize(1, 2);
    input.cell(0, 0).ratePerHour = 5;
    try {
        input.derive();
        FAIL() << "a rate of 0 was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Product 1 has no production rate at station 2"));
    }
}

TEST(PlanInputs, AreReadFromTheScriptsVariablesAndRefusedBeyondTheLimits)
{
    std::map<std::pair<QString, int>, QString> variables = {
        {{"prod_count", 1}, "2"},          {{"station_count", 1}, "1"},      {{"step_descr", 1}, "Produce"},
        {{"prod_quant", 1}, "12"},         {{"prod_quant", 2}, "6.5"},       {{"prod_color", 1}, "65280"},
        {{"station_id", 1}, "RG7"},        {{"product_id1", 1}, "G10"},      {{"product_id1", 2}, "G11"},
        {{"station1_setup", 1}, "3"},      {{"station1_setup", 2}, "x"},     {{"station_setup_min1", 1}, "90"},
        {{"station_setup_per1", 1}, "2"},  {{"station_rate_hour1", 1}, "4"}, {{"station_rate_hour1", 2}, "13"},
        {{"station_rate_per1", 1}, "1.5"},
    };
    const PlanVariables read = [&](const QString& name, int element) {
        const auto it = variables.find({name, element});
        return it == variables.end() ? QString() : it->second;
    };
    QString refusal;
    const std::optional<PlanInput> input = LoadPlanInput(read, QStringLiteral("14/12/2026"), &refusal);
    ASSERT_TRUE(input) << refusal.toStdString();
    EXPECT_EQ(input->products, 2);
    EXPECT_EQ(input->stepDescr, QStringLiteral("Produce"));
    EXPECT_EQ(input->stationKey[0], QStringLiteral("RG7"));
    EXPECT_EQ(input->cell(1, 0).productKey, QStringLiteral("G11"));
    EXPECT_EQ(input->cell(0, 0).setupGroup, 3);
    EXPECT_EQ(input->cell(1, 0).setupGroup, 0);  // unreadable: 0
    EXPECT_DOUBLE_EQ(input->cell(0, 0).dS, 90.0 / 60 / 24);
    EXPECT_DOUBLE_EQ(input->cell(0, 0).dP, 12.0 / 4 / 24);
    EXPECT_DOUBLE_EQ(input->cell(0, 0).hP, 1.5 * 12.0 / 4 / 24);
    EXPECT_DOUBLE_EQ(input->cell(1, 0).dP, 6.5 / 13 / 24);
    EXPECT_GT(input->start, 46000);

    variables[{"prod_count", 1}] = "301";
    EXPECT_FALSE(LoadPlanInput(read, {}, &refusal));
    EXPECT_EQ(refusal, QStringLiteral("A plan takes at most 300 products; this one has 301"));
    variables[{"prod_count", 1}] = "2";
    variables[{"station_rate_hour1", 2}] = "0";
    EXPECT_FALSE(LoadPlanInput(read, {}, &refusal));
    EXPECT_EQ(refusal, QStringLiteral("Product 2 has no production rate at station 1"));
}

// A plan takes 300 products on 10 stations and not one more of either: the refusal names
// the cap and the count asked for, and no input comes back.
TEST(PlanInputLoad, TakesExactlyTheMostProductsAndStationsAndRefusesOneMore)
{
    const struct {
        int products, stations;
        const char* refusal;  // empty: loaded
    } cases[] = {
        {300, 10, ""},
        {301, 10, "A plan takes at most 300 products; this one has 301"},
        {300, 11, "A plan takes at most 10 stations; this one has 11"},
        {-1, 1, "A plan takes at most 300 products; this one has -1"},
        {1, -1, "A plan takes at most 10 stations; this one has -1"},
    };
    for (const auto& c : cases) {
        const PlanVariables read = [&](const QString& name, int) {
            if (name == u"prod_count")
                return QString::number(c.products);
            if (name == u"station_count")
                return QString::number(c.stations);
            return name.startsWith(u"station_rate_hour") ? QStringLiteral("4") : QStringLiteral("1");
        };
        QString refusal;
        const std::optional<PlanInput> input = LoadPlanInput(read, {}, &refusal);
        EXPECT_EQ(refusal, QLatin1String(c.refusal)) << c.products << "x" << c.stations;
        if (*c.refusal) {
            EXPECT_FALSE(input) << c.products << "x" << c.stations;
            continue;
        }
        ASSERT_TRUE(input) << c.products << "x" << c.stations;
        EXPECT_EQ(input->products, c.products);
        EXPECT_EQ(input->stations, c.stations);
        EXPECT_DOUBLE_EQ(input->cell(c.products - 1, c.stations - 1).dP, 1.0 / 4 / 24);
    }
}

TEST(Optimiser, FindsTheBestOrderAndEvaluatesAsTheRunSays)
{
    // Six products on three stations with set-ups that reward grouping: small enough to
    // try every order.
    const PlanInput input = Input(6, 3, {{2, 1, 3}, {2, 1, 3}, {1, 2, 1}, {1, 2, 1}, {3, 1, 2}, {3, 1, 2}},
                                  {{3, 5, 2}, {4, 2, 6}, {2, 3, 4}, {6, 1, 2}, {1, 4, 3}, {5, 2, 1}},
                                  {{1, 1, 1}, {1, 1, 1}, {2, 2, 2}, {2, 2, 2}, {3, 3, 3}, {3, 3, 3}});
    std::u16string order = Order({1, 2, 3, 4, 5, 6});
    double best = -HUGE_VAL;
    do
        best = std::max(best, PlanFitness(PlanObjective::Makespan, DecodePlan(input, order), input.start));
    while (std::next_permutation(order.begin(), order.end()));

    SeededRandom random(1);
    TGAScheduling engine(input, PlanObjective::Makespan, random, {}, 2);
    engine.Run();
    const std::vector<SchedRow> plan = engine.BestPlan();
    EXPECT_NEAR(engine.Population()[static_cast<size_t>(engine.BestIndex())].Fitness, best, 1e-12);
    EXPECT_NEAR(plan.back().EndTime - input.start, -best, 1e-12);
    // 200 at the start, 20 preliminary runs of 200 × 22, 200, 120 × 200 and 2 × 200, and
    // the best decoded once more for its plan.
    EXPECT_EQ(engine.Evaluations(), 112801);
}

TEST(PlanText, HeaderThenThirteenItemsPerRowWithMarkedNumbers)
{
    const PlanInput input = Input(1, 1, {{1}}, {{2}}, {{1}});
    PlanInput named = input;
    named.stepDescr = QStringLiteral("Produce");
    named.stepRole = QStringLiteral("WORKER");
    named.setupStepId = QStringLiteral("11");
    named.prodStepId = QStringLiteral("12");
    named.agentName = QStringLiteral("PLAN_AG");
    named.agentId = QStringLiteral("4");
    named.massOrderId = QStringLiteral("77");
    named.warehouseInId = QStringLiteral("1");
    named.warehouseOutId = QStringLiteral("2");
    std::vector<SchedRow> rows;
    DecodePlan(named, Order({1}), &rows);
    rows[0].ProductTitle = QStringLiteral("Chair");
    const QStringList items =
        PlanText(named, rows, QStringLiteral("2026"), QStringLiteral("C1")).split(QStringLiteral("&@$"));
    ASSERT_EQ(items.size(), 12 + 13 * 2);
    EXPECT_EQ(items.mid(0, 12),
              (QStringList{"2", "Produce", "WORKER", "11", "12", "PLAN_AG", "4", "2026", "C1", "77", "1", "2"}));
    EXPECT_EQ(items.mid(12, 13), (QStringList{"46000", "46000_ds_0416666667", "46000", "46000_ds_0416666667", "ST1",
                                              "G1", "255", "setup", "setup", "2", "Chair", "", "1"}));
    EXPECT_EQ(items[25 + 6], QStringLiteral("1000"));
    EXPECT_EQ(items[25 + 12], QStringLiteral("10"));

    EXPECT_EQ(PlanText(named, {}, QStringLiteral("2026"), QStringLiteral("C1")).split(QStringLiteral("&@$")).size(),
              12);
    named.agentName = QStringLiteral("A&@$B");
    EXPECT_THROW(PlanText(named, rows, QStringLiteral("2026"), QStringLiteral("C1")), Exception);
}

}  // namespace
}  // namespace zentra::planning
