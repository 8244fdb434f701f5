// The calling contract, the text built-ins, coded numbers and masks, the text caps and the
// amounts in Greek words, each as a table of cases.

#include "builtins/system/greek_words.h"
#include "general_fixture.h"
#include "platform/format/format_settings.h"
#include "script/builtin_args.h"
#include "script/script_error.h"
#include "script/text_format.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::GeneralFixture;

// One row of a table: a script expression and the text it must give. Both are UTF-8 literals,
// since many rows hold Greek letters, and numbers are compared by their printed form.
struct Case {
    const char* expr;
    const char* value;
};

// Evaluates the rows in order on the one fixture passed in. EXPECT_EQ lets the remaining rows run
// after a mismatch, and the streamed expression tells which row failed, as the source line is the
// same for all of them.
void expectAll(GeneralFixture& f, std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(f.eval(QString::fromUtf8(c.expr)), QString::fromUtf8(c.value)) << c.expr;
}

TEST(CallingContract, ConversionHelpers)
{
    // An empty text takes the caller's default, here 1.
    EXPECT_EQ(StrToInt64Safe(QString(), 1), 1);
    // A blank before the digits is accepted, but one after them spoils the number, so "42 " falls
    // back to the default 7.
    EXPECT_EQ(StrToInt64Safe(QStringLiteral(" 42"), 0), 42);
    EXPECT_EQ(StrToInt64Safe(QStringLiteral("42 "), 7), 7);
    // The dollar sign marks hexadecimal: 1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(StrToInt64Safe(QStringLiteral("$1F"), 0), 31);
    // This is 2^63, one more than a signed 64-bit number can hold. It gives the default and does
    // not wrap round to a negative value.
    EXPECT_EQ(StrToInt64Safe(QStringLiteral("9223372036854775808"), -1), -1);
    // Whole-number arguments are narrowed to 32 bits; handles keep 64.
    EXPECT_THROW(IntArg(QStringLiteral("3000000000")), ERangeError);
    // 3000000000 lies above 2147483647, the largest signed 32-bit number, so the same text that
    // IntArg refuses must pass whole here.
    EXPECT_EQ(HandleArg(QStringLiteral("3000000000")), 3000000000LL);
    // With a default given, a text that is no number does not throw. That differs from a number
    // that is too large, which is a range error.
    EXPECT_EQ(IntArg(QStringLiteral("x"), -1), -1);
    // An empty text has no character to hand over, so it is refused and not turned into a null
    // character.
    EXPECT_THROW(CharArg(QString()), ERangeError);
    EXPECT_TRUE(FlagArg(QStringLiteral("1")));
    EXPECT_FALSE(FlagArg(QStringLiteral("true")));
    // A tie goes to the even neighbour: 2.5 lies between 2 and 3 and gives 2, while 3.5 gives 4.
    // Rounding halves away from zero would turn 2.5 into 3 and -2.5 into -3.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    // The message matters here as well as the type, so the exception is caught by hand.
    // ADD_FAILURE covers the case where nothing is thrown, which would otherwise pass unnoticed.
    try {
        StrictInt(QStringLiteral("12a"), QStringLiteral("DrawText"), 3);
        ADD_FAILURE() << "a text that is no whole number converted";
    } catch (const EConvertError& e) {
        // The text names the routine, the number of the argument and the offending value, so a
        // script's author can find the faulty call.
        EXPECT_STREQ(e.what(), "DrawText, argument 3: '12a' is not a valid integer value");
    }
}

// Library routines come after script procedures of the same name; their errors are
// logged and give an empty result.
TEST(CallingContract, ScriptProceduresComeBeforeLibraryRoutines)
{
    GeneralFixture f;
    // The call comes back as an empty text and no exception reaches the test.
    EXPECT_EQ(f.eval(QStringLiteral("GetNextMasked(\"\", \"no table\", \"F\", \"A__\", 1)")), QString());
    // This is the library's own answer, taken before a script of that name exists, so that the
    // later answer can be told from it.
    EXPECT_EQ(f.eval(QStringLiteral("GetNextMasked(\"A07\", \"T\", \"F\", \"A__\", 1)")), QStringLiteral("A07"));
    // The key is in lower case although the call is in mixed case, and the procedure takes the
    // same five arguments as the library routine.
    f.host.files[QStringLiteral("getnextmasked")] = {QStringLiteral("fun GetNextMasked(a, b, c, d, e)"),
                                                     QStringLiteral("result = \"from the script\""),
                                                     QStringLiteral("end")};
    // The very same expression now has to reach the script. A lookup remembered from the call
    // above would still answer A07.
    EXPECT_EQ(f.eval(QStringLiteral("GetNextMasked(\"A07\", \"T\", \"F\", \"A__\", 1)")),
              QStringLiteral("from the script"));
}

