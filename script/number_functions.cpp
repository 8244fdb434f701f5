// Built-in functions on numbers.

#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <atomic>
#include <cfenv>
#include <cmath>
#include <mutex>
#include <random>

namespace zentra {

namespace {

// The process rounding mode that RoundTo sets and Round, RoundTo use.
std::atomic<int> g_roundingMode{FE_TONEAREST};

double roundByMode(double v)
{
    switch (g_roundingMode.load()) {
    case FE_DOWNWARD: return std::floor(v);
    case FE_UPWARD: return std::ceil(v);
    case FE_TOWARDZERO: return std::trunc(v);
    default: return RoundHalfEven(v);  // halves go to the even neighbour
    }
}

std::mutex g_randomLock;
std::mt19937_64 g_random;

qint64 randomBelow(qint64 n)
{
    std::lock_guard lock(g_randomLock);
    g_random.seed(static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
    if (n <= 0)
        return 0;
    return static_cast<qint64>(g_random() % static_cast<std::uint64_t>(n));
}

}  // namespace

void RegisterNumberFunctions(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    struct Entry {
        QString name;
        Signature signature;
        FunctionHandler handler;
    };
    auto number = [](const char* name, Signature signature, auto fn) {
        return Entry{QString::fromLatin1(name), std::move(signature.Returns(Number)),
                     FunctionHandler([fn](FunctionCall& c) {
                         const ScriptFormatSettings& fs = c.engine.format();
                         c.result = FloatToStrApp(fn(c, fs), fs);
                         c.typeCode = 6;
                     })};
    };
    const auto num = [](FunctionCall& c, int i, const ScriptFormatSettings& fs) {
        return StrToFloatApp(c.args.at(i), 0, fs);
    };
    const Entry handlers[] = {
        number("val", Takes(Number), [num](FunctionCall& c, auto& fs) { return num(c, 0, fs); }),
        number("Int", Takes(Number), [num](FunctionCall& c, auto& fs) { return std::trunc(num(c, 0, fs)); }),
        number("Abs", Takes(Number), [num](FunctionCall& c, auto& fs) { return std::fabs(num(c, 0, fs)); }),
        number("Round", Takes(Number), [num](FunctionCall& c, auto& fs) { return roundByMode(num(c, 0, fs)); }),
        number("Round1", Takes(Number),
               [num](FunctionCall& c, auto& fs) {
                   const double v = num(c, 0, fs);
                   const double w = std::trunc(v);
                   return v - w >= 0.5 ? w + 1 : w;
               }),
        number("RoundTo", Takes(Number).Optional({Whole, Text}),
               [num](FunctionCall& c, auto& fs) {
                   const QString mode = c.args.at(2);
                   if (mode == u"rmNearest")
                       g_roundingMode = FE_TONEAREST;
                   else if (mode == u"rmDown")
                       g_roundingMode = FE_DOWNWARD;
                   else if (mode == u"rmUp")
                       g_roundingMode = FE_UPWARD;
                   else if (mode == u"rmTruncate")
                       g_roundingMode = FE_TOWARDZERO;
                   const qint32 digit = IntArg(c.args.at(1), 0);
                   if (digit < -37 || digit > 37)
                       throw ERangeError();
                   const double factor = std::pow(10.0, digit);
                   return roundByMode(num(c, 0, fs) / factor) * factor;
               }),
        number("SimpleRoundTo", Takes(Number).Optional({Whole}),
               [num](FunctionCall& c, auto& fs) {
                   const qint32 digit = IntArg(c.args.at(1), 0);
                   if (digit < -37 || digit > 37)
                       throw ERangeError();
                   const double factor = std::pow(10.0, digit);
                   const double v = num(c, 0, fs) / factor;
                   return (v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)) * factor;
               }),
        number("Max", Takes(Number, Number),
               [num](FunctionCall& c, auto& fs) { return std::max(num(c, 0, fs), num(c, 1, fs)); }),
        number("Min", Takes(Number, Number),
               [num](FunctionCall& c, auto& fs) { return std::min(num(c, 0, fs), num(c, 1, fs)); }),
        number("Mod", Takes().Optional({Whole, Whole}),
               [](FunctionCall& c, auto&) {
                   const qint64 a = StrToInt64Safe(c.args.at(0), 0), b = StrToInt64Safe(c.args.at(1), 0);
                   if (b == 0)
                       throw EDivByZero();
                   return static_cast<double>(b == -1 ? 0 : a % b);
               }),
        number("Div", Takes().Optional({Whole, Whole}),
               [](FunctionCall& c, auto&) {
                   const qint64 a = StrToInt64Safe(c.args.at(0), 0), b = StrToInt64Safe(c.args.at(1), 0);
                   if (b == 0)
                       throw EDivByZero();
                   return static_cast<double>(b == -1 ? -a : a / b);
               }),
        number("Random", Takes().Optional({Whole}),
               [](FunctionCall& c, auto&) { return static_cast<double>(randomBelow(IntArg(c.args.at(0), 10000000))); }),
        number("RandomRange", Takes().Optional({Whole, Whole}),
               [](FunctionCall& c, auto&) {
                   const qint64 from = IntArg(c.args.at(0), 0), to = IntArg(c.args.at(1), 0);
                   const qint64 lo = std::min(from, to), hi = std::max(from, to);
                   return static_cast<double>(lo + randomBelow(hi - lo));
               }),
        number("sum", Takes().Rest(Text), [](FunctionCall&, auto&) { return 1.0; }),
    };
    for (const Entry& e : handlers)
        f.add(e.name, e.signature, e.handler);
}

}  // namespace zentra
