/*
 * Turns the script's variables into a plan input, decodes orders of products into schedules and
 * writes the chosen schedule as the text the server reads. LoadPlanInput fills the cells and
 * derives their durations, which must be done before anything is decoded. The engine then calls
 * Evaluate for its members, which runs DecodePlan for the figures and PlanFitness for the score.
 * BestPlan decodes the winner once more, this time collecting rows, and PlanText joins such rows
 * with the input's pass-through texts.
 */
#include "planning/production_plan.h"

#include "platform/base/exception.h"
#include "platform/format/date_text.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"

#include <algorithm>
#include <utility>

namespace zentra::planning {

// Replaces all the tables, so values loaded earlier are lost. The cells are laid out with the
// product outer, as cell() computes its index from `stations`.
void PlanInput::resize(int productCount, int stationCount)
{
    products = productCount;
    stations = stationCount;
    quantity.assign(static_cast<size_t>(productCount), 0.0);
    colour.assign(static_cast<size_t>(productCount), 0.0);
    stationKey.assign(static_cast<size_t>(stationCount), QString());
    cells.assign(static_cast<size_t>(productCount * stationCount), PlanCell{});
}

// Relies on quantities, rates, minutes and persons being loaded. An exception leaves the cells
// before the refused one already derived.
void PlanInput::derive()
{
    for (int p = 0; p < products; ++p)
        for (int s = 0; s < stations; ++s) {
            PlanCell& c = cell(p, s);
            // Written as a negated comparison so that a NaN rate is refused along with zero and
            // negative ones.
            if (!(c.ratePerHour > 0))
                throw Exception(
                    QStringLiteral("Product %1 has no production rate at station %2").arg(p + 1).arg(s + 1));
            // Minutes and hourly rates both become days: a 36-minute set-up is 0.025, and 240
            // pieces at 20 per hour are 12 hours, so 0.5. With 2 persons that production costs 1
            // person-day.
            c.dS = c.setupMinutes / 60 / 24;
            c.dP = quantity[static_cast<size_t>(p)] / c.ratePerHour / 24;
            c.hS = c.setupPersons * c.dS;
            c.hP = c.productionPersons * c.dP;
        }
}

std::optional<PlanInput> LoadPlanInput(const PlanVariables& variable, const QString& startDate, QString* refusal)
{
    const auto number = [&](const QString& name, int element) { return StrToFloatApp(variable(name, element), 0); };
    const auto whole = [&](const QString& name, int element) { return StrToInt64Safe(variable(name, element), 0); };
    PlanInput input;
    input.start = StrToDateApp(startDate, 0);
    input.stepDescr = variable(QStringLiteral("step_descr"), 1);
    input.stepRole = variable(QStringLiteral("step_role"), 1);
    input.prodStepId = variable(QStringLiteral("prod_step_id"), 1);
    input.setupStepId = variable(QStringLiteral("setup_step_id"), 1);
    input.agentName = variable(QStringLiteral("agent_name"), 1);
    input.agentId = variable(QStringLiteral("agent_id"), 1);
    input.massOrderId = variable(QStringLiteral("mass_order_id"), 1);
    input.warehouseInId = variable(QStringLiteral("warehouse_in_id"), 1);
    input.warehouseOutId = variable(QStringLiteral("warehouse_out_id"), 1);
    const qint64 products = whole(QStringLiteral("prod_count"), 1);
    const qint64 stations = whole(QStringLiteral("station_count"), 1);
    // Gives every refusal one way out; a caller that passes a null `refusal` still gets the empty
    // result, only without the reason.
    const auto refuse = [&](const QString& why) {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    // The counts are checked while still 64-bit, before they are narrowed to int and used to size
    // the tables. A count of 0 passes and gives an empty plan.
    if (products < 0 || products > kMaxPlanProducts)
        return refuse(
            QStringLiteral("A plan takes at most %1 products; this one has %2").arg(kMaxPlanProducts).arg(products));
    if (stations < 0 || stations > kMaxPlanStations)
        return refuse(
            QStringLiteral("A plan takes at most %1 stations; this one has %2").arg(kMaxPlanStations).arg(stations));
    input.resize(static_cast<int>(products), static_cast<int>(stations));
    for (int p = 0; p < input.products; ++p) {
        input.quantity[static_cast<size_t>(p)] = number(QStringLiteral("prod_quant"), p + 1);
        input.colour[static_cast<size_t>(p)] = number(QStringLiteral("prod_color"), p + 1);
        for (int s = 0; s < input.stations; ++s) {
            const QString station = QString::number(s + 1);
            input.stationKey[static_cast<size_t>(s)] = variable(QStringLiteral("station_id"), s + 1);
            PlanCell& c = input.cell(p, s);
            // The station number is part of the variable's name and the product is its element:
            // product 3 at station 2 reads "product_id2" at 3, "station2_setup" at 3 and
            // "station_setup_min2" at 3.
            c.productKey = variable(QStringLiteral("product_id") + station, p + 1);
            c.setupGroup = whole(QStringLiteral("station%1_setup").arg(station), p + 1);
            c.setupMinutes = number(QStringLiteral("station_setup_min") + station, p + 1);
            c.setupPersons = number(QStringLiteral("station_setup_per") + station, p + 1);
            c.ratePerHour = number(QStringLiteral("station_rate_hour") + station, p + 1);
            c.productionPersons = number(QStringLiteral("station_rate_per") + station, p + 1);
        }
    }
    // A missing rate is reported like the limits above, so the caller has one kind of refusal to
    // handle.
    try {
        input.derive();
    } catch (const Exception& e) {
        return refuse(e.message());
    }
    return input;
}

namespace {

// Adds one row of the schedule; the figures need no rows, so this is a no-op without them.
struct RowWriter {
    const PlanInput& input;
    std::vector<SchedRow>* rows;

    void add(bool setup, int product, int station, double from, double to) const
    {
        if (!rows)
            return;
        const PlanCell& c = input.cell(product, station);
        SchedRow row;
        // Both pairs of times get the same values; PlanText sends the two pairs separately.
        row.StartTime = row.StartTime2 = from;
        row.EndTime = row.EndTime2 = to;
        row.StationNo = station + 1;
        row.StationKey = input.stationKey[static_cast<size_t>(station)];
        row.ProductNo = product + 1;
        row.ProductKey = c.productKey;
        row.RowColor = setup ? 255 : input.colour[static_cast<size_t>(product)];
        row.RowKind = row.RowRole = setup ? QStringLiteral("setup") : QStringLiteral("prod");
        row.RowPersons = setup ? c.setupPersons : c.productionPersons;
        // A set-up counts as one piece, whatever quantity it prepares for.
        row.RowQuantity = setup ? 1 : input.quantity[static_cast<size_t>(product)];
        rows->push_back(std::move(row));
    }
};

// The most persons at work at one instant, from the rows' (start, end, persons).
double PeakPersons(std::vector<std::pair<double, double>>& changes)
{
    // Ends before starts at the same instant: a crew that finishes frees its persons first.
    std::sort(changes.begin(), changes.end());
    // A running sum over the sorted changes. With (0, +2), (1, −2), (1, +3), (2, −3) it goes 2, 0,
    // 3, 0 and the peak is 3, not 5. An empty list gives 0.
    double now = 0, peak = 0;
    for (const auto& change : changes) {
        now += change.second;
        peak = std::max(peak, now);
    }
    return peak;
}

}  // namespace

PlanFigures DecodePlan(const PlanInput& input, std::u16string_view order, std::vector<SchedRow>* rows,
                       bool countPersons)
{
    const int n = static_cast<int>(order.size());
    const int stations = input.stations;
    PlanFigures figures;
    // Set before the early return so that an empty order has a makespan of 0.
    figures.lastEnd = input.start;
    if (n == 0 || stations == 0)
        return figures;
    // Each product needs at most a set-up and a production at each station. The rows are appended
    // to what the caller already holds.
    if (rows)
        rows->reserve(rows->size() + static_cast<size_t>(2 * n * stations));
    const RowWriter writer{input, rows};
    // Scratch kept per thread: the members of a generation decode side by side, and an
    // allocation per decoding would have them queue at the allocator.
    thread_local std::vector<std::pair<double, double>> changes;
    thread_local std::vector<double> finish;
    thread_local std::vector<int> product;
    // The scratch outlives the call, so the previous decoding's changes must go even when persons
    // are not counted; otherwise PeakPersons would sum them again.
    changes.clear();
    if (countPersons)
        changes.reserve(static_cast<size_t>(4 * n * stations));
    // Books one activity in the labour, the persons' changes, the rows and the end of the plan.
    // The calls' order is the rows' order, so a set-up has to be booked before its production. The
    // parameter `product` is an index and hides the vector of the same name.
    const auto work = [&](bool setup, int product, int station, double from, double to) {
        const PlanCell& c = input.cell(product, station);
        figures.labour += setup ? c.hS : c.hP;
        if (countPersons) {
            const double persons = setup ? c.setupPersons : c.productionPersons;
            changes.emplace_back(from, persons);
            changes.emplace_back(to, -persons);
        }
        writer.add(setup, product, station, from, to);
        // Simply overwritten: the last call books the last product at the last station, and with
        // no negative durations nothing ends later.
        figures.lastEnd = to;
    };
    // finish[i]: when the product in place i left the station before; rewritten in place.
    finish.assign(static_cast<size_t>(n), 0.0);
    product.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        // Symbols count from 1 and the tables from 0, so symbol 1 is product index 0. A symbol
        // must lie within 1 to input.products, which the assertion checks only in builds that keep
        // assertions.
        product[static_cast<size_t>(i)] = static_cast<int>(order[static_cast<size_t>(i)]) - 1;
        Q_ASSERT(product[static_cast<size_t>(i)] >= 0 && product[static_cast<size_t>(i)] < input.products);
    }

    // The first station starts at T0 and works without waiting.
    double t = input.start;
    qint64 lastGroup = 0;
    for (int i = 0; i < n; ++i) {
        const int p = product[static_cast<size_t>(i)];
        const PlanCell& c = input.cell(p, 0);
        // The first product is set up unconditionally, since 0 may itself be a real group and
        // would match the initial lastGroup. With groups 1, 1, 2, set-ups of 0.1 and productions
        // of 0.5, the station is set up at 0 and 1.1 and finishes at 1.7.
        if (i == 0 || c.setupGroup != lastGroup) {
            work(true, p, 0, t, t + c.dS);
            t += c.dS;
            lastGroup = c.setupGroup;
        }
        work(false, p, 0, t, t + c.dP);
        t += c.dP;
        finish[static_cast<size_t>(i)] = t;
    }
    // The first station's span includes its first set-up, unlike those of the later stations.
    figures.spans += t - input.start;

    // Later stations wait for each product to arrive; the first set-up is done before the
    // first product arrives.
    for (int s = 1; s < stations; ++s) {
        double stationStart = 0, previousEnd = 0;
        for (int i = 0; i < n; ++i) {
            const int p = product[static_cast<size_t>(i)];
            const PlanCell& c = input.cell(p, s);
            // Read before finish[i] is overwritten below; until then it holds the time the product
            // left the previous station.
            const double arrival = finish[static_cast<size_t>(i)];
            if (i == 0) {
                // The first set-up is placed backwards from the arrival, so production starts the
                // moment the product is there.
                t = stationStart = arrival;
                work(true, p, s, t - c.dS, t);
                lastGroup = c.setupGroup;
            } else {
                // A product starts no earlier than the station is free of the previous one and no
                // earlier than it arrives.
                t = std::max(t, arrival);
                if (c.setupGroup != lastGroup) {
                    // The set-up begins when the previous product leaves rather than when the next
                    // one arrives, so it can use the waiting time.
                    work(true, p, s, previousEnd, previousEnd + c.dS);
                    lastGroup = c.setupGroup;
                    if (previousEnd + c.dS > arrival)
                        t += c.dS;
                }
            }
            work(false, p, s, t, t + c.dP);
            t += c.dP;
            previousEnd = finish[static_cast<size_t>(i)] = t;
        }
        // Measured from the first arrival, so the set-up done before it is left out of the span
        // though its labour is counted.
        figures.spans += t - stationStart;
    }
    // Stays 0 when `countPersons` is off, as no changes were collected.
    figures.peakPersons = PeakPersons(changes);
    return figures;
}

// Given staff has no figure of its own in the plan's description; the plan that needs the
// fewest persons at once is taken, the shorter one of two that need as many (the makespan
// in days is below 1 of a person only when divided by itself plus one).
double PlanFitness(PlanObjective objective, const PlanFigures& figures, double start)
{
    // Counted from T0, so a delay before the last product finishes weighs fully.
    const double makespan = figures.lastEnd - start;
    switch (objective) {
    case PlanObjective::Makespan: return -makespan;
    case PlanObjective::Labour: return -figures.labour;
    case PlanObjective::MachineIdle: return figures.labour - figures.spans;
    // The fraction only breaks ties between whole numbers of persons: 4 persons over 3 days score
    // −4.75 and 4 over 1 day −4.5, both better than 5 over 1 day at −5.5. It needs figures decoded
    // with `countPersons` set.
    case PlanObjective::GivenStaff: return -(figures.peakPersons + makespan / (makespan + 1));
    }
    return 0;
}

GaSettings TGAScheduling::OptimiserSettings(int products)
{
    GaSettings settings;
    settings.ChromLength = products;
    settings.PopSize = 200;
    settings.CrossoverRate = 0.7;
    settings.RandomPickPercent = 10;
    settings.CompositeRuns = 120;
    settings.PrelimRuns = 20;
    settings.PrelimSamples = 20;
    settings.MutationRate = 0.06;
    settings.CrossoverKind = kCrossTwoPoint;
    settings.DecimalPlaces = 0;
    // The symbols are the product numbers DecodePlan expects, so 0 is left out; the limit of 300
    // products fits a char16_t easily.
    for (int p = 1; p <= products; ++p)
        settings.Alphabet.push_back(static_cast<char16_t>(p));
    return settings;
}

TGAScheduling::TGAScheduling(const PlanInput& input, PlanObjective objective, GaRandom& random, GaProgress progress,
                             int threads)
    : TGAScheduling(input, objective, OptimiserSettings(input.products), random, std::move(progress), threads)
{}

// Only a reference to the input is kept: it must outlive this object and already have its
// durations derived. Settings passed in must use an alphabet of this input's product numbers.
TGAScheduling::TGAScheduling(const PlanInput& input, PlanObjective objective, GaSettings settings, GaRandom& random,
                             GaProgress progress, int threads)
    : TGASequenceList(std::move(settings), random, std::move(progress), threads), input_(input), objective_(objective)
{}

// Members may be evaluated on several threads at once. This only reads the input and the
// objective, and DecodePlan's scratch is per thread; any new shared state would need its own
// protection.
double TGAScheduling::Evaluate(const TChromosome& member) const
{
    return PlanFitness(objective_, DecodePlan(input_, member.Genes, nullptr, objective_ == PlanObjective::GivenStaff),
                       input_.start);
}

std::vector<SchedRow> TGAScheduling::BestPlan() const
{
    std::vector<SchedRow> rows;
    // Counted by hand because the decoding below bypasses the engine's own evaluation; the rows
    // were never kept during the search.
    CountEvaluation();
    DecodePlan(input_, Population()[static_cast<size_t>(BestIndex())].Genes, &rows);
    return rows;
}

QString PlanText(const PlanInput& input, const std::vector<SchedRow>& rows, const QString& yearKey,
                 const QString& companyKey)
{
    QStringList items;
    items.reserve(12 + 13 * static_cast<qsizetype>(rows.size()));
    const auto text = [&](const QString& value) {
        // A separator inside a value would shift every later item: refuse the whole text.
        if (value.contains(kPlanSeparator))
            throw Exception(QStringLiteral("The plan value \"%1\" holds the separator \"&@$\"").arg(value));
        items << value;
    };
    const auto number = [&](double value) { items << MarkedNumberText(value); };
    // The count goes unmarked, as ParsePlanText reads it as a plain whole number. A plan of 3 rows
    // makes 12 + 39 = 51 items.
    items << QString::number(rows.size());
    // The order is part of the format, and the set-up step's id comes before the production
    // step's. Empty texts are still sent so that later items keep their places.
    for (const QString* value :
         {&input.stepDescr, &input.stepRole, &input.setupStepId, &input.prodStepId, &input.agentName, &input.agentId,
          &yearKey, &companyKey, &input.massOrderId, &input.warehouseInId, &input.warehouseOutId})
        text(*value);
    // Exactly 13 items per row, in the order ParsePlanText indexes them; adding or moving one
    // means changing both sides and the factor 13.
    for (const SchedRow& row : rows) {
        number(row.StartTime);
        number(row.EndTime);
        number(row.StartTime2);
        number(row.EndTime2);
        text(row.StationKey);
        text(row.ProductKey);
        number(row.RowColor);
        text(row.RowKind);
        text(row.RowRole);
        number(row.RowPersons);
        // DecodePlan leaves ProductTitle and RowExtra empty, so they go out as empty items unless
        // a caller fills them.
        text(row.ProductTitle);
        text(row.RowExtra);
        number(row.RowQuantity);
    }
    return items.join(kPlanSeparator);
}

}  // namespace zentra::planning