TEST(CallingContract, DecimalCommaSettingsReadBackWhatTheyWrite)
{
    FormatSettings comma;
    comma.decimalSeparator = u',';
    comma.thousandSeparator = u'.';
    // With a comma as decimal sign, "1.5" is no number and gives 0; it is read neither as 1.5 nor
    // as 15 with the stop dropped.
    EXPECT_EQ(NumberArg(QStringLiteral("1.5"), comma), 0);
    EXPECT_EQ(NumberArg(QStringLiteral("1,5"), comma), 1.5);
    // The value is written and read with the same settings. 1234.25 is exact in binary, so plain
    // equality is enough.
    EXPECT_EQ(NumberArg(FloatToStrApp(1234.25, comma), comma), 1234.25);
    // An amount is a whole number of ten-thousandths: 12,3456 becomes 12.3456 * 10000 = 123456.
    EXPECT_EQ(AmountArg(QStringLiteral("12,3456"), comma), 123456);
    EXPECT_EQ(AmountArg(QStringLiteral("abc"), comma), 0);
    EXPECT_EQ(AmountArg(QStringLiteral("1.234,5"), comma), 0);  // no thousands separators
    // Dates and times in the Greek settings; a bad text gives the caller's default.
    comma.timeAMString = QStringLiteral("πμ");
    comma.timePMString = QStringLiteral("μμ");
    // Dates are day numbers counted from 30 December 1899. 1 January 2024 is 45292, and 365 days
    // later comes 45657.
    EXPECT_EQ(StrToDateApp(QStringLiteral("31/12/2024"), 0, comma), 45657);
    // The date separator must be the slash of the settings. The default -1 shows that the caller's
    // value is returned and not a fixed zero.
    EXPECT_EQ(StrToDateApp(QStringLiteral("31.12.2024"), -1, comma), -1);
    // A time is a fraction of a day, so 13:05 is (13 + 5/60) / 24, about 0.545. The comparison
    // allows for the last bits of the division.
    EXPECT_DOUBLE_EQ(StrToTimeApp(QStringLiteral("13:05"), 0, comma), (13 + 5.0 / 60) / 24);
    EXPECT_EQ(StrToTimeApp(QStringLiteral("25:00"), 0, comma), 0);
}

