#pragma once
// A genetic algorithm over chromosomes of fixed length, in three levels: `TGA` owns the
// population and the run (preliminary runs, ranking, parent selection, breeding, the
// mutation pass, the progress texts); `TGAString` makes every chromosome a string over an
// alphabet and supplies the string operators; `TGASequenceList` makes it a sequence of
// distinct symbols and repairs every child the string operators produce. A subclass gives
// the fitness of a member; a greater fitness is better.
//
// Chance comes only from the injected `GaRandom`, in the order the steps below draw it.
// Members are evaluated side by side on the engine's threads (fitness must therefore be a
// function of the member alone); the draws never depend on the evaluation, so a seed gives
// the same run on one thread or many.

#include "planning/fork_join.h"
#include "planning/ga_random.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentra::planning {

// One member. Genes are symbols of 16 bits, so an alphabet may hold more than 255.
struct TChromosome {
    std::u16string Genes;
    double Fitness = 0;
    int Rank = -1;  // place in the last ranking: 0 the lowest fitness, −1 unranked

    int GeneCount() const { return static_cast<int>(Genes.size()); }
    const std::u16string& ToText() const { return Genes; }
};

// Crossover kinds; any other value crosses nothing.
enum : int { kCrossOnePoint = 0, kCrossTwoPoint = 1, kCrossUniform = 2, kCrossRandomKind = 3 };

struct GaSettings {
    int ChromLength = 0;
    int PopSize = 0;
    double CrossoverRate = 0;   // probability that a pair of parents is crossed
    int RandomPickPercent = 0;  // share of parent draws that ignore fitness
    int CompositeRuns = 0;      // generations of the main run
    int PrelimRuns = 0;         // preliminary runs (0 = none)
    int PrelimSamples = 0;      // generations of each preliminary run
    double MutationRate = 0;    // probability that a member is mutated in a generation
    int CrossoverKind = kCrossOnePoint;
    int DecimalPlaces = 0;  // used by Decode
    std::u16string Alphabet;
    QString Note;  // kept for the caller
};

// What a run shows while it goes; every member may be empty.
struct GaProgress {
    std::function<void(const QString&)> status;  // the status bar's one line
    std::function<void()> clearLog;
    std::function<void(const QString&)> log;  // one line added to the run log
    std::function<void()> processEvents;      // after each preliminary run
    std::function<QString()> now;             // date and time for the log's first and last line
};

class TGA {
public:
    virtual ~TGA();

    // Runs the whole optimisation and returns the number of generations that RunFitness
    // and RunDeviation hold (CompositeRuns, or fewer when cancelled).
    int Run();
    // Asks a run in progress to stop after the generation it is in; safe from any thread.
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }

    const GaSettings& Settings() const { return settings_; }
    const std::vector<TChromosome>& Population() const { return population_; }
    int BestIndex() const { return bestIndex_; }
    int SecondIndex() const { return secondIndex_; }
    int WorstIndex() const { return worstIndex_; }
    int SecondWorstIndex() const { return secondWorstIndex_; }
    const std::u16string& BestText() const { return bestText_; }
    const std::vector<double>& RunFitness() const { return runFitness_; }
    const std::vector<double>& RunDeviation() const { return runDeviation_; }
    // Fitness evaluations made so far.
    long long Evaluations() const { return evaluations_; }
    // Seconds the run spent in the steps that spread over the threads (evaluating and
    // breeding).
    double SecondsOnThreads() const { return threads_.SecondsInLoops(); }

    // The steps of a run, public so that each can be checked on its own.
    virtual void InitPopulation() = 0;
    void EvaluateAll();
    void RankPopulation();
    void SelectParents(int& a, int& b);
    void Breed();
    void MutatePopulation();
    double AverageFitness() const;
    virtual double Deviation() const = 0;
    virtual void Mutate(TChromosome& member) = 0;
    // The crossovers draw from `random`: a pair bred on a thread has a generator of its own.
    virtual void CrossOnePoint(TChromosome& a, TChromosome& b, GaRandom& random) = 0;
    virtual void CrossTwoPoint(TChromosome& a, TChromosome& b, GaRandom& random) = 0;
    virtual void CrossUniform(TChromosome& a, TChromosome& b, GaRandom& random) = 0;
    void CrossOnePoint(TChromosome& a, TChromosome& b) { CrossOnePoint(a, b, random_); }
    void CrossTwoPoint(TChromosome& a, TChromosome& b) { CrossTwoPoint(a, b, random_); }
    void CrossUniform(TChromosome& a, TChromosome& b) { CrossUniform(a, b, random_); }

    // The settings outside the engine's limits, as a message naming the first; empty
    // when they are within.
    static QString CheckSettings(const GaSettings& settings, bool sequence);

