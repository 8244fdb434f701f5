// The production-plan optimiser's own figure: 50 products × 10 stations (and 100 × 5),
// seed 1, the optimiser's settings — 112,801 fitness evaluations. Printed: evaluations per
// second as a ratio to a bare loop decoding as many orders in the same run (the engine's
// own cost beside the decoder's; aim ≥ 0.8 on one thread), and the speed-up of the run on
// every core over the run on one, per core.

#include "planning/production_plan.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace zentra::planning {
namespace {

PlanInput MakeInput(int products, int stations)
{
    SeededRandom random(2026);
    PlanInput input;
    input.resize(products, stations);
    input.start = 46000;
    for (int p = 0; p < products; ++p) {
        input.quantity[static_cast<size_t>(p)] = 50 + random.Draw(200);
        input.colour[static_cast<size_t>(p)] = 1000 + p;
        for (int s = 0; s < stations; ++s) {
            PlanCell& c = input.cell(p, s);
            c.productKey = QString::number(p + 1);
            c.setupGroup = random.Draw(6);
            c.setupMinutes = 15 + random.Draw(120);
            c.setupPersons = 1 + random.Draw(3);
            c.ratePerHour = 20 + random.Draw(100);
            c.productionPersons = 1 + random.Draw(4);
        }
    }
    for (int s = 0; s < stations; ++s)
        input.stationKey[static_cast<size_t>(s)] = QString::number(s + 1);
    input.derive();
    return input;
}

struct Figures {
    long long evaluations = 0;
    double fitness = 0;
    double share = 0;  // of the run's time, what the threads may share
};
std::map<std::string, Figures> g_figures;

void RunOptimiser(benchmark::State& state, int products, int stations, int threads, const char* key)
{
    const PlanInput input = MakeInput(products, stations);
    for (auto _ : state) {
        SeededRandom random(1);
        const auto started = std::chrono::steady_clock::now();
        TGAScheduling engine(input, PlanObjective::Makespan, random, {}, threads);
        engine.Run();
        benchmark::DoNotOptimize(engine.BestPlan());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        g_figures[key] = {engine.Evaluations(), engine.Population()[static_cast<size_t>(engine.BestIndex())].Fitness,
                          engine.SecondsOnThreads() / seconds};
    }
}

// The same number of decodings of the same size, of orders that change every time, with
// no engine around them.
void BareDecodes(benchmark::State& state, int products, int stations, long long count, const char* key)
{
    const PlanInput input = MakeInput(products, stations);
    std::u16string order;
    for (int p = 1; p <= products; ++p)
        order.push_back(static_cast<char16_t>(p));
    for (auto _ : state) {
        double sum = 0;
        for (long long i = 0; i < count; ++i) {
            std::swap(order[static_cast<size_t>(i % products)], order[static_cast<size_t>((i * 7 + 3) % products)]);
            sum += PlanFitness(PlanObjective::Makespan, DecodePlan(input, order, nullptr, false), input.start);
        }
        benchmark::DoNotOptimize(sum);
        g_figures[key] = {count, 0};
    }
}

constexpr long long kEvaluations = 112801;
const int kCores = UsableCores();  // what `taskset` leaves this run

void BM_Optimiser50x10(benchmark::State& s)
{
    RunOptimiser(s, 50, 10, 1, "ga50");
}
void BM_Bare50x10(benchmark::State& s)
{
    BareDecodes(s, 50, 10, kEvaluations, "bare50");
}
void BM_OptimiserParallel50x10(benchmark::State& s)
{
    RunOptimiser(s, 50, 10, kCores, "par50");
}
void BM_Optimiser100x5(benchmark::State& s)
{
    RunOptimiser(s, 100, 5, 1, "ga100");
}
void BM_Bare100x5(benchmark::State& s)
{
    BareDecodes(s, 100, 5, kEvaluations, "bare100");
}
void BM_OptimiserParallel100x5(benchmark::State& s)
{
    RunOptimiser(s, 100, 5, kCores, "par100");
}

BENCHMARK(BM_Optimiser50x10)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bare50x10)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OptimiserParallel50x10)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Optimiser100x5)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bare100x5)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OptimiserParallel100x5)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zentra::planning

#include "bench/support/ratio_reporter.h"

int main(int argc, char** argv)
{
    using namespace zentra::planning;
    benchmark::Initialize(&argc, argv);
    zentra::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    for (const auto& [size, ga, bareName, par] :
         {std::tuple{"50 products x 10 stations", "ga50", "BM_Bare50x10", "BM_Optimiser50x10"},
          std::tuple{"100 products x 5 stations", "ga100", "BM_Bare100x5", "BM_Optimiser100x5"}}) {
        const std::string parallelName = std::string(par).replace(12, 0, "Parallel");
        const auto& figures = g_figures[ga];
        const double serial = t[par], bare = t[bareName], parallel = t[parallelName];
        std::printf("%s, seed 1: %lld evaluations, best fitness %.6f\n", size, figures.evaluations, figures.fitness);
        if (serial > 0 && bare > 0)
            std::printf("  evaluations per second, engine over bare decoding (one thread, aim >= 0.8): %.2f\n",
                        bare / serial);
        if (serial > 0 && parallel > 0)
            std::printf("  speed-up on %d cores: %.2f (%.2f per core, aim per core >= 0.6)\n", kCores,
                        serial / parallel, serial / parallel / kCores);
        // Amdahl: the part of a serial run outside the threads' loops bounds the speed-up
        // whatever else the machine is running.
        const double share = figures.share;
        if (share > 0 && share < 1)
            std::printf("  share of a serial run on the threads: %.3f, so at most %.2f on %d cores\n", share,
                        1 / ((1 - share) + share / kCores), kCores);
        const std::string parallelKey = std::string("par") + (ga + 2);
        if (g_figures[parallelKey].fitness != figures.fitness)
            std::printf("  the parallel run found another plan than the serial one: a fault\n");
    }
    benchmark::Shutdown();
    return 0;
}