// Trim removes the character inside the text too, not just at its ends. Replace goes from left to
// right and does not look again at what it put in: "aaa" gives "ba", and "b" to "bb" ends after
// one step. GetStrArgumentNo counts from one, takes the first part when no number is given, and
// counts the empty part between two separators, so "c" is number 4 in "a;b;;c". The list functions
// drop blanks, and get_last_list_item gives everything after the first separator.
TEST(TextBuiltins, Table)
{
    GeneralFixture f;
    // Several rows hold results that the names do not suggest. RepeatAsciiChar gives one character
    // more than its count, so 0 still gives one. LeftPad keeps the text on the left and fills on
    // the right ("700"); RightPad does the reverse. LeftChars puts its count of characters in
    // front whatever the text's length. Escape stops at the first code outside 0 to 255, which is
    // why the 33 after -1 is lost. RGBToColor keeps red in the lowest byte, so blue 1 is 65536.
    // The FrancoLev row mixes Greek and Latin letters that look alike; retyping it by eye can
    // change the case.
    expectAll(f, {
                     {"Trim(\"1 234 567\", \" \")", "1234567"},
                     {"LTrim(\"000123\", \"0\")", "123"},
                     {"RTrim(\"000\", \"0\")", ""},
                     {"Replace(\"aaa\", \"aa\", \"b\")", "ba"},
                     {"Replace(\"abc\", \"\", \"x\")", "abc"},
                     {"Replace(\"ab\", \"b\", \"bb\")", "abb"},
                     {"GetStrArgumentNo(\"a;b;;c\", \";\", 3)", ""},
                     {"GetStrArgumentNo(\"a;b;;c\", \";\", 4)", "c"},
                     {"GetStrArgumentNo(\"a;b;;c\", \";\", 5)", ""},
                     {"GetStrArgumentNo(\"a;b;;c\", \";\", 0)", ""},
                     {"GetStrArgumentNo(\"a;b\", \";\")", "a"},
                     {"GetStrArgumentNo(\"abc\", \"\", 1)", "abc"},
                     {"GetStrArgumentNo(\"a::b::c\", \"::\", 2)", "b"},
                     {"RepeatAsciiChar(65, 3)", "AAAA"},
                     {"RepeatAsciiChar(193, 0)", "Α"},
                     {"Escape(72, 105, -1, 33)", "Hi"},
                     {"Escape(193, 256, 65)", "Α"},
                     {"get_first_list_item(\"a b,c\", \",\")", "ab"},
                     {"get_first_list_item(\"abc\", \",\")", ""},
                     {"get_last_list_item(\"a,b c,d\", \",\")", "bc,d"},
                     {"FrancoLev(\"ΑΒΓX\")", "ABΓΧ"},
                     {"LeftPad(\"7\", \"0\", 3)", "700"},
                     {"RightPad(\"7\", \"0\", 3)", "007"},
                     {"LeftPad(\"abc\", \"0\", 3)", "abc"},
                     {"LeftChars(\"x\", \"-\", 3)", "---x"},
                     {"LeftChars(\"x\", \"-\", -1)", "x"},
                     {"StringToHex(\"AB\")", "00410042"},
                     {"RGBToColor(255, 0, 0)", "255"},
                     {"RGBToColor(0, 0, 1)", "65536"},
                 });
    // Control codes are turned into characters like the others; 13 and 10 make a line break.
    EXPECT_EQ(f.eval(QStringLiteral("Escape(13, 10)")), QStringLiteral("\r\n"));
    // The character to strip is empty here, which is a range error and not a call that strips
    // nothing.
    EXPECT_EQ(f.failure(QStringLiteral("LTrim(\"a\", \"\")")), QStringLiteral("Range check error"));
    // Each colour part must fit one byte, so 256 is the first value refused.
    EXPECT_EQ(f.failure(QStringLiteral("RGBToColor(256, 0, 0)")), QStringLiteral("Range check error"));
    // The count does not fit 32 bits and is refused while the argument is converted.
    EXPECT_EQ(f.failure(QStringLiteral("RepeatChar(\"a\", 3000000000)")), QStringLiteral("Range check error"));
}

TEST(TextBuiltins, CodedNumbersAndMasks)
{
    GeneralFixture f;
    // The digits of a code are those under the last run of # in its mask: "#A####" on "AB12345"
    // gives "1234" and leaves out the first #. Filling pads with zeros to that run's width and
    // fills each run of the same width, so "A##B##" with 3 gives "A03B03", while the single # in
    // "A#B##" stays. A number too long for the run leaves the mask as it was. MatchPattern1
    // accepts a text that ends where a whole run of # ends ("12" for "##-##") but not one that
    // ends inside a run, and a mask without # matches nothing.
    expectAll(f, {
                     {"get_str_from_code(\"INV-0042\", \"INV-####\")", "0042"},
                     {"get_float_from_code(\"INV-0042\", \"INV-####\")", "42"},
                     {"get_str_from_code(\"INV-0042\", \"INV-\")", ""},
                     {"get_float_from_code(\"INV-00x2\", \"INV-####\")", "0"},
                     {"get_str_from_code(\"AB12345\", \"#A####\")", "1234"},
                     {"replace_in_code(\"INV-####\", 7)", "INV-0007"},
                     {"replace_in_code(\"INV-####\", 55555)", "INV-####"},
                     {"replace_in_code(\"A##B##\", 3)", "A03B03"},
                     {"replace_in_code(\"A#B##\", 5)", "A#B05"},
                     {"replace_in_code(\"A##\", -1)", "A-1"},
                     {"MatchPattern1(\"12-3\", \"##-##\")", "0"},
                     {"MatchPattern1(\"12\", \"##-##\")", "1"},
                     {"MatchPattern1(\"12-34\", \"##-##\")", "1"},
                     {"MatchPattern1(\"1\", \"##-##\")", "0"},
                     {"MatchPattern1(\"12345\", \"##-##\")", "0"},
                     {"MatchPattern1(\"12.3\", \"##.#\")", "1"},
                     {"MatchPattern1(\"AB\", \"AB\")", "0"},
                 });
}

