#pragma once
// The optimiser's server events as its window sends them to the server agent ("SERVER_AG",
// mode "synch"). Parameters 0 to 3 are every server-agent command's header (session,
// action, "synch", the sender's user); the builders fill them. An event that did its work
// answers only the server agent's acknowledgement; a refused one answers "error" and the
// reason.
//
//   store_prod_plan_input (durations text)  the request's user's OV_SCHEDULING rows
//                                           replaced by the plan input's durations
//   create_prod_plan_activities (process, plan text)
//                                           the process's earlier plan removed, then a
//                                           step and a scheduled item per plan row
//   delete_prod_plan_activities (process, mass order, year, company)
//                                           the process's plan steps and items removed
//
// Each runs in one transaction of the request's session, so a refused row leaves the
// tables as they were.

#include "planning/production_plan.h"

#include <QString>
#include <QStringList>

namespace zentra::planning {

inline const QString kStorePlanInputEvent = QStringLiteral("store_prod_plan_input");
inline const QString kCreatePlanEvent = QStringLiteral("create_prod_plan_activities");
inline const QString kDeletePlanEvent = QStringLiteral("delete_prod_plan_activities");

// The plan's steps are told from the process's other steps by these descriptions, its
// scheduled items by BUDGET_FLAG '1'.
inline const QString kProductionStep = QStringLiteral("Production Order");
inline const QString kSetupStep = QStringLiteral("Setup Machine");
// A production step's parameters: its order's key and the order's form, each followed by it.
inline const QString kStepParamsMark = QStringLiteral("#$%");

// The most rows a plan holds: a set-up and a production per product and station.
constexpr int kMaxPlanRows = 2 * kMaxPlanProducts * kMaxPlanStations;

// The durations of the plan input: the cell count, then per product and station (products
// outer) the product and station numbers, the set-up group, dS, dP, hS and hP; joined by
// "&@$", numbers marked.
QString DurationsText(const PlanInput& input);

QStringList StorePlanInputArguments(const QString& session, const QString& user, const PlanInput& input);
QStringList CreatePlanArguments(const QString& session, const QString& user, const QString& process,
                                const QString& planText);
QStringList DeletePlanArguments(const QString& session, const QString& user, const QString& process,
                                const QString& massOrder, const QString& yearKey, const QString& companyKey);

// One row of a plan text as the server reads it.
struct PlanTextRow {
    double start = 0, end = 0, startTime = 0, endTime = 0;
    QString station, product;
    double colour = 0;
    QString title, kind;
    double persons = 0;
    QString comment;
    double quantity = 0;
};

struct ParsedPlan {
    QStringList header;  // items 2 to 12
    std::vector<PlanTextRow> rows;
};

// Reads a plan text strictly: the count a whole number within kMaxPlanRows, exactly 12 +
// 13 × count items, every number readable. Raises Exception saying what is wrong.
ParsedPlan ParsePlanText(const QString& text);

}  // namespace zentra::planning
