/*
 * Runs a genetic search: a population is ranked by fitness, the members marked best are carried
 * over, the other places are filled with children of selected parents, and some of these are
 * mutated. Run drives the loop, first through optional preliminary runs whose best members seed
 * the main one, then through the composite samples. TGA holds the loop, TGAString supplies the
 * gene operations for free strings, and TGASequenceList adds a repair of repeated symbols after
 * each crossover. Evaluation and crossing spread over the threads, while selection and mutation
 * stay on the caller's thread.
 */
#include "planning/ga_engine.h"

#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"

#include <QDateTime>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace zentra::planning {

namespace {

QString Text(const std::u16string& genes)
{
    return QString::fromUtf16(genes.data(), static_cast<qsizetype>(genes.size()));
}

}  // namespace

// Rounds twice: first to `precision` significant digits through an exponent text, then to `digits`
// decimals. 0.123456 with precision 2 and 6 digits becomes 1.2e-01 and then "0.120000".
QString FixedText(double value, int precision, int digits, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return FloatToStr(value, AppFormatSettings());
    char rounded[64];
    std::snprintf(rounded, sizeof rounded, "%.*e", std::max(precision, 1) - 1, value);
    char fixed[400];
    std::snprintf(fixed, sizeof fixed, "%.*f", digits, std::strtod(rounded, nullptr));
    QString text = QString::fromLatin1(fixed);
    // "-0.00" has 5 characters and 3 zeros, and 5 - 1 - 1 = 3, so the sign goes; "-0.01" has 2
    // zeros and keeps it.
    if (text.startsWith(u'-') && text.count(u'0') == text.size() - 1 - (digits > 0 ? 1 : 0))
        text.remove(0, 1);  // no "-0.00"
    return text.replace(u'.', decimalSeparator);
}

QString TGA::CheckSettings(const GaSettings& s, bool sequence)
{
    // Breed fills two places with the best and the rest with pairs of children, so 4 is the
    // smallest size with room for a pair, and an odd size would leave one place unfilled.
    if (s.PopSize < 4 || s.PopSize % 2 != 0)
        return QStringLiteral("PopSize must be an even number of at least 4 (it is %1)").arg(s.PopSize);
    if (s.ChromLength < 1)
        return QStringLiteral("ChromLength must be at least 1 (it is %1)").arg(s.ChromLength);
    if (s.CompositeRuns < 1)
        return QStringLiteral("CompositeRuns must be at least 1 (it is %1)").arg(s.CompositeRuns);
    if (s.PrelimRuns < 0)
        return QStringLiteral("PrelimRuns must not be negative (it is %1)").arg(s.PrelimRuns);
    // The preliminary samples write into runFitness_ and runDeviation_, which hold CompositeRuns
    // entries, so a larger PrelimSamples would run past their end.
    if (s.PrelimRuns > 0 && (s.PrelimSamples < 0 || s.PrelimSamples > s.CompositeRuns))
        return QStringLiteral("PrelimSamples must be between 0 and CompositeRuns (%1; it is %2)")
            .arg(s.CompositeRuns)
            .arg(s.PrelimSamples);
    if (s.RandomPickPercent < 0 || s.RandomPickPercent > 100)
        return QStringLiteral("RandomPickPercent must be between 0 and 100 (it is %1)").arg(s.RandomPickPercent);
    // Written as a negated range so that a rate that is not a number is refused as well.
    if (!(s.CrossoverRate >= 0 && s.CrossoverRate <= 1))
        return QStringLiteral("CrossoverRate must be between 0 and 1 (it is %1)").arg(s.CrossoverRate);
    if (!(s.MutationRate >= 0 && s.MutationRate <= 1))
        return QStringLiteral("MutationRate must be between 0 and 1 (it is %1)").arg(s.MutationRate);
    if (s.Alphabet.empty())
        return QStringLiteral("Alphabet must hold at least one symbol");
    // A sequence uses a symbol once, so an alphabet such as "AAB" allows a length of 2 at most.
    if (sequence) {
        std::u16string distinct = s.Alphabet;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        if (s.ChromLength > static_cast<int>(distinct.size()))
            return QStringLiteral("ChromLength must not exceed the %1 distinct symbols of the alphabet (it is %2)")
                .arg(distinct.size())
                .arg(s.ChromLength);
    }
    return {};
}