TEST(TextBuiltins, FormatNumberFmt)
{
    const FormatSettings fs;
    // The fifth character of "%8.2f" is "f": no decimals before the pattern writes two.
    EXPECT_EQ(FormatNumberFmt(QStringLiteral("%8.2f"), 3.14159, fs), QStringLiteral("    3.00"));
    // In "%12.2f" the fifth character is the "2", so two decimals survive the first step. The text
    // 3.14 is then padded with eight blanks to twelve places.
    EXPECT_EQ(FormatNumberFmt(QStringLiteral("%12.2f"), 3.14159, fs), QStringLiteral("        3.14"));
    // 1234567.125 is an exact tie and goes to the even digit, .12. The result is exactly twelve
    // characters long, so no padding shows.
    EXPECT_EQ(FormatNumberFmt(QStringLiteral("%12.2n"), 1234567.125, fs), QStringLiteral("1,234,567.12"));
    // This pattern has no fifth character at all and must still work.
    EXPECT_EQ(FormatNumberFmt(QStringLiteral("%d"), 42, fs), QStringLiteral("42"));
}

// One value through a Format pattern, conversion by conversion: the default of two decimals,
// a zero that is never negative, padding either side, and a conversion the patterns do not
// know kept as written rather than taken for another.
TEST(TextBuiltins, FormatNumberConversions)
{
    const FormatSettings fs;
    // The value is a double in every row, even for %d and %x. Precision means something different
    // by conversion: decimals for f and n, the least number of digits for d (the minus sign is not
    // counted, so -7 gives "-007"), and the number of characters kept for s, where "3.5" cut to
    // one is "3". The bar and the brackets make the padding visible.
    const struct {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"%f", 3.14159, "3.14"},
        {"%.3f", 2.5, "2.500"},
        {"%.0f", 2.4, "2"},
        {"%f", -1.5, "-1.50"},
        {"%f", -0.001, "0.00"},
        {"%.1f", -0.04, "0.0"},
        {"%n", 1234567.5, "1,234,567.50"},
        {"%n", -1234.5, "-1,234.50"},
        {"%m", 1234.5, "1,234.50"},
        {"%.0n", 999, "999"},
        {"%8.1f", 2.26, "     2.3"},
        {"%-8.1f|", 2.5, "2.5     |"},
        {"%d", 42, "42"},
        {"%.3d", 7, "007"},
        {"%.3d", -7, "-007"},
        {"%-5d|", 42, "42   |"},
        {"%x", 255, "FF"},
        {"%s", 3.5, "3.5"},
        {"%.1s", 3.5, "3"},
        {"[%5s]", 3.5, "[  3.5]"},
        {"100%%", 1, "100%"},
        {"%q", 1, "%q"},
        {"%", 1, "%"},
    };
    for (const auto& c : cases) {
        // The check below has one source line for all rows, so the trace is what names the failing
        // pattern.
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatNumber(QString::fromLatin1(c.pattern), c.value, fs), QString::fromLatin1(c.text));
    }
}

