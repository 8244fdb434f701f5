// The genetic algorithm against scripted chance: each operator's draws and what it makes
// of them, the ranking's ties and marks, the parent draw, the elite and the worst in the
// mutation pass, the run's evaluations and log, and a seeded run on one thread and four.

#include "planning/ga_engine.h"

#include "platform/base/exception.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

#include <deque>
#include <map>

namespace zentra::planning {
namespace {

// Answers the draws it is given in order and fails the test on a draw out of range or
// one too many.
class ScriptedRandom final : public GaRandom {
public:
    explicit ScriptedRandom(std::deque<int> answers) : answers_(std::move(answers)) {}
    int Draw(int n) override
    {
        ranges.push_back(n);
        if (answers_.empty()) {
            ADD_FAILURE() << "an unexpected draw R(" << n << ")";
            return 0;
        }
        const int value = answers_.front();
        answers_.pop_front();
        EXPECT_GE(value, 0);
        EXPECT_LT(value, n) << "scripted answer out of R(" << n << ")";
        return value;
    }
    bool spent() const { return answers_.empty(); }
    std::vector<int> ranges;

private:
    std::deque<int> answers_;
};

GaSettings Settings(std::u16string alphabet, int length, int population = 4)
{
    GaSettings s;
    s.ChromLength = length;
    s.PopSize = population;
    s.CompositeRuns = 3;
    s.Alphabet = std::move(alphabet);
    return s;
}

// Fitness read from a table by the member's text; 0 for a text not in it.
class TableString final : public TGAString {
public:
    TableString(GaSettings s, GaRandom& random, std::map<std::u16string, double> table = {}, GaProgress progress = {},
                int threads = 1)
        : TGAString(std::move(s), random, std::move(progress), threads), table_(std::move(table))
    {}
    std::vector<TChromosome>& members() { return population_; }

protected:
    double Evaluate(const TChromosome& member) const override
    {
        const auto it = table_.find(member.Genes);
        return it == table_.end() ? 0 : it->second;
    }

private:
    std::map<std::u16string, double> table_;
};

class TableSequence final : public TGASequenceList {
public:
    TableSequence(GaSettings s, GaRandom& random) : TGASequenceList(std::move(s), random) {}

protected:
    double Evaluate(const TChromosome&) const override { return 0; }
};

// Fitness: the number of symbols in their alphabet place; best is the alphabet itself.
class InPlace final : public TGASequenceList {
public:
    InPlace(GaSettings s, GaRandom& random, GaProgress progress = {}, int threads = 1)
        : TGASequenceList(std::move(s), random, std::move(progress), threads)
    {}

protected:
    double Evaluate(const TChromosome& member) const override
    {
        double score = 0;
        for (size_t i = 0; i < member.Genes.size(); ++i)
            score += member.Genes[i] == Settings().Alphabet[i] ? 1 : 0;
        return score;
    }
};

TChromosome Member(std::u16string genes)
{
    return TChromosome{std::move(genes)};
}

TEST(GaOperators, CrossoversCutWhereTheirDrawsSay)
{
    struct Case {
        const char* name;
        int kind;
        std::deque<int> draws;
        std::u16string a, b;  // the children of ABCDE and abcde
    };
    const Case cases[] = {
        // h = R(L − 1) + 1 = 2: the first two genes stay, the rest are exchanged.
        {"one-point", kCrossOnePoint, {1}, u"ABcde", u"abCDE"},
        // p = R(4) + 1 = 1, q = p + 1 + R(3) = 4: genes 2 … 4 exchanged.
        {"two-point", kCrossTwoPoint, {0, 2}, u"AbcdE", u"aBCDe"},
        // p = 2, q = p + 1: a one-point crossover with its own draw (h = 3).
        {"two-point falls back", kCrossTwoPoint, {1, 0, 2}, u"ABCde", u"abcDE"},
        // Five rounds: R(100) > 50 exchanges gene R(L) + 1, drawn afresh each time; the
        // same gene twice exchanges it back.
        {"uniform", kCrossUniform, {51, 4, 50, 51, 4, 99, 0, 10}, u"aBCDE", u"Abcde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRandom random(c.draws);
        TableString engine(Settings(u"ABCDEabcde", 5), random);
        TChromosome a = Member(u"ABCDE"), b = Member(u"abcde");
        if (c.kind == kCrossOnePoint)
            engine.CrossOnePoint(a, b);
        else if (c.kind == kCrossTwoPoint)
            engine.CrossTwoPoint(a, b);
        else
            engine.CrossUniform(a, b);
        EXPECT_EQ(a.Genes, c.a);
        EXPECT_EQ(b.Genes, c.b);
        EXPECT_TRUE(random.spent());
    }
}

TEST(GaOperators, MutationSwapsTwoDrawnGenesAndMaySwapOneWithItself)
{
    ScriptedRandom random({0, 3, 2, 2});
    TableString engine(Settings(u"ABCD", 4), random);
    TChromosome member = Member(u"ABCD");
    engine.Mutate(member);
    EXPECT_EQ(member.Genes, u"DBCA");
    engine.Mutate(member);
    EXPECT_EQ(member.Genes, u"DBCA");
}

TEST(GaOperators, RepairReplacesEveryRepeatBySymbolsTheTextLacks)
{
    ScriptedRandom random({1, 0});
    TableSequence engine(Settings(u"12345", 5), random);
    // 4 and 5 are missing; the later 1 takes missing[R(2) + 1] = 5, the later 2 the 4 left.
    EXPECT_EQ(engine.Repair(u"12123"), u"12543");
    EXPECT_EQ(engine.Repair(u"31524"), u"31524");  // whole already: no draw
    EXPECT_EQ(engine.Repair(u""), u"");
    EXPECT_TRUE(random.spent());
}

TEST(GaOperators, SequenceChildrenStayPermutations)
{
    SeededRandom random(7);
    TableSequence engine(Settings(u"ABCDEFGHIJ", 10), random);
    for (int round = 0; round < 200; ++round) {
        TChromosome a = Member(u"ABCDEFGHIJ"), b = Member(u"JIHGFEDCBA");
        if (round % 3 == 0)
            engine.CrossOnePoint(a, b);
        else if (round % 3 == 1)
            engine.CrossTwoPoint(a, b);
        else
            engine.CrossUniform(a, b);
        for (auto* child : {&a, &b}) {
            std::u16string sorted = child->Genes;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, u"ABCDEFGHIJ") << "round " << round;
        }
    }
}

TEST(GaRanking, EqualFitnessRanksByPositionAndMarksTheLast)
{
    ScriptedRandom random({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    TableString engine(Settings(u"AB", 4), random);
    engine.InitPopulation();  // every member AAAA, every fitness 0
    engine.RankPopulation();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(engine.Population()[static_cast<size_t>(i)].Rank, i);
    EXPECT_EQ(engine.BestIndex(), 3);
    EXPECT_EQ(engine.SecondIndex(), 3);
    EXPECT_EQ(engine.WorstIndex(), 3);
    EXPECT_EQ(engine.SecondWorstIndex(), 3);
}

TEST(GaRanking, MarksNameTheHighestRankedMemberOfTheirValue)
{
    // Members (by position) ABAB=5, BBBB=9, AAAA=5, BAAA=9 after a scripted start.
    ScriptedRandom random({0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0});
    TableString engine(Settings(u"AB", 4), random, {{u"ABAB", 5}, {u"BBBB", 9}, {u"AAAA", 5}, {u"BAAA", 9}});
    engine.InitPopulation();
    engine.RankPopulation();
    std::vector<int> ranks;
    for (const auto& member : engine.Population())
        ranks.push_back(member.Rank);
    EXPECT_EQ(ranks, (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(engine.BestIndex(), 3);         // the last of the two 9s
    EXPECT_EQ(engine.SecondIndex(), 3);       // the second value is 9 too
    EXPECT_EQ(engine.WorstIndex(), 2);        // the last of the two 5s
    EXPECT_EQ(engine.SecondWorstIndex(), 2);  // the second-lowest value is 5 too
}

TEST(GaSelection, ParentsAreAcceptedByRankAndNeverTheSameTwice)
{
    // Ranks by position 0, 1, 2, 3 (fitness 1, 2, 3, 4); RandomPickPercent 10.
    GaSettings s = Settings(u"AB", 2);
    s.RandomPickPercent = 10;
    ScriptedRandom picks({
        2, 50, 3,  // c = 2 by fitness: R(4) = 3 is not below rank 2 + 1: refused
        3, 50, 0,  // c = 3 by fitness: accepted (a = 3)
        3, 5,      // c = 3 at random, but it is the first parent: refused
        3, 50,     // c = 3 by fitness: the first parent again, refused with no further draw
        1, 5,      // c = 1 at random: accepted (b = 1)
    });
    TableString picker(s, picks, {{u"AA", 1}, {u"AB", 2}, {u"BA", 3}, {u"BB", 4}});
    const std::u16string texts[] = {u"AA", u"AB", u"BA", u"BB"};
    for (size_t i = 0; i < 4; ++i)
        picker.members()[i].Genes = texts[i];
    picker.RankPopulation();
    int a = -1, b = -1;
    picker.SelectParents(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(picks.spent());
}

TEST(GaMutation, TheBredEliteIsKeptFromMutation)
{
    GaSettings s = Settings(u"ABCD", 4, 6);
    s.MutationRate = 1;  // every member but the elite
    SeededRandom seeded(3);
    TableString engine(s, seeded, {{u"DCBA", 9}});
    auto& members = engine.members();
    const std::u16string texts[] = {u"ABCD", u"ABCD", u"ABCD", u"ABCD", u"DCBA", u"ABCD"};
    for (size_t i = 0; i < 6; ++i)
        members[i].Genes = texts[i];
    engine.RankPopulation();
    ASSERT_EQ(engine.BestIndex(), 4);
    ASSERT_EQ(engine.WorstIndex(), 5);  // equal fitness: the marks end on the last of them
    engine.Breed();
    engine.MutatePopulation();
    EXPECT_EQ(engine.Population()[0].Genes, u"DCBA") << "the best, bred into place 0, must stay as it is";
}

TEST(GaRun, EvaluatesAsManyTimesAsItsStepsSayAndLogsEachStep)
{
    // P + PrelimRuns·P·(PrelimSamples + 2) + P + CompositeRuns·P + 2P.
    GaSettings s = Settings(u"ABCDEF", 6, 8);
    s.PrelimRuns = 2;
    s.PrelimSamples = 3;
    s.CompositeRuns = 4;
    s.CrossoverRate = 0.7;
    s.MutationRate = 0.1;
    s.CrossoverKind = kCrossRandomKind;
    QStringList log, status;
    int eventsProcessed = 0;
    GaProgress progress;
    progress.log = [&](const QString& line) { log << line; };
    progress.status = [&](const QString& line) { status << line; };
    progress.processEvents = [&] { ++eventsProcessed; };
    progress.now = [] { return QStringLiteral("14/12/2026 10:00:00"); };
    SeededRandom random(11);
    InPlace engine(s, random, progress);
    EXPECT_EQ(engine.Run(), 4);
    EXPECT_EQ(engine.Evaluations(), 8 + 2 * 8 * (3 + 2) + 8 + 4 * 8 + 2 * 8);
    EXPECT_EQ(eventsProcessed, 2);
    ASSERT_EQ(status.size(), 2 * 3 + 4);
    EXPECT_EQ(status.front(), QStringLiteral("1 of 2 preliminary runs ----> 1 of 3 samples"));
    EXPECT_EQ(status.back(), QStringLiteral("4 of 4 composite samples"));
    ASSERT_EQ(log.size(), 1 + 1 + 4 + 2);
    EXPECT_EQ(log[0], QStringLiteral("Optimization start time: 14/12/2026 10:00:00"));
    EXPECT_EQ(log[1], QStringLiteral("INITIAL SAMPLES AFTER PRELIM RUNS:"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^RUN 1 AVG FITNESS = -?\d+\.\d{10} AVG DEV = \d+\.\d{6}$)"))
                    .match(log[2])
                    .hasMatch())
        << log[2].toStdString();
    EXPECT_EQ(log[6], QStringLiteral("Best Solution Found: ") + QString::fromStdU16String(engine.BestText())
                          + QStringLiteral(" Fitness= ")
                          + QString::number(engine.Population()[static_cast<size_t>(engine.BestIndex())].Fitness));
    EXPECT_EQ(log[7], QStringLiteral("Optimization end time: 14/12/2026 10:00:00"));
}

TEST(GaRun, WithoutPreliminaryRunsStartsFromTheFirstPopulation)
{
    GaSettings s = Settings(u"ABCD", 4);
    QStringList log;
    GaProgress progress;
    progress.log = [&](const QString& line) { log << line; };
    SeededRandom random(5);
    InPlace engine(s, random, progress);
    engine.Run();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[1], QStringLiteral("INITIAL SAMPLES (NO PRELIM RUNS):"));
    EXPECT_EQ(engine.Evaluations(), 4 + 4 + 3 * 4 + 2 * 4);
}

TEST(GaRun, ASeedGivesTheSameRunOnOneThreadAndOnFour)
{
    GaSettings s = Settings(u"ABCDEFGHIJKLMNOP", 16, 40);
    s.PrelimRuns = 4;
    s.PrelimSamples = 5;
    s.CompositeRuns = 30;
    s.CrossoverRate = 0.7;
    s.MutationRate = 0.06;
    s.RandomPickPercent = 10;
    s.CrossoverKind = kCrossRandomKind;
    SeededRandom one(42), four(42), other(43);
    InPlace serial(s, one, {}, 1), parallel(s, four, {}, 4), reseeded(s, other, {}, 1);
    serial.Run();
    parallel.Run();
    reseeded.Run();
    EXPECT_EQ(serial.BestText(), parallel.BestText());
    EXPECT_EQ(serial.RunFitness(), parallel.RunFitness());
    EXPECT_EQ(serial.RunDeviation(), parallel.RunDeviation());
    EXPECT_NE(serial.RunFitness(), reseeded.RunFitness());
    // The engine improves on a random start: the average fitness of the last generation
    // is above the first's.
    EXPECT_GT(serial.RunFitness().back(), serial.RunFitness().front());
}

TEST(GaRun, ACancelledRunStopsAfterItsGenerationAndSaysSo)
{
    GaSettings s = Settings(u"ABCD", 4);
    s.CompositeRuns = 10;
    SeededRandom random(1);
    QStringList log;
    GaProgress progress;
    progress.log = [&](const QString& line) { log << line; };
    InPlace* running = nullptr;
    progress.status = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("3 of")))
            running->Cancel();
    };
    InPlace engine(s, random, progress);
    running = &engine;
    EXPECT_EQ(engine.Run(), 3);
    EXPECT_TRUE(engine.Cancelled());
    EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("Optimization cancelled after 3 of 10 composite samples")));
}

TEST(GaSettingsCheck, SettingsOutsideTheLimitsAreRefusedByName)
{
    struct Case {
        void (*change)(GaSettings&);
        bool sequence;
        const char* named;
    };
    const Case cases[] = {
        {[](GaSettings& s) { s.PopSize = 5; }, false, "PopSize"},
        {[](GaSettings& s) { s.PopSize = 2; }, false, "PopSize"},
        {[](GaSettings& s) { s.ChromLength = 0; }, false, "ChromLength"},
        {[](GaSettings& s) {
             s.PrelimRuns = 2;
             s.PrelimSamples = 4;
         },
         false, "PrelimSamples"},
        {[](GaSettings& s) { s.RandomPickPercent = 101; }, false, "RandomPickPercent"},
        {[](GaSettings& s) { s.CrossoverRate = 1.5; }, false, "CrossoverRate"},
        {[](GaSettings& s) { s.MutationRate = -0.1; }, false, "MutationRate"},
        {[](GaSettings& s) { s.ChromLength = 5; }, true, "ChromLength"},
    };
    for (const Case& c : cases) {
        GaSettings s = Settings(u"ABCD", 4);
        c.change(s);
        const QString message = TGA::CheckSettings(s, c.sequence);
        EXPECT_TRUE(message.startsWith(QString::fromLatin1(c.named))) << c.named << ": " << message.toStdString();
    }
    EXPECT_TRUE(TGA::CheckSettings(Settings(u"ABCD", 4), true).isEmpty());
    SeededRandom random(1);
    EXPECT_THROW(TableString(Settings(u"ABCD", 4, 3), random), Exception);
}

TEST(GaFigures, DeviationDecodeAndTheLogsFixedNotation)
{
    // Second genes a, a, b, b: positions 1, 1, 2, 2 around 1.5, each 0.5 away.
    ScriptedRandom random({0, 0, 0, 0, 0, 1, 0, 1});
    TableString engine(Settings(u"ab", 2), random);
    engine.InitPopulation();
    EXPECT_DOUBLE_EQ(engine.Deviation(), (4 * 0.5 / 4) / 4);

    EXPECT_EQ(TGAString::Base2Value(u"101"), 5);
    EXPECT_EQ(TGAString::DecodeWithDecimals(u"12345", 2), 123.45);

    EXPECT_EQ(FixedText(0.123456, 2, 6), QStringLiteral("0.120000"));
    EXPECT_EQ(FixedText(-12.345678901234567, 16, 10), QStringLiteral("-12.3456789012"));
    EXPECT_EQ(FixedText(3, 16, 10, u','), QStringLiteral("3,0000000000"));
    EXPECT_EQ(FixedText(-0.0000001, 2, 6), QStringLiteral("0.000000"));
}

}  // namespace
}  // namespace zentra::planning
