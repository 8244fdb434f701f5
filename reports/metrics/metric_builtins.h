#pragma once
// The script built-in "OpenMetrics"(name, values...): with an empty name, the window
// "Metrics" over a metric dashboard set up by the values (data mode, two settings read by
// nobody, table name, record id, metric key), its data asked of the application's server
// agent on the calling script's session; with a name, the summary that expert answers to
// "SUMMARY" and the values. Without a screen it does nothing. Forms learn the metric
// elements (metric_elements.h) here too.

namespace zentra {

class FormRuntime;

void RegisterMetricWindows(FormRuntime& runtime);

}  // namespace zentra
