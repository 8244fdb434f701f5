#include "builtins/system/greek_words.h"

#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace zentra {

namespace {

using Words = std::array<const char*, 10>;

const Words kFeminineUnits = {"", "ΜΙΑ ", "ΔΥΟ ", "ΤΡΕΙΣ ", "ΤΕΣΣΕΡΙΣ ", "ΠΕΝΤΕ ", "ΕΞΙ ", "ΕΠΤΑ ", "ΟΚΤΩ ", "ΕΝΝΕΑ "};
const Words kOtherUnits = {"", "ΕΝΑ ", "ΔΥΟ ", "ΤΡΙΑ ", "ΤΕΣΣΕΡΑ ", "ΠΕΝΤΕ ", "ΕΞΙ ", "ΕΠΤΑ ", "ΟΚΤΩ ", "ΕΝΝΕΑ "};
const Words kNeuterUnits = kOtherUnits;
const Words kTens = {"",        "ΔΕΚΑ ",   "ΕΙΚΟΣΙ ",    "ΤΡΙΑΝΤΑ ", "ΣΑΡΑΝΤΑ ",
                     "ΠΕΝΗΤΑ ", "ΕΞΗΝΤΑ ", "ΕΒΔΟΜΗΝΤΑ ", "ΟΓΔΟΝΤΑ ", "ΕΝΕΝΗΝΤΑ "};
const Words kHundreds = {"",           "ΕΚΑΤΟ ",      "ΔΙΑΚΟΣΙΕΣ ",  "ΤΡΙΑΚΟΣΙΕΣ ", "ΤΕΤΡΑΚΟΣΙΕΣ ", "ΠΕΝΤΑΚΟΣΙΕΣ ",
                         "ΕΞΑΚΟΣΙΕΣ ", "ΕΠΤΑΚΟΣΙΕΣ ", "ΟΚΤΑΚΟΣΙΕΣ ", "ΕΝΙΑΚΟΣΙΕΣ "};

// The compound forms, applied in this order to every occurrence.
const std::pair<const char*, const char*> kCompounds[] = {
    {"ΔΕΚΑ ΕΝΑ", "ΕΝΔΕΚΑ"},
    {"ΔΕΚΑ ΜΙΑ", "ΕΝΔΕΚΑ"},
    {"ΔΕΚΑ ΔΥΟ", "ΔΩΔΕΚΑ"},
    {"ΔΕΚΑ ΤΡΙΑ", "ΔΕΚΑΤΡΙΑ"},
    {"ΔΕΚΑ ΤΕΣΣΕΡΑ", "ΔΕΚΑΤΕΣΣΕΡΑ"},
    {"ΔΕΚΑ ΠΕΝΤΕ", "ΔΕΚΑΠΕΝΤΕ"},
    {"ΔΕΚΑ ΕΞΙ", "ΔΕΚΑΕΞΙ"},
    {"ΔΕΚΑ ΕΠΤΑ", "ΔΕΚΑΕΠΤΑ"},
    {"ΔΕΚΑ ΟΚΤΩ", "ΔΕΚΑΟΚΤΩ"},
    {"ΔΕΚΑ ΕΝΝΕΑ", "ΔΕΚΑΕΝΝΕΑ"},
    {"ΔΕΚΑ ΔΥΟ", "ΔΩΔΕΚΑ"},
    {"ΕΝΑ ΕΚΑΤΟΜΜΥΡΙΑ", "ΕΝΑ ΕΚΑΤΟΜΜΥΡΙΟ"},
    {"ΕΝΑ ΔΙΣΕΚΑΤΟΜΜΥΡΙΑ", "ΕΝΑ ΔΙΣΕΚΑΤΟΜΜΥΡΙΟ"},
};

// The mixed-case forms. Plain substring replacements: they also change the matching part
// of longer words ("ΤΡΙΑ" inside "ΤΡΙΑΝΤΑ "), and words not listed stay in capitals.
const std::pair<const char*, const char*> kMixedCase[] = {
    {"ΕΝΔΕΚΑ", "Ένδεκα"},       {"ΔΩΔΕΚΑ", "Δώδεκα"},   {"ΔΕΚΑΤΡΙΑ", "Δεκατρία"}, {"ΔΕΚΑΤΕΣΣΕΡΑ", "Δεκατέσσερα"},
    {"ΔΕΚΑΠΕΝΤΕ", "Δεκαπέντε"}, {"ΔΕΚΑΕΞΙ", "Δεκαέξι"}, {"ΔΕΚΑΕΠΤΑ", "Δεκαεπτά"}, {"ΔΕΚΑΟΚΤΩ", "Δεκαοκτώ"},
    {"ΔΕΚΑΕΝΝΕΑ", "Δεκαεννέα"}, {"ΕΙΚΟΣΙ", "Είκοσι"},   {"ΕΝΑ", "Ένα"},           {"ΔΥΟ", "Δύο"},
    {"ΤΡΙΑ", "Τρία"},           {"ΤΕΣΣΕΡΑ", "Τέσσερα"}, {"ΠΕΝΤΕ", "Πέντε"},       {"ΕΞΙ", "Έξι"},
    {"ΕΠΤΑ", "Επτά"},           {"ΟΚΤΩ", "Οκτώ"},       {"ΕΝΝΕΑ", "Εννέα"},       {"ΔΕΚΑ", "Δέκα"},
};

QString word(const Words& table, int digit)
{
    return QString::fromUtf8(table[static_cast<std::size_t>(digit)]);
}

// The words of a whole number below 2^31, digit by digit from the highest non-zero one.
QString wholeWords(qint64 whole, int gender)
{
    std::array<int, 10> d{};
    for (int i = 0; i < 10; ++i, whole /= 10)
        d[static_cast<std::size_t>(i)] = int(whole % 10);
    int top = 9;
    while (top >= 0 && d[static_cast<std::size_t>(top)] == 0)
        --top;
    const Words& units = gender == 1 ? kFeminineUnits : kOtherUnits;
    QString out;
    bool thousands = false, millions = false;
    for (int i = top; i >= 0; --i) {
        const int digit = d[static_cast<std::size_t>(i)];
        switch (i % 3) {
        case 0: out += word(i == 0 || i == 3 ? units : kNeuterUnits, digit); break;
        case 1: out += word(kTens, digit); break;
        default: out += word(kHundreds, digit); break;
        }
        thousands = thousands || (i >= 3 && i <= 5 && digit > 0);
        millions = millions || (i >= 6 && i <= 8 && digit > 0);
        if (i == 3 && thousands)
            out += QStringLiteral("ΧΙΛΙΑΔΕΣ ");
        if (i == 6 && millions)
            out += QStringLiteral("ΕΚΑΤΟΜΜΥΡΙΑ ");
        if (i == 9 && digit > 0)
            out += QStringLiteral("ΔΙΣΕΚΑΤΟΜΜΥΡΙΑ ");
    }
    for (const auto& [from, to] : kCompounds)
        out.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    return out;
}

// The whole part of a four-decimal amount, truncated toward zero; it must lie in 0..2^31-1.
qint64 wholePart(qint64 amount)
{
    const qint64 whole = amount / 10000;
    if (whole < 0 || whole > INT32_MAX)
        throw ERangeError();
    return whole;
}

// The number of decimals of a "%[-][width].<decimals>f" format: 2 for ".2f", 1 for ".1f";
// other fixed formats count their own decimals (at most 4); a format without them, 2.
int formatDecimals(const QString& format)
{
    static const QRegularExpression fixed(QStringLiteral("%-?\\d*(?:\\.(\\d+))?[fFnN]"));
    const QRegularExpressionMatch m = fixed.match(format);
    if (!m.hasMatch())
        return 2;
    return m.captured(1).isEmpty() ? 2 : std::min(m.captured(1).toInt(), 4);
}

// The decimals of an amount, rounded (halves away from zero, as fixed-point formatting
// does) to the format's decimals and counted in units of that many decimals: 3278.56
// with two decimals gives 56.
qint64 decimalUnits(qint64 amount, int decimals)
{
    qint64 scale = 1;
    for (int i = decimals; i < 4; ++i)
        scale *= 10;
    const qint64 magnitude = amount < 0 ? -amount : amount;
    qint64 rounded = (magnitude + scale / 2) / scale;  // in units of the format's decimals
    qint64 units = 1;
    for (int i = 0; i < decimals; ++i)
        units *= 10;
    const qint64 wholeUnits = (magnitude / 10000) * units;
    const qint64 r = rounded - wholeUnits;
    return amount < 0 ? -r : r;
}

qint64 fractionNumerator(qint64 remainder, int denominator)
{
    return static_cast<qint64>(RoundHalfEven(double(remainder) * denominator / 10000.0));
}

}  // namespace

