#pragma once
// A figure paired: a batch of the baseline and a batch of the measured work take turns, each
// timed by the thread's CPU clock, and the median of the rounds' ratios (measured over
// baseline) is the figure. Whatever else the machine runs falls on both sides of a round
// alike; a round disturbed on one side only is outvoted.

#include <time.h>

#include <algorithm>
#include <vector>

namespace zentra::bench {

inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// `baseline` and `measured` each do one unit of work and say whether it went as it should;
// 0 when one did not (or no round could be timed).
template <class Baseline, class Measured>
double PairedMedianRatio(int rounds, int batch, Baseline baseline, Measured measured)
{
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const double start = ThreadCpuSeconds();
        for (int i = 0; i < batch; ++i)
            if (!baseline())
                return 0;
        const double middle = ThreadCpuSeconds();
        for (int i = 0; i < batch; ++i)
            if (!measured())
                return 0;
        const double end = ThreadCpuSeconds();
        if (middle > start)
            ratios.push_back((end - middle) / (middle - start));
    }
    if (ratios.empty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

}  // namespace zentra::bench
