/*
 * Loads message rows through a fake database, turns them into a translation table and checks what
 * lookups return, what the written .LNG file holds and how templates are filled. Tests on the
 * fixture get fresh rows and a fresh temporary folder; a load sends its statement to the fake,
 * which picks rows by the language quoted in it, and then writes the file into that folder. Rows
 * must be added and failures set before the load, since the table is filled at that moment. Format
 * tests call the formatter directly, and a last test swaps tables under a running reader thread.
 */
#include "core/config/translations.h"

#include "core/config/parameters_row_source.h"
#include "core/config/translations_format.h"
#include "platform/base/exception.h"
#include "platform/format/convert_error.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using Rows = QList<QStringList>;

// The rows of OV_UMESSAGE per language (OV_LANGUAGE_D), answering the statement whose last
// line names the language; optionally failing after a number of rows.
class FakeMessages : public RowSource {
public:
    // Appends to the rows the language already has, so a test can extend the fixture's rows; the
    // order of adding is the order of delivery.
    void add(const QString& language, Rows rows) { m_rows[language] += rows; }

    void Run(const QStringList& sqlLines, const std::function<void(const TextRow&)>& onRow) override
    {
        statements.append(sqlLines);
        // The language is taken from the fourth line alone, so the fake depends on the exact
        // layout that QueryLines gives.
        const QString where = sqlLines.value(3);
        const QString prefix = QStringLiteral("WHERE (OV_LANGUAGE.OV_LANGUAGE_D = '");
        // Cuts off the prefix and the closing quote and bracket, then undoes the doubled quotes: a
        // line ending in = 'O''X') gives O'X.
        const QString language = where.mid(prefix.size(), where.size() - prefix.size() - 2).replace("''", "'");
        const QStringList names{"OV_UMESSAGE", "MNUMBER", "MSG1", "MSG2", "MSG3", "OV_LANGUAGE"};
        int n = 0;
        for (const QStringList& row : m_rows.value(language)) {
            // The count starts at 0, so the default of -1 never matches; with failAfter = 2 two
            // rows are delivered and the third raises.
            if (n++ == failAfter)
                throw Exception(QStringLiteral("connection lost"));
            // By now n is one higher, so OV_UMESSAGE is numbered from 1. A row must bring exactly
            // four values, MNUMBER to MSG3, to line up with the names.
            onRow(TextRow(names, QStringList{QString::number(n)} + row + QStringList{language}));
        }
    }

    QList<QStringList> statements;
    int failAfter = -1;

private:
    QHash<QString, Rows> m_rows;
};

const QString kGreekClose = QStringLiteral("Κλείσιμο όλων");

class TranslationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Besides a plain row these hold the edge cases: no Greek text (11), a placeholder (12), a
        // key already used by row 10 (13) and a key with both texts empty (14).
        m_source.add("HELLENIC", {{"10", "Close All Forms", "Close all forms", kGreekClose},
                                  {"11", "DLG_YES", "Yes", ""},
                                  {"12", "A_USERS_MESSAGE", "%s", "%s"},
                                  {"13", "Close All Forms", "second", "δεύτερο"},
                                  {"14", "EMPTY_TEMPLATE", "", ""}});
        m_source.add("GERMAN", {{"20", "DLG_YES", "Yes", "Ja"}});
    }

    TUMessages load(const QString& language)
    {
        TUMessages messages;
        messages.Load(m_source, language, m_dir.path());
        return messages;
    }

    QTemporaryDir m_dir;
    FakeMessages m_source;
};

