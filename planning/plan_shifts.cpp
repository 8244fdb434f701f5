#include "planning/plan_shifts.h"

#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace zentra::planning {

namespace {

// Half a second in days: times read from a database are whole seconds at best.
constexpr double kTolerance = 0.5 / 86400;
// Past this many days an activity is not walked day by day (a plan is weeks long).
constexpr int kMostDays = 3660;

struct Overlap {
    double covered = 0;
    QStringList names;
};

// How much of [start, end] the shifts cover, and which shifts it touches. Shifts are taken
// as not overlapping each other, as a position's shifts are.
Overlap overlapOf(double start, double end, const std::vector<PlanShift>& shifts)
{
    Overlap result;
    const double firstDay = std::floor(start) - 1;  // a night shift of the day before
    const double lastDay = std::min(std::floor(end), firstDay + kMostDays);
    for (const PlanShift& shift : shifts) {
        bool touched = false;
        for (double day = firstDay; day <= lastDay; ++day) {
            const double from = day + shift.start;
            const double to = day + (shift.end > shift.start ? shift.end : shift.end + 1);
            const double covered = std::min(end, to) - std::max(start, from);
            if (covered > kTolerance || (end - start <= kTolerance && start >= from && start < to)) {
                result.covered += std::max(covered, 0.0);
                touched = true;
            }
        }
        if (touched)
            result.names << shift.name;
    }
    return result;
}

QString clock(double fraction)
{
    const int minutes = int(std::lround(fraction * 24 * 60)) % (24 * 60);
    return QTime(minutes / 60, minutes % 60).toString(QStringLiteral("HH:mm"));
}

}  // namespace

bool OutsideShifts(double start, double end, const std::vector<PlanShift>& shifts)
{
    const Overlap overlap = overlapOf(start, end, shifts);
    if (end - start <= kTolerance)
        return overlap.names.isEmpty();
    return end - start - overlap.covered > kTolerance;
}

QString ShiftsOfActivity(double start, double end, const std::vector<PlanShift>& shifts)
{
    if (shifts.empty())
        return {};
    const Overlap overlap = overlapOf(start, end, shifts);
    if (overlap.names.isEmpty())
        return QStringLiteral("outside the shifts");
    const QString names = overlap.names.join(QStringLiteral(", "));
    return OutsideShifts(start, end, shifts) ? names + QStringLiteral(", partly outside the shifts") : names;
}

QString ShiftsText(const std::vector<PlanShift>& shifts)
{
    QStringList texts;
    for (const PlanShift& shift : shifts)
        texts << QStringLiteral("%1 %2–%3").arg(shift.name, clock(shift.start), clock(shift.end));
    return texts.join(QStringLiteral(", "));
}

QString PlanAgainstShifts(const std::vector<SchedRow>& plan, const std::vector<PlanShift>& shifts)
{
    if (shifts.empty())
        return {};
    const auto outside = std::count_if(plan.begin(), plan.end(), [&](const SchedRow& row) {
        return OutsideShifts(row.StartTime, row.EndTime, shifts);
    });
    return QStringLiteral("The optimiser plans in continuous time from 00:00 of the start day, not within the "
                          "shifts (%1): %2 of %3 activities run outside them")
        .arg(ShiftsText(shifts))
        .arg(outside)
        .arg(plan.size());
}

}  // namespace zentra::planning
