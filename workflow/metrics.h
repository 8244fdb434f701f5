#pragma once
// Metrics recalculated by the scheduler. RecalculateMetrics closes every measuring period
// that has ended: it computes the metric's value for the period (from its source query,
// its script, its part metrics, or -1 for a metric entered by hand), stores it as a value
// row dated by the period's end with the date parts reports group by, updates the
// metric's current value, score and status, and gives every position that views the
// metric an inspection step. OpenMetricTargetPeriods opens a target period for every
// metric whose target period has ended and gives the positions that set its targets a
// target-setting step. Both run in the caller's transaction and raise on the first error,
// so a failed run leaves no metric with half a period.

#include <QString>

namespace zentra {

class TZThread;

void RecalculateMetrics(TZThread& session);
void OpenMetricTargetPeriods(TZThread& session);

// The score of a value against its target in percent (0 for a zero target; lower values
// score higher when `descending`) and the status of a score: "1" above 66, "2" from 33 to
// 66, "3" below 33.
double MetricScore(double value, double target, bool descending);
QString MetricStatus(double score);

}  // namespace zentra