TEST_F(TranslationsTest, StatementSelectsTheRowsOfTheLanguageQuoted)
{
    EXPECT_EQ(TUMessages::QueryLines("O'X"),
              QStringList({"SELECT OV_UMESSAGE.*", "FROM OV_UMESSAGE INNER JOIN",
                           "OV_LANGUAGE ON OV_UMESSAGE.OV_LANGUAGE = OV_LANGUAGE.OV_LANGUAGE",
                           "WHERE (OV_LANGUAGE.OV_LANGUAGE_D = 'O''X')"}));
    // The comparison minds case: ENGLISH is answered from the HELLENIC rows, while English is no
    // known session language and passes through unchanged.
    const struct {
        const char* session;
        const char* rows;
    } cases[] = {{"GREEK", "HELLENIC"},
                 {"HELLENIC", "HELLENIC"},
                 {"ENGLISH", "HELLENIC"},
                 {"GERMAN", "GERMAN"},
                 {"English", "English"}};
    for (const auto& c : cases)
        EXPECT_EQ(TUMessages::RowLanguage(c.session), c.rows) << c.session;
}

TEST_F(TranslationsTest, LanguageChoosesTheRowsAndTheText)
{
    const struct {
        const char* language;
        const char* key;
        QString expected;
    } cases[] = {
        {"ENGLISH", "Close All Forms", "Close all forms"},
        {"GREEK", "Close All Forms", kGreekClose},
        {"HELLENIC", "Close All Forms", kGreekClose},
        {"GREEK", "DLG_YES", "Yes"},  // no Greek text: the English one
        {"GERMAN", "DLG_YES", "Ja"},
        {"GERMAN", "Close All Forms", "Close All Forms"},  // no GERMAN row: the key itself
        {"ENGLISH", "Unknown key", "Unknown key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.key);
        const TUMessages messages = load(c.language);
        EXPECT_EQ(messages.Translate(c.key), c.expected);
    }
}

TEST_F(TranslationsTest, ArgumentsFillTheTemplateOrFollowAMissingKey)
{
    const TUMessages messages = load("GREEK");
    EXPECT_EQ(messages.Translate("A_USERS_MESSAGE", {"disk full"}), "disk full");
    EXPECT_EQ(messages.Translate("NO_SUCH_KEY", {"a", "b"}), "NO_SUCH_KEY a b");

    // The GERMAN rows lack this key, so there is no template to fill and the argument is put after
    // the key with a space.
    const TUMessages german = load("GERMAN");
    EXPECT_EQ(german.Translate("A_USERS_MESSAGE", {"disk full"}), "A_USERS_MESSAGE disk full");
}

TEST_F(TranslationsTest, OnlyFourArgumentsReachTheTemplate)
{
    // Five placeholders meet the four arguments that get through and raise; with four placeholders
    // the fifth argument is dropped silently.
    m_source.add("HELLENIC", {{"30", "FIVE", "%s %s %s %s %s", ""}, {"31", "FOUR", "%s-%s-%s-%s", ""}});
    const TUMessages messages = load("ENGLISH");
    EXPECT_THROW(messages.Translate("FIVE", {"1", "2", "3", "4", "5"}), EConvertError);
    EXPECT_EQ(messages.Translate("FOUR", {"1", "2", "3", "4", "5"}), "1-2-3-4");
}

TEST_F(TranslationsTest, TheFirstRowOfAKeyWins)
{
    const TUMessages messages = load("GREEK");
    // Rows are counted, not distinct keys: the second "Close All Forms" is included in the 5.
    EXPECT_EQ(messages.Count(), 5);
    EXPECT_EQ(messages.Translate("Close All Forms"), kGreekClose);
}

TEST_F(TranslationsTest, SessionTranslationFallsBackToTheText)
{
    // A row stored under the empty key must not turn an empty text into a message, so
    // TranslateWith has to return "" despite this row.
    m_source.add("HELLENIC", {{"40", "", "for the empty key", ""}});
    const TUMessages messages = load("ENGLISH");
    EXPECT_EQ(TranslateWith(&messages, ""), "");
    EXPECT_EQ(TranslateWith(&messages, "EMPTY_TEMPLATE"), "EMPTY_TEMPLATE");
    EXPECT_EQ(TranslateWith(&messages, "DLG_YES"), "Yes");
    EXPECT_EQ(TranslateWith(&messages, "Not there"), "Not there");
    // Without a table the text itself comes back, so callers need no check of their own.
    EXPECT_EQ(TranslateWith(nullptr, "DLG_YES"), "DLG_YES");
}

TEST_F(TranslationsTest, LoadWritesTheLngFileOfTheSessionLanguage)
{
    // The file takes its name from the session language, yet its values are the Greek texts of the
    // HELLENIC rows. DLG_YES therefore has an empty value even though the English text is Yes, and
    // the repeated key is written twice.
    load("ENGLISH");
    QFile file(m_dir.filePath("ENGLISH.LNG"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Greek letters as single bytes of code page 1253: "Κλείσιμο όλων", "δεύτερο".
    const QByteArray expected = "Close All Forms=\xCA\xEB\xE5\xDF\xF3\xE9\xEC\xEF \xFC\xEB\xF9\xED\r\n"
                                "DLG_YES=\r\n"
                                "A_USERS_MESSAGE=%s\r\n"
                                "Close All Forms=\xE4\xE5\xFD\xF4\xE5\xF1\xEF\r\n"
                                "EMPTY_TEMPLATE=\r\n";
    EXPECT_EQ(file.readAll(), expected);

    const QList<QPair<QString, QString>> lines = ReadLngFile(m_dir.filePath("ENGLISH.LNG"));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], qMakePair(QStringLiteral("Close All Forms"), kGreekClose));
    EXPECT_EQ(lines[3].second, QStringLiteral("δεύτερο"));
}

TEST_F(TranslationsTest, LngRoundTripKeepsGreekTextAndSplitsAtTheFirstEquals)
{
    // The value of the first pair holds an equals sign of its own, which must stay in the value;
    // the others cover an empty value and accented letters.
    const QList<QPair<QString, QString>> lines{{"Αποθήκευση", "Ζητείται: α=β"}, {"KEY", ""}, {"ΆΈΉΊΌΎΏ ΐΰ", "ϊϋ ΪΫ"}};
    const QString path = m_dir.filePath("GREEK.LNG");
    WriteLngFile(path, lines);
    EXPECT_EQ(ReadLngFile(path), lines);

    // Rewriting replaces the file whole.
    WriteLngFile(path, {{"ONE", "ένα"}});
    EXPECT_EQ(ReadLngFile(path), (QList<QPair<QString, QString>>{{"ONE", "ένα"}}));
}

TEST_F(TranslationsTest, AFailedQueryKeepsTheRowsReadAndWritesNoFile)
{
    // An older file is put in place first, so that the check at the end can tell an untouched file
    // from one cut short or overwritten.
    WriteLngFile(m_dir.filePath("GREEK.LNG"), {{"OLD", "παλιό"}});
    m_source.failAfter = 2;
    TUMessages messages;
    EXPECT_THROW(messages.Load(m_source, "GREEK", m_dir.path()), Exception);
    EXPECT_EQ(messages.Count(), 2);
    EXPECT_EQ(ReadLngFile(m_dir.filePath("GREEK.LNG")), (QList<QPair<QString, QString>>{{"OLD", "παλιό"}}));
}

TEST_F(TranslationsTest, AnUnwritableFileRaisesAfterTheTableIsComplete)
{
    TUMessages messages;
    // The folder does not exist, so writing fails after the query has finished; the five rows must
    // stay usable although Load raised.
    EXPECT_THROW(messages.Load(m_source, "GREEK", m_dir.filePath("no/such/folder")), Exception);
    EXPECT_EQ(messages.Count(), 5);
    EXPECT_EQ(messages.Translate("Close All Forms"), kGreekClose);
}

TEST(TranslationsFormatTest, TextPlaceholders)
{
    // A plain placeholder takes the argument after the last one used: in the third case %1:s gives
    // b, %0:s gives a, and the following %s moves on to index 1, b again. Precision cuts the text
    // before the width pads it, so %4.1s makes "   x" of xyz.
    const struct {
        const char* format;
        QStringList args;
        const char* expected;
    } cases[] = {
        {"no placeholders", {"x"}, "no placeholders"},
        {"100%% of %s", {"it"}, "100% of it"},
        {"%1:s then %0:s then %s", {"a", "b"}, "b then a then b"},
        {"[%5s][%-5s]", {"ab", "cd"}, "[   ab][cd   ]"},
        {"[%.2s][%4.1s]", {"abc", "xyz"}, "[ab][   x]"},
        {"%S", {"upper"}, "upper"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTextArgs(c.format, c.args), QString::fromUtf8(c.expected)) << c.format;
}

TEST(TranslationsFormatTest, PlaceholdersThatDoNotFitRaise)
{
    // Arguments are texts, so %d is refused even for "12", and a width taken from the arguments is
    // refused too. An index must exist: %2:s with two arguments raises, as the indexes are 0 and
    // 1.
    const struct {
        const char* format;
        QStringList args;
    } cases[] = {
        {"%d", {"12"}},     {"%s %s", {"one"}}, {"%x", {}},           {"%*s", {"3", "x"}},
        {"trailing %", {}}, {"%q", {"x"}},      {"%2:s", {"a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(FormatTextArgs(c.format, c.args), EConvertError) << c.format;
}

TEST(TranslationsFormatTest, OutputIsBoundedByFormatAndArguments)
{
    // One wide placeholder pads as asked; a short format that repeats it would write
    // hundreds of megabytes.
    EXPECT_EQ(FormatTextArgs("%0:1048576s", {"x"}).size(), 1 << 20);
    // 370 times 1,048,576 characters from a short format must be refused; the next line shows that
    // two such placeholders are already too many.
    EXPECT_THROW(FormatTextArgs(QString("%0:1048576s").repeated(370), {"x"}), EConvertError);
    EXPECT_THROW(FormatTextArgs("%0:1048576s%0:1048576s", {"x"}), EConvertError);
    // Repeating a long argument is bounded the same way; repeating a short one is not refused.
    const QString longArg(600 * 1024, u'a');
    // Two copies make 1,228,800 characters, more than the padded case above may reach, and still
    // pass; eight copies make 4,915,200 and raise.
    EXPECT_EQ(FormatTextArgs("%0:s%0:s", {longArg}).size(), 2 * longArg.size());
    EXPECT_THROW(FormatTextArgs(QString("%0:s").repeated(8), {longArg}), EConvertError);
    EXPECT_EQ(FormatTextArgs(QString("%0:s").repeated(1000), {"ab"}).size(), 2000);
}

TEST_F(TranslationsTest, AReaderNeverSeesAHalfLoadedTable)
{
    constexpr int kRows = 100;
    // Every row of one generation carries the same Greek text, its generation number, so two keys
    // that disagree would reveal a mixture of two loads.
    auto sourceOf = [](int generation) {
        auto source = std::make_unique<FakeMessages>();
        Rows rows;
        for (int i = 0; i < kRows; ++i)
            rows.append({QString::number(i), QStringLiteral("K%1").arg(i), "en", QString::number(generation)});
        source->add("HELLENIC", rows);
        return source;
    };
    TUMessagesHolder holder;
    // The first table is loaded before the reader starts, so the reader has a full one from its
    // first look. The temporary source lives until the call returns.
    EXPECT_EQ(holder.Reload(*sourceOf(0), "GREEK", m_dir.path()), "");

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<long> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            // One pointer is held for the whole check; calling Get again for each lookup could
            // compare two different tables and count a false tear.
            const TUMessagesPtr table = holder.Get();
            if (table->Count() != kRows
                || table->Translate("K0") != table->Translate(QStringLiteral("K%1").arg(kRows - 1)))
                ++torn;
            ++reads;
        }
    });
    int generation = 0;
    // Goes on until there were at least 50 reloads and 2000 reads, so that the two threads really
    // overlap on a fast or a slow machine.
    while (generation < 50 || reads.load() < 2000)
        EXPECT_EQ(holder.Reload(*sourceOf(++generation), "GREEK", m_dir.path()), "");
    // Must come before the join, or the reader would loop for ever.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(holder.Get()->Translate("K5"), QString::number(generation));
}

}  // namespace
}  // namespace zentra