// Every text-building built-in refuses a text past ten million characters at once, with a
// range error, instead of trying to allocate it.
TEST(TextBuiltins, TextCaps)
{
    GeneralFixture f;
    // 2000000000 still fits a signed 32-bit number, so it is the cap that refuses it and not the
    // narrowing of the argument. The cap counts characters of the result and not repeats: "ab"
    // taken 6000000 times makes twelve million. The precision of twenty nines is too large even
    // for 64 bits and must not wrap round to a small one.
    for (const char* expr : {
             "format(\"%.2000000000f\", 1)",
             "format(\"%2000000000d\", 1)",
             "format(\"%2000000000s\", \"a\")",
             "format(\"%.99999999999999999999f\", 1)",
             "LeftPad(\"a\", \"x\", 2000000000)",
             "RightPad(\"a\", \"x\", 2000000000)",
             "LeftChars(\"a\", \"x\", 2000000000)",
             "RepeatChar(\"ab\", 6000000)",
             "RepeatAsciiChar(65, 2000000000)",
         })
        EXPECT_TRUE(f.failure(QString::fromUtf8(expr)).startsWith(QStringLiteral("Range check error"))) << expr;
    // Texts that grow from large variables: a Replace that triples five million
    // characters, a strcat of two six-million texts.
    auto p = f.compile(QStringLiteral("big = RepeatChar(\"a\", 5000000)\nbigger = RepeatChar(\"b\", 6000000)"));
    // Runs the compiled assignments, so that both variables exist in this program before the
    // expressions below read them.
    p->ExecLine(nullptr);
    // Five million is under the cap and must be built in full. The later cases prove nothing
    // without it, hence ASSERT.
    ASSERT_EQ(f.var(*p, QStringLiteral("big")).size(), 5000000);
    // Each "a" becomes three characters, so Replace would make fifteen million; strcat would make
    // twelve million. Both inputs are within the cap and only the results pass it.
    for (const char* expr : {"Replace(big, \"a\", \"xyz\")", "strcat(bigger, bigger)"}) {
        try {
            // The second argument evaluates the expression inside the compiled program, where big
            // and bigger live. An exception of another type is not caught here and fails the test.
            f.eval(QString::fromUtf8(expr), p.get());
            ADD_FAILURE() << expr << " built a text past the cap";
        } catch (const ERangeError&) {
        }
    }
    // An ordinary pattern still works after the refusals: 2.500 has five characters and gets three
    // blanks to reach eight.
    EXPECT_EQ(f.eval(QStringLiteral("format(\"%8.3f\", 2.5)")), QStringLiteral("   2.500"));
}

