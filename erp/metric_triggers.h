#pragma once
// Metrics keep their current value, target, share of the target and three-colour status
// in step with the values and targets saved for them; a metric's parts and relations are
// coded after it; every metric and balanced scorecard has a workflow process of its own.
// The share of a target of 0 is 0 (status "3"), as the scheduler's recalculation has it.

namespace zentra {
class TSTable;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

// 2004 of OV_METRIC: a system metric needs its code ("You must define Metric Code"); a
// metric without a process gets one.
void MetricBeforePost(TSTable& metric, TZThread& session);
// 3013 of OV_METRIC: its process is titled after it.
void MetricSaved(TSTable& metric, TZThread& session);
void ScorecardBeforePost(TSTable& scorecard, TZThread& session);
// 3013 of OV_BSC: its process is titled after it and has one definition step.
void ScorecardSaved(TSTable& scorecard, TZThread& session);
// 2004 of OV_METRIC_PART and OV_METRIC_REL: the metric's code "@" the line, its flags.
void MetricLineBeforePost(TSTable& line, TZThread& session);
// 2004 of OV_METRIC_VAL: the target whose window holds the value's date.
void MetricValueBeforePost(TSTable& value, TZThread& session);
// 3013 of OV_METRIC_VAL: the metric's current value, share and status, from its latest
// value.
void MetricValueSaved(TSTable& value, TZThread& session);
// 3013 of OV_METRIC_TARGET: the target applied to the values of its window and to the
// metric.
void MetricTargetSaved(TSTable& target, TZThread& session);

}  // namespace zentra::erp
