/*
 * Checks where format settings come from and that they serve both directions: the built-in
 * defaults, the settings derived from a QLocale, and the application-wide settings. Locale tests
 * build a FormatSettings, write a value with it and read the text back with the same object, so a
 * pattern that the parser cannot follow shows up as a failure. The last two tests cover the shared
 * application settings, under reader threads and for references taken before a change.
 */
#include "platform/base/day_number.h"
#include "platform/format/date_text.h"
#include "platform/format/number_text.h"
#include "tests/platform/format/settings_fixtures.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace zentra {
namespace {

using namespace Qt::StringLiterals;

TEST(FormatSettings, InvariantIsTheDefault)
{
    const FormatSettings s = FormatSettings::invariant();
    EXPECT_EQ(s.decimalSeparator, u'.');
    EXPECT_EQ(s.thousandSeparator, u',');
    EXPECT_EQ(s.shortDateFormat, u"dd/mm/yyyy"_s);
    EXPECT_EQ(s.longMonthNames[0], u"January"_s);
    // Month names count from January at index 0, day names from Sunday at index 0.
    EXPECT_EQ(s.shortDayNames[0], u"Sun"_s);
    EXPECT_EQ(s.twoDigitYearCenturyWindow, 50);
}

TEST(FormatSettings, FromGreekLocale)
{
    const FormatSettings s = FormatSettings::fromLocale(QLocale(QLocale::Greek, QLocale::Greece));
    EXPECT_EQ(s.decimalSeparator, u',');
    EXPECT_EQ(s.thousandSeparator, u'.');
    EXPECT_EQ(s.dateSeparator, u'/');
    EXPECT_TRUE(s.shortDateFormat.contains(u"yyyy"_s)) << s.shortDateFormat.toStdString();
    EXPECT_EQ(s.longMonthNames[11], u"Δεκέμβριος"_s);
    const double christmas = daynum::fromDate(QDate(2026, 12, 25));
    double back = 0;
    ASSERT_TRUE(TryStrToDate(DateToStr(christmas, s), back, s)) << DateToStr(christmas, s).toStdString();
    EXPECT_EQ(back, christmas);
    // A fixed text is read as well, because a round trip alone would also pass if writer and
    // reader agreed on the wrong field order.
    ASSERT_TRUE(TryStrToDate(u"25/12/2026"_s, back, s));  // day first
    EXPECT_EQ(back, christmas);
    EXPECT_EQ(FloatToStr(1.5, s), u"1,5"_s);
}

TEST(FormatSettings, FromUnitedStatesLocale)
{
    const FormatSettings s = FormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(s.decimalSeparator, u'.');
    double value = 0;
    // Success alone proves month-first order here, since 25 is no valid month.
    ASSERT_TRUE(TryStrToDate(u"12/25/2026"_s, value, s)) << s.shortDateFormat.toStdString();
    const double afternoon = daynum::fromTime(QTime(14, 5, 9));
    // The expected text has an ordinary space before PM and no leading zero on the hour; another
    // kind of space from the locale's pattern would fail this comparison.
    EXPECT_EQ(TimeToStr(afternoon, s), u"2:05:09 PM"_s) << s.longTimeFormat.toStdString();
    ASSERT_TRUE(TryStrToTime(TimeToStr(afternoon, s), value, s));
    EXPECT_DOUBLE_EQ(value, afternoon);
}

TEST(FormatSettings, FromGermanLocaleUsesItsDateSeparator)
{
    const FormatSettings s = FormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(s.dateSeparator, u'.');
    EXPECT_EQ(s.decimalSeparator, u',');
    const double christmas = daynum::fromDate(QDate(2026, 12, 25));
    EXPECT_EQ(DateToStr(christmas, s), u"25.12.2026"_s) << s.shortDateFormat.toStdString();
}

TEST(FormatSettings, EveryLocaleReadsBackWhatItWrites)
{
    // Including locales whose own patterns name months ("d MMM yyyy"), put words between
    // the fields or carry direction marks: their short date and times become numeric.
    const QLocale locales[] = {
        QLocale::c(),
        QLocale(QLocale::Greek, QLocale::Greece),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::Finnish, QLocale::Finland),
        QLocale(QLocale::French, QLocale::Canada),
        QLocale(QLocale::Czech, QLocale::CzechRepublic),
        QLocale(QLocale::Japanese, QLocale::Japan),
        QLocale(QLocale::Arabic, QLocale::Egypt),
    };
    // 1931 is chosen on purpose: written with two digits, 31 would be read as 2031 under the
    // default century window, so a locale pattern that kept a short year would be caught.
    const double when = daynum::fromDate(QDate(1931, 12, 25)) + daynum::fromTime(QTime(14, 5, 9));
    for (const QLocale& locale : locales) {
        const FormatSettings s = FormatSettings::fromLocale(locale);
        const std::string name = locale.name().toStdString();
        double back = 0;
        ASSERT_TRUE(TryStrToDate(DateToStr(when, s), back, s)) << name << " " << DateToStr(when, s).toStdString();
        // The date text carries no time, so only the whole day can return. Rounding down gives
        // that day because the value is positive.
        EXPECT_EQ(back, std::floor(when)) << name;
        ASSERT_TRUE(TryStrToDateTime(DateTimeToStr(when, s), back, s)) << name;
        // A billionth of a day is under 0.1 ms, while one second is about 0.0000116 days. Rounding
        // noise passes, a lost second does not.
        EXPECT_NEAR(back, when, 1e-9) << name;
        ASSERT_TRUE(TryStrToFloat(FloatToStr(-1234.5, s), back, s)) << name;
        // The number is exact in binary, so equality is fair; its sign and half check the minus
        // sign and the decimal separator of each locale.
        EXPECT_EQ(back, -1234.5) << name;
    }
}

TEST(AppFormatSettings, SetAtStartUpAndReadFromAnyThread)
{
    // The settings are changed before the first reader starts, and the readers are joined before
    // the guard restores them, so no change overlaps a read.
    test::AppSettingsGuard guard(test::commaDayFirst());
    // Readers only count mismatches, atomically because four threads may add at once; the
    // assertion is made once, after the joins.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                if (AppFormatSettings().decimalSeparator != u',')
                    ++wrong;
            }
        });
    }
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(AppFormatSettings, EarlierReferencesStayValid)
{
    // A reference, not a copy: it is held across two changes of the settings, one when the guard
    // is made and one when it goes.
    const FormatSettings& before = AppFormatSettings();
    // Copied by value so that the later comparisons do not depend on the reference being tested.
    const QChar separator = before.decimalSeparator;
    {
        test::AppSettingsGuard guard(test::commaDayFirst());
        EXPECT_EQ(AppFormatSettings().decimalSeparator, u',');
    }
    EXPECT_EQ(before.decimalSeparator, separator);
    EXPECT_EQ(AppFormatSettings().decimalSeparator, separator);
}

}  // namespace
}  // namespace zentra
