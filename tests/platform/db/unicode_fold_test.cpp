#include "platform/db/unicode_fold.h"

#include <gtest/gtest.h>

namespace zentra::db {
namespace {

int cmp(const char* a, const char* b)
{
    return fold::compareUtf8(a, b);
}

TEST(UnicodeFold, ComparesWithoutCaseInEveryScript)
{
    EXPECT_EQ(cmp("ΑΘΗΝΑ", "αθηνα"), 0);
    EXPECT_EQ(cmp("ΆΓΙΟΣ", "άγιος"), 0);     // accented capital, final sigma
    EXPECT_EQ(cmp("Straße", "STRASSE"), 0);  // one letter folding to two
    EXPECT_EQ(cmp("abc", "ABC"), 0);
    EXPECT_NE(cmp("άγιος", "αγιος"), 0);  // accents still count
    EXPECT_LT(cmp("apple", "Banana"), 0);
    EXPECT_LT(cmp("Α", "αβ"), 0);
    EXPECT_GT(cmp("abc", "ab"), 0);
    EXPECT_LT(cmp("ab", "abΓ"), 0);
}

TEST(UnicodeFold, OrdersByLettersBeforeAccents)
{
    EXPECT_LT(cmp("Άλφα", "Γάμμα"), 0);
    EXPECT_LT(cmp("Γάμμα", "Έψιλον"), 0);  // έ sorts as ε, after γ
    EXPECT_LT(cmp("όνομα", "ωρα"), 0);
    EXPECT_LT(cmp("αλφα", "άλφα"), 0);  // same letters: the accent decides
    EXPECT_GT(cmp("άλφα", "αλφα"), 0);
    EXPECT_LT(cmp("resume", "résumé"), 0);
    EXPECT_LT(cmp("résumé", "resumes"), 0);
}

TEST(UnicodeFold, LikeMatchesFoldedTexts)
{
    EXPECT_TRUE(fold::likeUtf8("αθ%", "ΑΘΗΝΑ", 0));
    EXPECT_TRUE(fold::likeUtf8("%ΗΝ_", "Αθηνα", 0));
    EXPECT_FALSE(fold::likeUtf8("%ΗΝ_", "Αθηναι", 0));
    EXPECT_TRUE(fold::likeUtf8("%%", "", 0));
    EXPECT_TRUE(fold::likeUtf8("%AB%C%", "xxabyyczz", 0));
    EXPECT_TRUE(fold::likeUtf8("10!%", "10%", U'!'));
    EXPECT_FALSE(fold::likeUtf8("10!%", "100", U'!'));
}

// A search matches as a user means it: capitals are written without accents, so the
// accents of neither side count; letters that only decompose into other letters stay
// themselves.
TEST(UnicodeFold, LikeIgnoresAccents)
{
    const struct {
        const char* pattern;
        const char* text;
        bool matches;
    } cases
        [] =
            {
                {"πάτρα", "ΠΑΤΡΑ", true},   {"πάτρα", "Πάτρα", true},
                {"πατρα", "Πάτρα", true},   {"ΠΑΤ%", "πάτρα", true},
                {"%ΐ%", "ΔΙΪΝ", true},  // two accents on one letter
                {"resume", "Résumé", true}, {"πάτρα", "Πάτρας", false},
                {"가", "각", false},   // a Hangul syllable is no accented letter
                {"%ά!%", "Ά%", true},  // an escaped "%" after an accented letter
            };
    for (const auto& c : cases)
        EXPECT_EQ(fold::likeUtf8(c.pattern, c.text, U'!'), c.matches) << c.pattern << " LIKE " << c.text;
    EXPECT_TRUE(fold::like(u"πάτρα%", u"ΠΑΤΡΑ 26221"));
}

TEST(UnicodeFold, FoldsWholeTexts)
{
    EXPECT_EQ(fold::caseFolded(u"ΆΓΙΟΣ Straße"), fold::caseFolded(u"άγιοσ STRASSE"));
}

}  // namespace
}  // namespace zentra::db
