/*
 * Feeds short script texts to TComp and compares the token codes and texts it gives back with
 * fixed lists. Most tests go through readAll, which collects tokens up to and including tkEnd; the
 * unget and token-mode tests drive the lexer step by step, because they repeat a read or start
 * from an already encoded line. The expected codes are bare numbers in the operator table, so
 * renumbering the tokens breaks it.
 */
#include "script/engine.h"
#include "script/lexer.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

struct Read {
    int code;
    QString text;
};

std::vector<Read> readAll(const QString& text)
{
    ScriptEngine engine;
    TComp lex(engine);
    lex.SetText(text);
    std::vector<Read> out;
    // The bound keeps a lexer that never reaches tkEnd from hanging the test: the list then has
    // 100 entries and its last code is not tkEnd.
    for (int guard = 0; guard < 100; ++guard) {
        lex.GetToken();
        out.push_back({lex.tokenCode, lex.tokenText()});
        if (lex.tokenCode == tkEnd)
            break;
    }
    return out;
}

std::vector<int> codes(const QString& text)
{
    std::vector<int> c;
    for (const Read& r : readAll(text))
        c.push_back(r.code);
    return c;
}

TEST(Lexer, OperatorsAndNames)
{
    struct Case {
        const char* text;
        std::vector<int> codes;
    };
    // Each list ends in 21, the end token. The longest operator wins: "<=>" is one token with the
    // code of "<>" (10), while "=<" is no operator and splits into 15 and 6. A line feed gives its
    // own token (20) only where a token starts, as in "( \n b".
    const Case cases[] = {
        {"a<=b", {24, 8, 24, 21}},
        {"a<>b", {24, 10, 24, 21}},
        {"a=<b", {24, 15, 6, 24, 21}},
        {"a<=>b", {24, 10, 24, 21}},
        {"x.y", {24, 21}},
        {".5", {26, 21}},
        {"1.2.3", {26, 21}},
        {"Call CALL call calls", {27, 27, 27, 24, 21}},
        {"a b\tc", {24, 24, 24, 21}},
        {"x = 5; y", {24, 15, 26, 2, 24, 21}},
        {"a | b , c", {24, 63, 24, 64, 24, 21}},
        {"{ x", {21}},
        {"a\nb", {24, 21}},  // a line feed is no delimiter: one name
        {"a\n", {24, 21}},
        {"( \n b", {16, 20, 24, 21}},
        {"ΑΒΓ = αβγ", {24, 15, 24, 21}},
        {"ά", {21}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codes(QString::fromUtf8(c.text)), c.codes) << c.text;
}

TEST(Lexer, LiteralsKeepTheirText)
{
    auto r = readAll(QStringLiteral("\"a\"\"b\" x\"y 1..5"));
    // Stops here on a short list, since the checks below index up to r[3].
    ASSERT_GE(r.size(), 4u);
    EXPECT_EQ(r[0].code, tkString);
    // The outer quotes are dropped, but a doubled quote inside stays doubled.
    EXPECT_EQ(r[0].text, QStringLiteral("a\"\"b"));
    EXPECT_EQ(r[1].text, QStringLiteral("x\"y"));  // a quote after a name stays in it
    EXPECT_EQ(r[2].code, tkNumber);
    EXPECT_EQ(r[2].text, QStringLiteral("1"));
    EXPECT_EQ(r[3].code, tkEnd);  // two points where a token starts end the text
}

TEST(Lexer, UnterminatedStringEndsAtEndOfText)
{
    auto r = readAll(QStringLiteral("\"abc"));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].text, QStringLiteral("abc"));
    EXPECT_EQ(r[1].code, tkEnd);
}

TEST(Lexer, UngetInTextMode)
{
    ScriptEngine engine;
    TComp lex(engine);
    lex.SetText(QStringLiteral("\"ab\" +"));
    lex.GetToken();
    // Ungetting makes the next GetToken deliver the same token again, with its code and text, for
    // a literal as for an operator.
    lex.UngetToken();
    lex.GetToken();
    EXPECT_EQ(lex.tokenCode, tkString);
    EXPECT_EQ(lex.tokenText(), QStringLiteral("ab"));
    lex.GetToken();
    EXPECT_EQ(lex.tokenCode, tkPlus);
    lex.UngetToken();
    lex.GetToken();
    EXPECT_EQ(lex.tokenCode, tkPlus);
    lex.GetToken();
    EXPECT_EQ(lex.tokenCode, tkEnd);
}

TEST(Lexer, TokenMode)
{
    ScriptEngine engine;
    TComp lex(engine);
    const QChar s(1);
    // An encoded line is a run of fields, each closed by character 1. A name takes three fields
    // (code 24, variable index 3, its text); the plus takes its code 4 alone, so its text is
    // empty.
    lex.SetTokenLineText(QStringLiteral("24") + s + u'3' + s + QStringLiteral("total") + s + u'4' + s);
    lex.GetToken();
    EXPECT_EQ(lex.tokenCode, tkIdent);
    EXPECT_EQ(lex.varIndex, 3);
    EXPECT_EQ(lex.tokenText(), QStringLiteral("total"));
    lex.GetToken();
    EXPECT_EQ(lex.tokenCode, tkPlus);
    EXPECT_TRUE(lex.tokenText().isEmpty());
    lex.UngetToken();
    lex.GetToken();
    EXPECT_EQ(lex.tokenCode, tkPlus);
    lex.GetToken();
    EXPECT_EQ(lex.tokenCode, tkEnd);
}

TEST(Lexer, GarbageNeverStalls)
{
    // QString(QChar(0)) is a text of one null character, not an empty text.
    const QString texts[] = {QStringLiteral(".."),  QStringLiteral("...."), QStringLiteral("\r\r"),
                             QStringLiteral("'x'"), QString(QChar(0)),      QStringLiteral("\"\n\"")};
    for (const QString& t : texts) {
        auto r = readAll(t);
        EXPECT_LT(r.size(), 10u);
        EXPECT_EQ(r.back().code, tkEnd);
    }
}

TEST(Lexer, KeywordsIgnoreCase)
{
    // A word that is not in the keyword table comes back as tkIdent, in other words a plain name.
    EXPECT_EQ(LookupKeyword(QStringLiteral("SPLIT_FOR")), tkSplitFor);
    EXPECT_EQ(LookupKeyword(QStringLiteral("join_contition")), tkJoinContition);
    EXPECT_EQ(LookupKeyword(QStringLiteral("join_condition")), tkIdent);
}

}  // namespace
}  // namespace zentra