protected:
    // Raises Exception (a message naming the setting) when the settings are outside the
    // engine's limits. `threads` ≤ 0 takes every core the process may use.
    TGA(GaSettings settings, GaRandom& random, GaProgress progress, int threads, bool sequence);

    // The fitness of one member; called from several threads at once.
    virtual double Evaluate(const TChromosome& member) const = 0;
    double Evaluated(const TChromosome& member) const;
    // Counts an evaluation a subclass makes outside the run (a last decoding of the best).
    void CountEvaluation() const { ++evaluations_; }
    void EvaluateMembers();
    int R(int n) { return random_.Draw(n); }

    GaSettings settings_;
    GaRandom& random_;
    std::vector<TChromosome> population_, offspring_, reserve_;
    bool initialised_ = false;

private:
    // What the main generator decided for one pair of children before the pairs are bred
    // side by side: the parents, the crossover (−1 for none) and the seed of the pair's own
    // generator, drawn in pair order so that the threads cannot change the run.
    struct PairPlan {
        int a = 0, b = 0, kind = -1;
        std::uint64_t seed = 0;
    };

    void generation();
    void say(const QString& line) const;

    GaProgress progress_;
    ForkJoin threads_;
    std::vector<PairPlan> pairs_;
    int bestIndex_ = 0, secondIndex_ = 0, worstIndex_ = 0, secondWorstIndex_ = 0;
    std::u16string bestText_;
    std::vector<double> runFitness_, runDeviation_;
    mutable std::atomic<long long> evaluations_{0};
    std::atomic<bool> cancelled_{false};
};

class TGAString : public TGA {
public:
    TGAString(GaSettings settings, GaRandom& random, GaProgress progress = {}, int threads = 1)
        : TGAString(std::move(settings), random, std::move(progress), threads, false)
    {}

    void InitPopulation() override;
    double Deviation() const override;
    void Mutate(TChromosome& member) override;
    using TGA::CrossOnePoint;
    using TGA::CrossTwoPoint;
    using TGA::CrossUniform;
    void CrossOnePoint(TChromosome& a, TChromosome& b, GaRandom& random) override;
    void CrossTwoPoint(TChromosome& a, TChromosome& b, GaRandom& random) override;
    void CrossUniform(TChromosome& a, TChromosome& b, GaRandom& random) override;

    // The text as a number: with no decimal places the characters read as base-2 digits
    // ("101" → 5); with d places the last d characters are the fraction.
    double Decode(const std::u16string& text) const { return DecodeWithDecimals(text, settings_.DecimalPlaces); }
    static double DecodeWithDecimals(const std::u16string& text, int places);
    static double Base2Value(const std::u16string& text);

protected:
    TGAString(GaSettings settings, GaRandom& random, GaProgress progress, int threads, bool sequence);
    char16_t RandomSymbol()
    {
        return settings_.Alphabet[static_cast<size_t>(R(static_cast<int>(settings_.Alphabet.size())))];
    }
    // Counted from 1 (the first place a symbol has in the alphabet), 0 when absent.
    int AlphabetPosition(char16_t symbol) const { return symbol < positions_.size() ? positions_[symbol] : 0; }
    // One past the greatest symbol: the size of tables indexed by symbol.
    size_t SymbolRange() const { return positions_.size(); }

private:
    std::vector<int> positions_;  // by symbol; the deviation and the repairs look symbols up often
};

class TGASequenceList : public TGAString {
public:
    TGASequenceList(GaSettings settings, GaRandom& random, GaProgress progress = {}, int threads = 1)
        : TGAString(std::move(settings), random, std::move(progress), threads, true)
    {}

    void InitPopulation() override;
    using TGAString::CrossOnePoint;
    using TGAString::CrossTwoPoint;
    using TGAString::CrossUniform;
    void CrossOnePoint(TChromosome& a, TChromosome& b, GaRandom& random) override;
    void CrossTwoPoint(TChromosome& a, TChromosome& b, GaRandom& random) override;
    void CrossUniform(TChromosome& a, TChromosome& b, GaRandom& random) override;
    // Replaces every repeated symbol by one the text lacks, drawn at random, so the text
    // holds each symbol at most once.
    std::u16string Repair(std::u16string text, GaRandom& random) const;
    std::u16string Repair(std::u16string text) { return Repair(std::move(text), random_); }
};

// Fixed notation the way the run log writes its figures: the value rounded to
// `precision` significant digits, then written with `digits` decimals.
QString FixedText(double value, int precision, int digits, QChar decimalSeparator = u'.');

}  // namespace zentra::planning
