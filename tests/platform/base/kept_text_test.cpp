// Texts outside code page 1253 kept whole: an INI value, a command text and what they
// are written as on disk and on the wire.

#include "platform/base/codepage.h"
#include "platform/base/ini_file.h"
#include "platform/base/kept_text.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zentra;

namespace {

struct KeptCase {
    const char* name;
    QString text;
    QByteArray bytes;  // as stored
};

// A character the code page lacks is stored as its code point in hex, so ö (U+00F6) becomes
// "&#xF6;". An ampersand is escaped only where "#x" follows it directly; otherwise a typed
// "&#xF6;" would read back as ö. The space in "& #x" leaves that one alone.
const KeptCase kKeptCases[] = {
    {"plain", QStringLiteral("Plain text ? & #x"), "Plain text ? & #x"},
    {"greek", QStringLiteral("Καλημέρα"), cp1253::encode(QStringLiteral("Καλημέρα"))},
    {"umlauts", QStringLiteral("Größe Müller"), "Gr&#xF6;&#xDF;e M&#xFC;ller"},
    {"outside 16 bits", QString::fromUtf8("Bericht \xF0\x9F\x93\x8E.txt"), "Bericht &#x1F4CE;.txt"},
    {"an escape typed", QStringLiteral("see &#xF6; and &#x"), "see &#x26;#xF6; and &#x26;#x"},
    {"greek and umlaut", QStringLiteral("Αθήνα–Köln"), cp1253::encode(QStringLiteral("Αθήνα–K")) + "&#xF6;ln"},
};

}  // namespace

// The malformed escapes cover no digits, digits that are not hex, a surrogate, a value past
// U+10FFFF and a missing semicolon.
TEST(KeptText, EveryTextReadsBackAsItWasWrittenAndTheCodePagesOwnAsBefore)
{
    for (const KeptCase& c : kKeptCases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = cp1253::encodeKept(c.text);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(cp1253::decodeKept(bytes.constData(), bytes.size()), c.text);
    }
    // Something that only looks like an escape is left as it stands.
    for (const char* text : {"&#x;", "&#xZZ;", "&#xD800;", "&#x110000;", "&#x41"})
        EXPECT_EQ(cp1253::unkept(QString::fromLatin1(text)), QString::fromLatin1(text)) << text;
}

TEST(KeptText, AnIniValueOutsideTheCodePageIsStoredInItAndReadBackWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("MailOut_900.INI");
    WriteIniValue(path, "OPTIONS", "SUBJECT", "Größe");
    // A second key in the same file must leave the first value intact.
    WriteIniValue(path, "OPTIONS", "ATT_NAME1", "Bericht_Größe.txt");
    EXPECT_EQ(ReadIniValue(path, "OPTIONS", "SUBJECT"), "Größe");
    EXPECT_EQ(ReadIniValue(path, "OPTIONS", "ATT_NAME1"), "Bericht_Größe.txt");
    // ReadIniValue gives the text with its escapes already undone, so only the raw bytes show what
    // was stored.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("SUBJECT=Gr&#xF6;&#xDF;e\r\n")) << stored.toStdString();
    // Plain cp1253::encode puts "?" for a character it cannot hold, and neither value has one of
    // its own.
    EXPECT_FALSE(stored.contains('?'));
}
