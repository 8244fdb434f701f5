#pragma once
// The records of the metric elements of forms: the chart (kind 10022) and the dashboard
// (kind 10023), which store their place only. Written and read as the other designable
// records (form_record_schema.h); declared here, where only their elements and the
// designer look.

#include "storage/schema/form_record_schema.h"

namespace zentra {

namespace form_kind {
constexpr quint16 MetricChart = 10022;
constexpr quint16 MetricDashboard = 10023;
}  // namespace form_kind

namespace record_schema {
const RecordSchema& MetricChart();
const RecordSchema& MetricDashboard();
}  // namespace record_schema

}  // namespace zentra