TEST(DayAndMonthNames, BothLanguages)
{
    GeneralFixture f;
    // 7 January 2024 is a Sunday.
    const char* greek[] = {"Κυριακή", "Δευτέρα", "Τρίτη", "Τετάρτη", "Πέμπτη", "Παρασκευή", "Σάββατο"};
    const char* english[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 7; ++i) {
        // The day is padded to two digits, so the loop runs from 07/01/2024 to 13/01/2024, one
        // full week in the order of both name tables.
        const QString date = QStringLiteral("%1/01/2024").arg(7 + i, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(f.eval(QStringLiteral("DayOfWeekStr(\"%1\", \"1\")").arg(date)), QString::fromUtf8(greek[i]));
        EXPECT_EQ(f.eval(QStringLiteral("DayOfWeekStr(\"%1\", \"2\")").arg(date)), QString::fromUtf8(english[i]));
    }
    const char* months[] = {"Ιαν", "Φεβ", "Μαρ", "Απρ", "Μαι", "Ιουν", "Ιουλ", "Αυγ", "Σεπ", "Οκτ", "Νοε", "Δεκ"};
    for (int m = 1; m <= 12; ++m) {
        // Day 15 cannot be taken for a month, so a date read in the wrong order would show up
        // here.
        const QString date = QStringLiteral("15/%1/2024").arg(m, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(f.eval(QStringLiteral("MonthStr(\"%1\", \"1\")").arg(date)), QString::fromUtf8(months[m - 1]));
        // Language 2 gives the same Greek short names as language 1, unlike the days of the week;
        // a language of 3 gives an empty text.
        EXPECT_EQ(f.eval(QStringLiteral("MonthStr(\"%1\", \"2\")").arg(date)), QString::fromUtf8(months[m - 1]));
        EXPECT_EQ(f.eval(QStringLiteral("MonthStr(\"%1\", \"3\")").arg(date)), QString());
    }
}

// The second argument picks the gender of the last words (1 gives ΜΙΑ, 2 gives ΕΝΑ) and the third
// picks capitals (0) or mixed case (1). Three or four arguments are needed; with two or five the
// answer is empty. Each word brings its own trailing blank, which is part of the expected text and
// explains the two blanks before "και".
TEST(GreekWords, AmountsInWords)
{
    GeneralFixture f;
    // Decimals are rounded on their own and never carried into the whole part in these rows:
    // 3278.999 keeps 3278 and says one hundred for the decimals, and script1 turns 0.96 into
    // 10/10. With "%10.1f" the decimal part of 1.5 is read as five, not fifty. Zero alone is
    // ΜΗΔΕΝ, but script leaves it out before decimals while script1 writes it. For script2 the
    // base of 10 is the default, and 3.25 gives 2/10, as the tie 2.5 goes to the even 2.
    expectAll(f, {
                     {"script(\"11\", 2, 0)", "ΕΝΔΕΚΑ "},
                     {"script(\"12\", 2, 0)", "ΔΩΔΕΚΑ "},
                     {"script(\"13\", 1, 0)", "ΔΕΚΑ ΤΡΕΙΣ "},
                     {"script(\"1000\", 1, 0)", "ΜΙΑ ΧΙΛΙΑΔΕΣ "},
                     {"script(\"1000\", 2, 0)", "ΕΝΑ ΧΙΛΙΑΔΕΣ "},
                     {"script(\"1000000\", 1, 0)", "ΕΝΑ ΕΚΑΤΟΜΜΥΡΙΟ "},
                     {"script(\"21000000\", 1, 0)", "ΕΙΚΟΣΙ ΕΝΑ ΕΚΑΤΟΜΜΥΡΙΟ "},
                     {"script(\"2001000000\", 2, 0)", "ΔΥΟ ΔΙΣΕΚΑΤΟΜΜΥΡΙΑ ΕΝΑ ΕΚΑΤΟΜΜΥΡΙΟ "},
                     {"script(\"1000000000\", 2, 0)", "ΕΝΑ ΔΙΣΕΚΑΤΟΜΜΥΡΙΟ "},
                     {"script(\"3278.56\", 1, 0)", "ΤΡΕΙΣ ΧΙΛΙΑΔΕΣ ΔΙΑΚΟΣΙΕΣ ΕΒΔΟΜΗΝΤΑ ΟΚΤΩ  και ΠΕΝΗΤΑ ΕΞΙ "},
                     {"script(\"3278.999\", 1, 0)", "ΤΡΕΙΣ ΧΙΛΙΑΔΕΣ ΔΙΑΚΟΣΙΕΣ ΕΒΔΟΜΗΝΤΑ ΟΚΤΩ  και ΕΚΑΤΟ "},
                     {"script(\"1.5\", 1, 0, \"%10.1f\")", "ΜΙΑ  και ΠΕΝΤΕ "},
                     {"script(\"0\", 1, 0)", "ΜΗΔΕΝ"},
                     {"script(\"0.25\", 2, 0)", " και ΕΙΚΟΣΙ ΠΕΝΤΕ "},
                     {"script(\"-0.5\", 1, 0)", ""},
                     {"script(\"12\", 2, 1)", "Δώδεκα "},
                     {"script(\"23\", 2, 1)", "Είκοσι Τρία "},
                     {"script(\"300\", 2, 1)", "ΤρίαΚΟΣΙΕΣ "},
                     {"script(\"1\", 2)", ""},
                     {"script(\"1\", 2, 0, \"%10.2f\", 5)", ""},
                     {"script(\"\", 1, 0)", ""},
                     {"script()", ""},
                     {"script1(\"3.5\", 1, 10)", "ΤΡΕΙΣ  και 5/10"},
                     {"script1(\"0.5\", 1, 10)", "ΜΗΔΕΝ και 5/10"},
                     {"script1(\"0.96\", 1, 10)", "ΜΗΔΕΝ και 10/10"},
                     {"script1(\"4\", 1, 10)", "ΤΕΣΣΕΡΙΣ "},
                     {"script2(\"3.5\", 10)", "3 5/10"},
                     {"script2(\"3\", 10)", "3"},
                     {"script2(\"3.25\")", "3 2/10"},
                 });
    // 2147483648 is one past the largest signed 32-bit number.
    EXPECT_EQ(f.failure(QStringLiteral("script(\"2147483648\", 1, 0)")), QStringLiteral("Range check error"));
    // A whole part below zero is a range error, while -0.5 in the table, whose whole part is zero,
    // gives an empty text.
    EXPECT_EQ(f.failure(QStringLiteral("script(\"-5\", 1, 0)")), QStringLiteral("Range check error"));
}

}  // namespace
}  // namespace zentra
