#pragma once
// Job time tracking: a user's time records of the steps he works on (rows of
// OV_STEP_SCHED), opened and closed by scheduling/time_records. The tracking window lists the user's activities and time rows; a day's rows are chained
// end to start, checked in order, and what passes is stored by the server's
// "save_user_job_tracking", which replaces the user's time rows of the day.

#include "scheduling/time_records.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zentra {
class TZThread;
}

namespace zentra::sched {

// --- The tracking window's rows ---

struct TrackedActivity {
    QString stepKey, activity, comments, measure;
};
struct TimeRow {
    QString stepKey, activity, comments, time1, time2, quant, measure, extra;
};

// The user's activities: steps finished today and his unfinished ones, then
// "__OTHER_ACTIVITIES" measured in `hoursText`, with no step.
std::vector<TrackedActivity> LoadTrackedActivities(TZThread& session, const QString& userName, double today,
                                                   const QString& hoursText);
// The activity of time rows without a step.
inline const QString kOtherActivities = QStringLiteral("__OTHER_ACTIVITIES");

// The user's time rows of `day`, on his own resource group: the day "Save" replaces, so
// that a row of another day is never stored again as one of this day. A row without a
// step is one of the other activities, measured in `hoursText`.
std::vector<TimeRow> LoadTimeRows(TZThread& session, const QString& userName, double day, const QString& hoursText);

// A time as typed ("08:30", "8:30", "08:30:00") as a day fraction; none when unreadable.
std::optional<double> TimeOfText(const QString& text);

// "Time 1" typed in row `row`: the row before ends then, and when it is measured in
// `hoursText` its quantity becomes the hours between its times.
void ChainTimeRows(std::vector<TimeRow>& rows, int row, const QString& hoursText);
// The row now at `row` was moved there: when measured in hours it starts where the row
// above ends and ends where the row below starts (empty at the ends of the list), its
// quantity the hours between, formatted "00.00".
void RechainMovedRow(std::vector<TimeRow>& rows, int row, const QString& hoursText);

// The first problem of a day's rows, in the order they are checked.
struct TimeRowProblem {
    int row = -1;
    // The cells to mark: (row, column) with the columns 3 "Time 1", 4 "Time 2", 5 "Quant".
    std::vector<std::pair<int, int>> cells;
    QString text;
};
std::optional<TimeRowProblem> CheckTimeRows(const std::vector<TimeRow>& rows);

// The rows as "save_user_job_tracking" takes them: their count, then per row the step key,
// start, end, quantity and comment, each followed by the character 1. A row without a step
// (the other activities) goes with an empty step key: what the user typed is stored too.
QString TimeRowsText(const std::vector<TimeRow>& rows);

}  // namespace zentra::sched