QString AmountInWords(qint64 amount, int gender, bool mixedCase, const QString& format)
{
    if (amount == 0)
        return QStringLiteral("ΜΗΔΕΝ");
    if (amount < 0 && amount / 10000 != 0)
        throw ERangeError();
    const qint64 whole = amount < 0 ? 0 : wholePart(amount);
    const qint64 decimals = decimalUnits(amount, formatDecimals(format));
    QString out = wholeWords(whole, gender);
    if (mixedCase)
        for (const auto& [from, to] : kMixedCase)
            out.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    if (decimals > 0)
        out += QStringLiteral(" και ") + AmountInWords(decimals * 10000, gender, mixedCase, format);
    return out;
}

QString AmountInWordsWithFraction(qint64 amount, int gender, int denominator, const FormatSettings& fs)
{
    const qint64 whole = amount / 10000;
    const qint64 remainder = amount - whole * 10000;
    const QString words = AmountInWords(whole * 10000, gender, false, QStringLiteral("%10.2f"));
    if (remainder <= 0)
        return words;
    return words + QStringLiteral(" και ") + FloatToStrApp(double(fractionNumerator(remainder, denominator)), fs) + u'/'
           + QString::number(denominator);
}

QString AmountInDigitsWithFraction(qint64 amount, int denominator, const FormatSettings& fs)
{
    const qint64 whole = amount / 10000;
    const qint64 remainder = amount - whole * 10000;
    const QString digits = FloatToStrApp(double(whole), fs);
    if (remainder <= 0)
        return digits;
    return digits + u' ' + FloatToStrApp(double(fractionNumerator(remainder, denominator)), fs) + u'/'
           + QString::number(denominator);
}

void RegisterGreekWordsBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    // "script" takes 3 arguments (the format "%10.2f") or 4 (the format given); any
    // other count, or an empty amount, gives an empty text.
    f.add(QStringLiteral("script"), Takes(Amount, Whole, Flag).Optional({Text}), [](FunctionCall& c) {
        c.typeCode = 1;
        c.result.clear();
        if ((c.count != 3 && c.count != 4) || c.args.at(0).isEmpty())
            return;
        const QString format = c.count == 4 ? c.args.at(3) : QStringLiteral("%10.2f");
        c.result = AmountInWords(AmountArg(c.args.at(0), c.engine.format()), IntArg(c.args.at(1), 1),
                                 FlagArg(c.args.at(2)), format);
    });
    f.add(QStringLiteral("script1"), Takes(Amount).Optional({Whole, Whole}), [](FunctionCall& c) {
        c.typeCode = 1;
        c.result = AmountInWordsWithFraction(AmountArg(c.args.at(0), c.engine.format()), IntArg(c.args.at(1), 1),
                                             IntArg(c.args.at(2), 10), c.engine.format());
    });
    f.add(QStringLiteral("script2"), Takes(Amount).Optional({Whole}), [](FunctionCall& c) {
        c.typeCode = 1;
        c.result = AmountInDigitsWithFraction(AmountArg(c.args.at(0), c.engine.format()), IntArg(c.args.at(1), 10),
                                              c.engine.format());
    });
}

}  // namespace zentra
