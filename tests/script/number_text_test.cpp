// The engine writes and reads fractions the short way (format_bridge) and keeps numbers
// beside texts not yet written (ScriptValue): its texts and the numbers it reads must be
// those of the format layer's FloatToStr and TryStrToFloat, for every value, in both
// decimal separators.

#include "script/format_bridge.h"
#include "script/script_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace zentra {
namespace {

FormatSettings withSeparator(QChar separator)
{
    FormatSettings fs = AppFormatSettings();
    fs.decimalSeparator = separator;
    return fs;
}

void expectSameTextAndReading(double value, const FormatSettings& fs)
{
    const QString text = FloatToStrApp(value, fs);
    ASSERT_EQ(text, FloatToStr(value, fs)) << value;
    double ours = -1, theirs = -2;
    const bool oursRead = TryStrToFloatApp(text, ours, fs);
    ASSERT_EQ(oursRead, TryStrToFloat(text, theirs, fs)) << text.toStdString();
    if (oursRead) {
        // The same double, bit for bit (zeros by sign too).
        ASSERT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << text.toStdString();
    }
}

TEST(NumberText, FractionsAreWrittenAndReadAsTheFormatLayerDoes)
{
    const double values[] = {0.125,
                             2.675,
                             -2.675,
                             0.1,
                             0.3,
                             1.0 / 3,
                             -1.0 / 3,
                             99.995,
                             9.9999999999999999,
                             999999999999999.5,
                             123456789.123456789,
                             0.001,
                             0.0001,
                             1e-4,
                             0.00012345,
                             1.25e15,
                             1e16,
                             -1e16,
                             1e300,
                             1e-300,
                             5e-324,
                             0.5,
                             -0.5,
                             1.5e-3,
                             12.5,
                             6.02214076e23};
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        const FormatSettings fs = withSeparator(separator);
        for (const double v : values)
            expectSameTextAndReading(v, fs);
        std::mt19937_64 random(20261214);
        std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
        std::uniform_int_distribution<int> exponent(-30, 30);
        for (int i = 0; i < 20000; ++i)
            expectSameTextAndReading(mantissa(random) * std::pow(10.0, exponent(random)), fs);
        // Running sums of amounts, as a script adds them.
        double sum = 0;
        for (int i = 0; i < 5000; ++i) {
            sum += i * 1.25 + 0.01;
            expectSameTextAndReading(sum, fs);
        }
    }
}

TEST(NumberText, ReadingTextsThatAreNotShortFractions)
{
    // The short reader takes only its own form; everything else reads as the format layer
    // reads it.
    const char* const texts[] = {"5.",
                                 ".5",
                                 "-.5",
                                 "-0.0",
                                 "0.000",
                                 "+1.5",
                                 " 1.5",
                                 "1.5 ",
                                 "1,5",
                                 "1.5e3",
                                 "1.2.3",
                                 "-",
                                 "",
                                 "12345678901234.56",
                                 "0.1234567890123456",
                                 "00000000000000000001.5",
                                 "1234567890123456789012.5",
                                 "0.0000000000000000000000001"};
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        const FormatSettings fs = withSeparator(separator);
        for (const char* t : texts) {
            QString text = QString::fromLatin1(t);
            if (separator == u',')
                text.replace(u'.', u',');
            double ours = -1, theirs = -1;
            const bool oursRead = TryStrToFloatApp(text, ours, fs);
            EXPECT_EQ(oursRead, TryStrToFloat(text, theirs, fs)) << t;
            if (oursRead) {
                EXPECT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << t;
            }
        }
    }
}

// A number kept beside a pending text: the text written later is FloatToStr's for the value
// given, byte for byte, and the kept number is, bit for bit, what reading that text back
// with the same settings gives (the value rounded to 15 digits, not the value itself).
void expectKeptAsWritten(double value, const FormatSettings& fs, int& kept)
{
    ScriptValue v;
    v.setNumber(value, fs);
    const QString expected = FloatToStr(value, fs);
    if (!v.textPending()) {
        ASSERT_EQ(v.text(), expected) << value;
        return;
    }
    ++kept;
    ASSERT_TRUE(v.readsAs(fs)) << value;
    double read = 0;
    ASSERT_TRUE(TryStrToFloatApp(expected, read, fs)) << expected.toStdString();
    const double number = v.number();
    ASSERT_EQ(std::memcmp(&number, &read, sizeof read), 0) << expected.toStdString();
    ASSERT_EQ(v.text(), expected) << value;
    // A reader with the other separator reads the text, never the number.
    FormatSettings other = fs;
    other.decimalSeparator = fs.decimalSeparator == u'.' ? u',' : u'.';
    ASSERT_EQ(v.readsAs(other), v.knowsNumber()) << value;
}

TEST(NumberText, NumbersKeptBesideTheirTextReadAsTheTextDoes)
{
    std::vector<double> values = {0.125, 2.675, -2.675, 0.1, 0.3, 1.0 / 3, -1.0 / 3, 99.995, 9.9999999999999999,
                                  999999999999999.5, 123456789.123456789, 0.001, 0.0001, 1e-4, 0.00012345, 1.25e15,
                                  1e16, -1e16, 1e300, 1e-300, 5e-324, 0.5, -0.5, 1.5e-3, 12.5, 6.02214076e23,
                                  2.9999999999999996, 0.30000000000000004, 1e-8, 9.99999999999999e-9, 1e36, 9.9e35,
                                  999999999999999.4, 99999999999999.95, 0.99999999999999994, 1e15, 1e22, 1e23,
                                  // 15 digits and a half in the 16th: the rounding tie
                                  1.000000000000005, 0.1000000000000005, 123456789012345.5, 1.234567890123455};
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 40);
    for (int i = 0; i < 20000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // Any 64-bit pattern (subnormals, infinities, NaN among them).
    for (int i = 0; i < 5000; ++i) {
        const std::uint64_t bits = random();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    // Running sums of amounts, and of their rounded values, as a script adds them.
    double sum = 0, scriptSum = 0;
    for (int i = 0; i < 5000; ++i) {
        sum += i * 1.25 + 0.01;
        values.push_back(sum);
        scriptSum = StrToFloatApp(FloatToStr(scriptSum + 0.1 * (i % 7) + 0.07, FormatSettings{}), 0, FormatSettings{});
        values.push_back(scriptSum + 0.33);
    }
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        const FormatSettings fs = withSeparator(separator);
        int kept = 0;
        for (const double v : values)
            expectKeptAsWritten(v, fs, kept);
        // The short way takes nearly all of them (it only gives up near a rounding tie
        // and at the ends of the range).
        EXPECT_GT(kept, static_cast<int>(values.size()) / 2);
    }
}

}  // namespace
}  // namespace zentra
