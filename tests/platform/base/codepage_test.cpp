#include "platform/base/codepage.h"

#include <gtest/gtest.h>

using namespace zentra;

TEST(Cp1253, GreekAndPunctuationDecodeToTheirCharacters)
{
    // "Καλημέρα" followed by the euro sign and a right double quotation mark.
    const QByteArray bytes("\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1\x80\x94", 10);
    EXPECT_EQ(cp1253::decode(bytes), QString::fromUtf8("Καλημέρα€”"));
    EXPECT_EQ(cp1253::encode(QString::fromUtf8("Καλημέρα€”")), bytes);
}

TEST(Cp1253, EveryByteSurvivesARoundTrip)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    EXPECT_EQ(cp1253::encode(cp1253::decode(all)), all);
}

TEST(Cp1253, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // Cyrillic, CJK and a character outside the basic plane (one "?" for the pair).
    EXPECT_EQ(cp1253::encode(QString::fromUtf8("aЖ中😀b")), QByteArray("a???b"));
}
