#pragma once
// The metric server events of the server agent, run on the hosting instance for the
// session of each request.
//
// "GetMetricData" (3 user, 4 data mode, 5 table, 6 record, 7 metric) answers the rows of
// one listing (metric_queries.h): `count`, `caption` "Metrics Dashboard", `OV_METRIC`/0
// and, in the entity and analytic modes, `EXT_GROUP`/0 of the first row, then per row n
// its columns with index n, numbers as marked number texts (NULL as 0); the entity and
// analytic rows add the value, external record and date parts of their newest value row.
// The personal mode lists the metrics of the request's own user: the user given in the
// request is never read. The table must be one of the schema's.
//
// "GetMetricGraph" (3 metric, 4 and 5 the period as marked day numbers, 6 relation, 7
// record, 8 external record) answers the metric's settings, `count` and the values of the
// period as `x` (marked day number), `y1`, `y3` (the relation's record, paired by
// position), `y4` (the external record), `y2`, `target_pc`, `target_flag`, `val_is_null`
// and `vstatus` per row. A missing period ends today and starts 372 days earlier; a
// period with more values than a chart draws is refused.

#include "agents/agent_execute.h"

namespace zentra {

// The most value rows a chart's period may hold, and the most metric rows a listing sends.
inline constexpr int kMetricGraphMaxValues = 1000;
inline constexpr int kMetricDataMaxRows = 10000;

CommandReply ServerGetMetricData(TActionCall& call);
CommandReply ServerGetMetricGraph(TActionCall& call);

void RegisterMetricEvents();
void UnregisterMetricEvents();

}  // namespace zentra