TGA::TGA(GaSettings settings, GaRandom& random, GaProgress progress, int threads, bool sequence)
    : settings_(std::move(settings)), random_(random), progress_(std::move(progress)),
      threads_(threads > 0 ? threads : UsableCores())
{
    if (const QString fault = CheckSettings(settings_, sequence); !fault.isEmpty())
        throw Exception(fault);
    // The genes get their full length here because TGAString::InitPopulation overwrites them in
    // place and does not resize them.
    const TChromosome blank{std::u16string(static_cast<size_t>(settings_.ChromLength), u'\0')};
    population_.assign(static_cast<size_t>(settings_.PopSize), blank);
    offspring_ = population_;
    reserve_ = population_;
    runFitness_.assign(static_cast<size_t>(settings_.CompositeRuns), 0.0);
    runDeviation_.assign(static_cast<size_t>(settings_.CompositeRuns), 0.0);
}

TGA::~TGA() = default;

void TGA::say(const QString& line) const
{
    if (progress_.log)
        progress_.log(line);
}

// EvaluateMembers calls this from several threads at once, so an Evaluate override must not write
// shared state without its own guard.
double TGA::Evaluated(const TChromosome& member) const
{
    ++evaluations_;
    const double fitness = Evaluate(member);
    // A fitness that is no number would have no place in the ranking: it ranks lowest.
    return std::isnan(fitness) ? -HUGE_VAL : fitness;
}

void TGA::EvaluateMembers()
{
    threads_.For(settings_.PopSize, [this](int i) {
        auto& member = population_[static_cast<size_t>(i)];
        member.Fitness = Evaluated(member);
    });
}

void TGA::EvaluateAll()
{
    EvaluateMembers();
}

// Ranks by fitness, equal fitness by position: the stable order of the ascending sort is
// the order the first unranked member of each value would be taken in. Each mark ends on
// the highest-ranked member with its value.
void TGA::RankPopulation()
{
    EvaluateMembers();
    const int size = settings_.PopSize;
    std::vector<int> order(static_cast<size_t>(size));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return population_[static_cast<size_t>(a)].Fitness < population_[static_cast<size_t>(b)].Fitness;
    });
    for (int rank = 0; rank < size; ++rank)
        population_[static_cast<size_t>(order[static_cast<size_t>(rank)])].Rank = rank;
    // Sorted fitness 1, 4, 7, 7 puts both the best and the second mark on the member of rank 3,
    // because place 2 moves up to the last 7. Breed then carries that member over twice.
    const auto lastWith = [&](int place) {
        const double value = population_[static_cast<size_t>(order[static_cast<size_t>(place)])].Fitness;
        int last = place;
        while (last + 1 < size
               && population_[static_cast<size_t>(order[static_cast<size_t>(last + 1)])].Fitness == value)
            ++last;
        return order[static_cast<size_t>(last)];
    };
    bestIndex_ = lastWith(size - 1);
    secondIndex_ = lastWith(size - 2);
    worstIndex_ = lastWith(0);
    secondWorstIndex_ = lastWith(1);
}

// A member of rank r is taken with probability (r + 1) / PopSize in the branch that weighs
// fitness; the second parent is never the first.
void TGA::SelectParents(int& a, int& b)
{
    const int size = settings_.PopSize;
    const auto rankOf = [this](int c) { return population_[static_cast<size_t>(c)].Rank; };
    for (;;) {
        const int c = R(size);
        // In a population of 10, rank 0 passes the second test in 1 draw of 10 and rank 9 in every
        // draw. Passing the first test skips the second draw.
        if (R(100) < settings_.RandomPickPercent || R(size) < rankOf(c) + 1) {
            a = c;
            break;
        }
    }
    // The parents differ by position, not by genes, so two equal members may still be paired.
    for (;;) {
        const int c = R(size);
        if (R(100) < settings_.RandomPickPercent) {
            if (c != a) {
                b = c;
                return;
            }
        } else if (c != a && R(size) < rankOf(c) + 1) {
            b = c;
            return;
        }
    }
}

