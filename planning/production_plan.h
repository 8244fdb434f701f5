#pragma once
// The production plan as a permutation flow shop: every product passes every station in
// station order, in the same order of products at every station, and a station changes
// its set-up only when the next product needs another set-up group. Decoding an order of
// products gives the schedule of set-up and production activities on every station; the
// optimiser's engine searches the orders for the best fitness of one of four objectives.

#include "planning/ga_engine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentra::planning {

// One product at one station. Durations are in days; labour in person-days.
struct PlanCell {
    QString productKey;
    qint64 setupGroup = 0;
    double setupMinutes = 0, setupPersons = 0, ratePerHour = 0, productionPersons = 0;
    double dS = 0, dP = 0, hS = 0, hP = 0;  // set-up and production durations and labour
};

struct PlanInput {
    int products = 0, stations = 0;
    double start = 0;                      // T0, a day number
    std::vector<double> quantity, colour;  // per product
    std::vector<QString> stationKey;       // per station
    std::vector<PlanCell> cells;           // products × stations, product outer
    // step_descr, step_role, setup_step_id, prod_step_id, agent_name, agent_id,
    // mass_order_id, warehouse_in_id, warehouse_out_id: passed on to the server.
    QString stepDescr, stepRole, setupStepId, prodStepId, agentName, agentId, massOrderId, warehouseInId,
        warehouseOutId;

    PlanCell& cell(int product, int station) { return cells[static_cast<size_t>(product * stations + station)]; }
    const PlanCell& cell(int product, int station) const
    {
        return cells[static_cast<size_t>(product * stations + station)];
    }
    // Sizes the tables for `products` × `stations`.
    void resize(int productCount, int stationCount);
    // dS, dP, hS and hP from the minutes, quantities, rates and persons. A rate of 0 is
    // refused (Exception naming the product and station): it would make an endless
    // production.
    void derive();
};

// A variable of the script that asks for the plan, by name and element (1 for a plain
// variable); an empty text for one it lacks.
using PlanVariables = std::function<QString(const QString& name, int element)>;

// The most products and stations a plan takes.
constexpr int kMaxPlanProducts = 300;
constexpr int kMaxPlanStations = 10;

// The plan input from the script's variables ("prod_count", "station_count",
// "prod_quant"[p], "station_id"[s], "product_id<s>"[p], "station<s>_setup"[p], …) and the
// start date text; numbers read with the application's format (0 when unreadable). Null,
// with `refusal` saying why, for more products or stations than a plan takes or a product
// without a production rate.
std::optional<PlanInput> LoadPlanInput(const PlanVariables& variable, const QString& startDate, QString* refusal);

// One row of the plan schedule.
struct SchedRow {
    double StartTime = 0, EndTime = 0, StartTime2 = 0, EndTime2 = 0;
    int StationNo = 0;  // counted from 1
    QString StationKey;
    int ProductNo = 0;  // counted from 1
    QString ProductKey;
    double RowColor = 0;
    QString RowKind, RowRole;  // "setup" or "prod"
    double RowPersons = 0;
    QString ProductTitle, RowExtra;
    double RowQuantity = 0;
};

enum class PlanObjective { Makespan, Labour, MachineIdle, GivenStaff };

// The figures of one decoding that the objectives are made of.
struct PlanFigures {
    double lastEnd = 0;      // end of the last row (T0 when there is none)
    double labour = 0;       // person-days of all rows
    double spans = 0;        // sum of the stations' spans
    double peakPersons = 0;  // most persons at work at one instant
};

// Decodes `order` (product numbers from 1, one symbol each) into its figures and, when
// `rows` is given, into the schedule's rows, grouped by station, each set-up directly
// before the production it prepares. The peak of persons, which only "given staff" reads,
// is counted when `countPersons` is set (it costs a sort of the rows' ends).
PlanFigures DecodePlan(const PlanInput& input, std::u16string_view order, std::vector<SchedRow>* rows = nullptr,
                       bool countPersons = true);

// The fitness of a decoding for the objective; a cost is negated, as a greater fitness
// is better.
double PlanFitness(PlanObjective objective, const PlanFigures& figures, double start);

// The sequence engine whose fitness decodes a production order.
class TGAScheduling final : public TGASequenceList {
public:
    // The settings the optimiser runs with for `products` products: population 200,
    // crossover 0.7 two-point, 10 % random picks, 120 generations after 20 preliminary
    // runs of 20, mutation 0.06, the alphabet of symbols 1 … products.
    static GaSettings OptimiserSettings(int products);

    TGAScheduling(const PlanInput& input, PlanObjective objective, GaRandom& random, GaProgress progress = {},
                  int threads = 0);
    TGAScheduling(const PlanInput& input, PlanObjective objective, GaSettings settings, GaRandom& random,
                  GaProgress progress = {}, int threads = 0);

    // The schedule of the best member of the last ranking (one more evaluation).
    std::vector<SchedRow> BestPlan() const;

protected:
    double Evaluate(const TChromosome& member) const override;

private:
    const PlanInput& input_;
    PlanObjective objective_;
};

// Between the items of a plan text (and of the input's durations the optimiser stores).
inline const QString kPlanSeparator = QStringLiteral("&@$");

// The text "create_prod_plan_activities" sends: the row count, eleven header items
// (the pass-through texts, the accounting year and company between agent_id and
// mass_order_id), then 13 items per row, joined by "&@$". Numbers are marked ("_ds_").
QString PlanText(const PlanInput& input, const std::vector<SchedRow>& rows, const QString& yearKey,
                 const QString& companyKey);

}  // namespace zentra::planning
