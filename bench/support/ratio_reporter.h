#pragma once
// A console reporter that also keeps each benchmark's time per iteration (the median when
// repetitions are asked for), so main() can print the figure that matters: the ratio of
// the measured work to its baseline from the same run. It keeps the least CPU time per
// iteration of the repetitions too: on a machine busy with other work, wall-clock time
// grows with the load while the CPU time of the least disturbed run stays put.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zentra::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Time per iteration of each benchmark function, by its name.
    std::map<std::string, double> times;
    // The least CPU time per iteration over the repetitions, by name.
    std::map<std::string, double> leastCpuTimes;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if ((run.run_type == Run::RT_Iteration && run.iterations > 0) || run.aggregate_name == "median")
                times[name] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                const double cpu = run.GetAdjustedCPUTime();
                const auto known = leastCpuTimes.find(name);
                if (known == leastCpuTimes.end() || cpu < known->second)
                    leastCpuTimes[name] = cpu;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "<label>: <ratio>", the time of `measured` over that of `baseline` (benchmark
    // function names), unless the two did not do the same work (`comparable` false) or one
    // did not run: the times are still shown, the ratio is not.
    void PrintRatio(bool comparable, const char* measured, const char* baseline, const std::string& label)
    {
        const double top = times[measured], bottom = times[baseline];
        if (comparable && top > 0 && bottom > 0)
            std::printf("%s: %.2f\n", label.c_str(), top / bottom);
    }

    // The same from the least CPU times of the two.
    void PrintCpuRatio(bool comparable, const char* measured, const char* baseline, const std::string& label)
    {
        const double top = leastCpuTimes[measured], bottom = leastCpuTimes[baseline];
        if (comparable && top > 0 && bottom > 0)
            std::printf("%s: %.2f\n", label.c_str(), top / bottom);
    }
};

// Runs the benchmarks of the program and prints "<label>: <ratio>", the time of `measured`
// over the time of `baseline` (benchmark function names), unless the program found that
// the two did not do the same work (`comparable` false): the times are still shown, the
// ratio is not. Returns main()'s exit code.
inline int RunAndPrintRatio(int argc, char** argv, const char* measured, const char* baseline, const std::string& label,
                            bool comparable = true)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio(comparable, measured, baseline, label);
    benchmark::Shutdown();
    return 0;
}

}  // namespace zentra::bench