// The parents, the crossovers and a seed per pair are drawn first, in pair order, from the
// run's generator; the pairs are then crossed and repaired side by side, each from its own
// generator, so one thread and many breed the same children.
void TGA::Breed()
{
    offspring_[0] = population_[static_cast<size_t>(bestIndex_)];
    offspring_[1] = population_[static_cast<size_t>(secondIndex_)];
    // With PopSize 10 there are 4 pairs, whose children fill places 2 to 9.
    pairs_.resize(static_cast<size_t>(settings_.PopSize / 2 - 1));
    for (PairPlan& pair : pairs_) {
        SelectParents(pair.a, pair.b);
        // Without a crossover, -1 falls to the default of the switch below and both children stay
        // copies of their parents.
        pair.kind = -1;
        if (R(10000) < settings_.CrossoverRate * 10000)
            pair.kind = settings_.CrossoverKind == kCrossRandomKind ? R(3) : settings_.CrossoverKind;
        // Two draws of 30 bits: R's range is an int.
        pair.seed = static_cast<std::uint64_t>(R(1 << 30)) << 30 | static_cast<std::uint64_t>(R(1 << 30));
    }
    // Each pair writes two places of its own and only reads population_, which stays unchanged
    // during the loop, so no lock is needed.
    threads_.For(static_cast<int>(pairs_.size()), [this](int k) {
        const PairPlan& pair = pairs_[static_cast<size_t>(k)];
        TChromosome& first = offspring_[static_cast<size_t>(2 * k + 2)];
        TChromosome& second = offspring_[static_cast<size_t>(2 * k + 3)];
        first = population_[static_cast<size_t>(pair.a)];
        second = population_[static_cast<size_t>(pair.b)];
        SeededRandom random(pair.seed);
        switch (pair.kind) {
        case kCrossOnePoint: CrossOnePoint(first, second, random); break;
        case kCrossTwoPoint: CrossTwoPoint(first, second, random); break;
        case kCrossUniform: CrossUniform(first, second, random); break;
        default: break;
        }
    });
}

// The two best of the last ranking were bred into places 0 and 1 and are kept there as
// they are; the places of the two worst are always mutated, every other by the rate.
void TGA::MutatePopulation()
{
    for (int i = 0; i < settings_.PopSize; ++i) {
        // The offspring are bred anew from the population next time: a swap saves a copy.
        std::swap(population_[static_cast<size_t>(i)], offspring_[static_cast<size_t>(i)]);
        // Tested before the rate, so places 0 and 1 cost no draw and stay unmutated even when a
        // worst mark falls on one of them.
        if (i == 0 || i == 1)
            continue;
        // The worst marks date from the ranking before breeding, so they name places that now hold
        // new children.
        if (i == worstIndex_ || i == secondWorstIndex_ || R(10000) < settings_.MutationRate * 10000)
            Mutate(population_[static_cast<size_t>(i)]);
    }
}

double TGA::AverageFitness() const
{
    double sum = 0;
    for (const auto& member : population_)
        sum += member.Fitness;
    return sum / settings_.PopSize;
}

// The ranking must come first: Breed reads its ranks and best marks, MutatePopulation its worst
// marks. The population left behind has been neither evaluated nor ranked.
void TGA::generation()
{
    RankPopulation();
    Breed();
    MutatePopulation();
}

