#include "agents/metric_periods.h"
#include "agents/metrics.h"
#include "gtest/gtest.h"
namespace zentra { namespace {
TEST(MetricPeriods, Placeholder) { EXPECT_FALSE(MetricPeriods("1 Day", QDate(2026,1,5), {}, QDate(2026,2,5)).ended); }
} }
