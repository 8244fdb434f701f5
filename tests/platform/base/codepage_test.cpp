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

TEST(Cp1253, UnencodableNamesEachLostCharacterOnce)
{
    struct Case {
        QString text;
        QString lost;
    };
    const Case cases[] = {
        {QString::fromUtf8("Καλημέρα, «Ελλάς» – €"), {}},
        {QStringLiteral("plain ASCII? yes"), {}},
        {QString::fromUtf8("Österreich"), QString::fromUtf8("Ö")},
        {QString::fromUtf8("Ötzi über Öl"), QString::fromUtf8("Öü")},
        {QString::fromUtf8("ok 😀 😀"), QString::fromUtf8("😀")},
        {QString(QChar(0xD800)) + u'x', QString(QChar(0xFFFD))},  // a lone surrogate
        {QString(QChar(0x0081)), {}},  // an undefined byte's own code point survives a round trip
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1253::unencodable(c.text), c.lost) << c.text.toStdString();
        EXPECT_EQ(cp1253::encode(c.text).contains('?') && !c.text.contains(u'?'), !c.lost.isEmpty())
            << c.text.toStdString();
    }
}