// Returns how many composite samples were completed. A cancel is noticed between samples, and the
// best member is still ranked and reported afterwards.
int TGA::Run()
{
    const auto now = [this] {
        if (progress_.now)
            return progress_.now();
        const double today = daynum::fromDateTime(QDateTime::currentDateTime());
        return DateToStr(today, AppFormatSettings()) + u' ' + TimeToStr(today, AppFormatSettings());
    };
    const auto status = [this](const QString& text) {
        if (progress_.status)
            progress_.status(text);
    };
    if (progress_.clearLog)
        progress_.clearLog();
    say(QStringLiteral("Optimization start time: ") + now());
    // A population already set up is kept as the start, though the preliminary runs below draw a
    // new one each time.
    if (!initialised_)
        InitPopulation();
    const int size = settings_.PopSize;
    if (settings_.PrelimRuns > 0) {
        // With 100 members and 3 preliminary runs, keep is 33: ranks 67 to 99 of each run go to
        // the reserve, 99 members in all. More runs than members make keep 0.
        const int keep = size / settings_.PrelimRuns;
        int saved = 0;
        for (int r = 1; r <= settings_.PrelimRuns && !cancelled_; ++r) {
            InitPopulation();
            for (int i = 0; i < settings_.PrelimSamples && !cancelled_; ++i) {
                status(QStringLiteral("%1 of %2 preliminary runs ----> %3 of %4 samples")
                           .arg(r)
                           .arg(settings_.PrelimRuns)
                           .arg(i + 1)
                           .arg(settings_.PrelimSamples));
                generation();
                runDeviation_[static_cast<size_t>(i)] = Deviation();
                runFitness_[static_cast<size_t>(i)] = AverageFitness();
            }
            // generation() ends with unranked children, so they must be ranked before the best are
            // picked.
            RankPopulation();
            if (progress_.processEvents)
                progress_.processEvents();
            for (int position = 0; position < size; ++position)
                if (population_[static_cast<size_t>(position)].Rank > size - keep - 1)
                    reserve_[static_cast<size_t>(saved++)] = population_[static_cast<size_t>(position)];
        }
        // keep times the number of runs is at most the size, so the copy fits; places from `saved`
        // on hold on to their present members.
        std::copy_n(reserve_.begin(), saved, population_.begin());
        say(QStringLiteral("INITIAL SAMPLES AFTER PRELIM RUNS:"));
    } else {
        say(QStringLiteral("INITIAL SAMPLES (NO PRELIM RUNS):"));
    }
    EvaluateAll();
    int generations = 0;
    const QChar separator = AppFormatSettings().decimalSeparator;
    for (int i = 0; i < settings_.CompositeRuns && !cancelled_; ++i) {
        status(QStringLiteral("%1 of %2 composite samples").arg(i + 1).arg(settings_.CompositeRuns));
        generation();
        runDeviation_[static_cast<size_t>(i)] = Deviation();
        runFitness_[static_cast<size_t>(i)] = AverageFitness();
        say(QStringLiteral("RUN %1 AVG FITNESS = %2 AVG DEV = %3")
                .arg(i + 1)
                .arg(FixedText(runFitness_[static_cast<size_t>(i)], 16, 10, separator),
                     FixedText(runDeviation_[static_cast<size_t>(i)], 2, 6, separator)));
        generations = i + 1;
    }
    EvaluateAll();
    // bestIndex_ still refers to the population before the last breeding, so a new ranking is
    // needed before the best is read.
    RankPopulation();
    const TChromosome& best = population_[static_cast<size_t>(bestIndex_)];
    bestText_ = best.ToText();
    say(QStringLiteral("Best Solution Found: ") + Text(bestText_) + QStringLiteral(" Fitness= ")
        + FloatToStr(best.Fitness, AppFormatSettings()));
    if (cancelled_)
        say(QStringLiteral("Optimization cancelled after %1 of %2 composite samples")
                .arg(generations)
                .arg(settings_.CompositeRuns));
    say(QStringLiteral("Optimization end time: ") + now());
    return generations;
}

// --- strings ---------------------------------------------------------------------------

TGAString::TGAString(GaSettings settings, GaRandom& random, GaProgress progress, int threads, bool sequence)
    : TGA(std::move(settings), random, std::move(progress), threads, sequence)
{
    const auto& alphabet = settings_.Alphabet;
    // The table is indexed by symbol code and holds positions from 1, leaving 0 for codes the
    // alphabet lacks. The base constructor has already refused an empty alphabet, so a highest
    // symbol exists.
    positions_.assign(static_cast<size_t>(*std::max_element(alphabet.begin(), alphabet.end())) + 1, 0);
    // Filling from the back lets the first copy win: "ABA" gives A position 1 and B position 2.
    for (size_t i = alphabet.size(); i-- > 0;)
        positions_[alphabet[i]] = static_cast<int>(i) + 1;
}

void TGAString::InitPopulation()
{
    for (auto& member : population_)
        for (auto& gene : member.Genes)
            gene = RandomSymbol();
    EvaluateMembers();
    initialised_ = true;
}

