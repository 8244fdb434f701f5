#pragma once
// A console reporter that also keeps each benchmark's time per iteration (the median when
// repetitions are asked for), so main() can print the figure that matters: the ratio of
// the measured work to its baseline from the same run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace zentra::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Time per iteration of each benchmark function, by its name.
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if ((run.run_type == Run::RT_Iteration && run.iterations > 0) || run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace zentra::bench