void TGAString::Mutate(TChromosome& member)
{
    // p and q may be equal, which leaves the member as it was. A swap keeps the same symbols, so a
    // sequence needs no repair after it.
    const int p = R(settings_.ChromLength);
    const int q = R(settings_.ChromLength);
    std::swap(member.Genes[static_cast<size_t>(p)], member.Genes[static_cast<size_t>(q)]);
}

// Positions below are counted from 1, as h, p and q are drawn.
void TGAString::CrossOnePoint(TChromosome& a, TChromosome& b, GaRandom& random)
{
    const int length = settings_.ChromLength;
    if (length < 2)
        return;  // R(0) has no value: a single gene has no cut
    // With 5 genes h lies between 1 and 4; h = 2 swaps genes 3 to 5.
    const int h = random.Draw(length - 1) + 1;
    std::swap_ranges(a.Genes.begin() + h, a.Genes.end(), b.Genes.begin() + h);
}

void TGAString::CrossTwoPoint(TChromosome& a, TChromosome& b, GaRandom& random)
{
    const int length = settings_.ChromLength;
    if (length < 3) {
        // Named with its class so that no override is entered: TGASequenceList::CrossTwoPoint does
        // the repair itself once this returns.
        TGAString::CrossOnePoint(a, b, random);
        return;
    }
    const int p = random.Draw(length - 1) + 1;
    if (length - p - 1 < 1) {  // the first cut at the end leaves no room for a second
        TGAString::CrossOnePoint(a, b, random);
        return;
    }
    // With 6 genes and p = 2, q is 3, 4 or 5. q = 5 swaps genes 3 to 5, while q = 3 turns into a
    // one-point crossover with a freshly drawn cut.
    const int q = p + 1 + random.Draw(length - p - 1);
    if (q == p + 1) {
        TGAString::CrossOnePoint(a, b, random);
        return;
    }
    std::swap_ranges(a.Genes.begin() + p, a.Genes.begin() + q, b.Genes.begin() + p);
}

void TGAString::CrossUniform(TChromosome& a, TChromosome& b, GaRandom& random)
{
    const int length = settings_.ChromLength;
    // Draws of 51 to 99 trigger a swap, 49 in 100. The gene is drawn anew instead of being n, so a
    // position hit twice is swapped back.
    for (int n = 0; n < length; ++n)
        if (random.Draw(100) > 50) {
            const auto j = static_cast<size_t>(random.Draw(length));
            std::swap(a.Genes[j], b.Genes[j]);
        }
}

// How far the population is from agreeing on each position: the mean distance of the
// members' alphabet positions from their average, per gene (the first gene takes no part).
double TGAString::Deviation() const
{
    const int length = settings_.ChromLength;
    const double size = settings_.PopSize;
    std::vector<double> average(static_cast<size_t>(length), 0.0), distance(static_cast<size_t>(length), 0.0);
    for (const auto& member : population_)
        for (int i = 0; i + 1 < length; ++i)
            average[static_cast<size_t>(i)] += AlphabetPosition(member.Genes[static_cast<size_t>(i + 1)]) / size;
    for (const auto& member : population_)
        for (int i = 0; i + 1 < length; ++i)
            distance[static_cast<size_t>(i)] +=
                std::abs(average[static_cast<size_t>(i)] - AlphabetPosition(member.Genes[static_cast<size_t>(i + 1)]))
                / size;
    return std::accumulate(distance.begin(), distance.end(), 0.0) / size;
}

// "101" gives 4 + 0 + 1 = 5, and an empty text gives 0. The characters are not checked: a "2"
// counts as twice its place's weight.
double TGAString::Base2Value(const std::u16string& text)
{
    double value = 0;
    const auto length = text.size();
    for (size_t i = 0; i < length; ++i)
        value += std::ldexp(static_cast<double>(static_cast<int>(text[i]) - '0'), static_cast<int>(length - 1 - i));
    return value;
}

double TGAString::DecodeWithDecimals(const std::u16string& text, int places)
{
    if (places <= 0)
        return Base2Value(text);
    // "12345" with 2 places is cut after 3 characters and read as 123.45. A text that does not
    // parse as a number counts as 0.
    const auto cut = text.size() > static_cast<size_t>(places) ? text.size() - static_cast<size_t>(places) : 0;
    bool ok = false;
    const double value = (Text(text.substr(0, cut)) + u'.' + Text(text.substr(cut))).toDouble(&ok);
    return ok ? value : 0;
}

// --- sequences -------------------------------------------------------------------------

void TGASequenceList::InitPopulation()
{
    const auto length = static_cast<size_t>(settings_.ChromLength);
    std::vector<char> taken(SymbolRange());
    for (auto& member : population_) {
        std::fill(taken.begin(), taken.end(), 0);
        std::u16string text;
        // Repeats are drawn again until the member is full, which can end only if the alphabet has
        // ChromLength distinct symbols; the sequence check in CheckSettings demands that.
        while (text.size() < length) {
            const char16_t symbol = RandomSymbol();
            if (!taken[symbol]) {
                taken[symbol] = 1;
                text.push_back(symbol);
            }
        }
        member.Genes = std::move(text);
    }
    EvaluateMembers();
    initialised_ = true;
}

// Walking left to right, the later copy of each symbol takes a missing symbol. `later[i]`
// is where the symbol at i stands next; a place already given a missing symbol holds one
// that stands nowhere else, so it is passed over.
std::u16string TGASequenceList::Repair(std::u16string text, GaRandom& random) const
{
    if (text.empty())
        return text;
    const size_t range = SymbolRange();
    std::vector<char> present(range);
    for (const char16_t symbol : text)
        if (symbol < range)
            present[symbol] = 1;
    std::u16string missing;
    for (const char16_t symbol : settings_.Alphabet)
        if (!present[symbol]) {
            present[symbol] = 1;  // once, however often the alphabet lists it
            missing.push_back(symbol);
        }
    if (missing.empty())
        return text;
    const size_t length = text.size();
    std::vector<int> later(length, -1), lastSeen(range, -1);
    // Going backwards, lastSeen holds the next place of the same symbol. For "ABAB", later becomes
    // 2, 3, -1, -1.
    for (size_t i = length; i-- > 0;)
        if (text[i] < range) {
            later[i] = lastSeen[text[i]];
            lastSeen[text[i]] = static_cast<int>(i);
        }
    std::vector<char> replaced(length);
    // With the alphabet "ABCD", places 2 and 3 of "ABAB", counted from 0, receive C and D in drawn
    // order. Parents without repeats give a child at most two copies of a symbol, so one link per
    // place is enough.
    for (size_t j = 0; j + 1 < length && !missing.empty(); ++j) {
        if (replaced[j] || later[j] < 0)
            continue;
        const auto at = static_cast<size_t>(later[j]);
        const auto m = static_cast<size_t>(random.Draw(static_cast<int>(missing.size())));
        text[at] = missing[m];
        replaced[at] = 1;
        missing.erase(m, 1);
    }
    return text;
}

void TGASequenceList::CrossOnePoint(TChromosome& a, TChromosome& b, GaRandom& random)
{
    // Crossing "ABCD" with "CDAB" after gene 2 gives "ABAB" and "CDCD", so both children need a
    // repair. The first child draws before the second from the same generator; the reverse order
    // would breed other children.
    TGAString::CrossOnePoint(a, b, random);
    a.Genes = Repair(std::move(a.Genes), random);
    b.Genes = Repair(std::move(b.Genes), random);
}

void TGASequenceList::CrossTwoPoint(TChromosome& a, TChromosome& b, GaRandom& random)
{
    // One repair per child is enough even when the base falls back to a one-point cut, as it does
    // not repair.
    TGAString::CrossTwoPoint(a, b, random);
    a.Genes = Repair(std::move(a.Genes), random);
    b.Genes = Repair(std::move(b.Genes), random);
}

void TGASequenceList::CrossUniform(TChromosome& a, TChromosome& b, GaRandom& random)
{
    // A swap at one position can bring in a symbol the string already holds elsewhere, so repeats
    // arise here as well.
    TGAString::CrossUniform(a, b, random);
    a.Genes = Repair(std::move(a.Genes), random);
    b.Genes = Repair(std::move(b.Genes), random);
}

}  // namespace zentra::planning
