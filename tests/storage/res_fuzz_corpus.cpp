// Writes the corpus of the fuzz target fuzz_res_reader with TRes's own writers:
//   test_storage --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzCorpus*'
// Valid files of each shape and the broken files a reader must survive.

#include "storage/resources/res_stream.h"
#include "tests/storage/res_samples.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <map>

using namespace zentra;

namespace {

// A version 1 file that mixes record sizes: a 2-byte integer (FE FF is -2), a 6-byte real, two
// strings under the same tag, one of them empty, and a text of 300 characters, more than a
// one-byte length can count.
QByteArray runStateV1()
{
    TRes res;
    res.WriteVersionByte(1);
    res.WriteKindWord(10000);
    res.WriteHeader(2, 2);  // an old 2-byte integer
    res.Write("\xFE\xFF", 2);
    res.WriteReal(5, {0x84, 0, 0, 0, 0, 0xA0});
    res.WriteAnsiString(6, QStringLiteral("x := 1; σχόλιο"));
    res.WriteAnsiString(6, QString());
    res.WriteString(1, QString(300, QLatin1Char('s')));
    res.WriteEndTag();
    return res.Memory();
}

// Items of unusual size and nesting, which a reader has to pass by their header size or by
// matching end tags. The first two end tags close 10017 and then 10007, so 11002 is again a direct
// child of the root.
QByteArray unknownItems()
{
    TRes res;
    res.WriteVersionByte(4);
    res.WriteKindWord(10000);
    res.WriteHeader(77, 9);
    res.Write("123456789", 9);
    res.WriteKindWord(10007);
    res.WriteKindWord(10017);
    res.WriteHeader(500, 300);
    res.Write(QByteArray(300, 'q').constData(), 300);
    res.WriteEndTag();
    res.WriteEndTag();
    res.WriteKindWord(11002);
    res.WriteInt(2, 3);
    res.WriteEndTag();
    res.WriteEndTag();
    return res.Memory();
}

QByteArray menuV2()
{
    TRes res;
    res.WriteVersionByte(2);
    res.WriteKindWord(20000);
    for (int i = 0; i < 3; ++i) {
        res.WriteKindWord(10003);
        res.WriteString(1, QStringLiteral("Item %1").arg(i));
        res.WriteByte(4, quint8(i));
        res.WriteEndTag();
    }
    res.WriteEndTag();
    return res.Memory();
}

QByteArray deepKnown()
{
    TRes res;
    res.WriteVersionByte(4);
    res.WriteKindWord(10000);
    // Opens 300 objects inside each other, 11002 and 10003 in turn, and closes none, so the data
    // stops with the root and 300 objects still open.
    for (int i = 0; i < 300; ++i)
        res.WriteKindWord(i % 2 ? 10003 : 11002);
    return res.Memory();
}

}  // namespace

// The DISABLED_ prefix keeps normal test runs from writing into the corpus directory.
TEST(ResFuzzCorpus, DISABLED_WriteFuzzCorpus)
{
    const QByteArray form = test::sampleFormFile();
    // The size F0 FF FF FF is -16 as a signed number. The malformed string claims 200 characters
    // (C8) in a record of 5 bytes; its literal is split because `abcd` would otherwise continue
    // the hex escape.
    const std::map<QString, QByteArray> files = {
        {"form_v4.FM", form},
        {"run_state_v1.pr", runStateV1()},
        {"unknown_items.FM", unknownItems()},
        {"menu_v2.MN", menuV2()},
        {"truncated.FM", form.left(form.size() - 5)},
        {"header_only.FM", form.left(3)},
        {"kind_below_10000.FM", QByteArray("\x04\x05\x00\x00\x00", 5)},
        {"huge_record_size.FM", QByteArray("\x04\x10\x27\x05\x00\xF0\xFF\xFF\xFF\x00\x00", 11)},
        {"malformed_short_string.FM", QByteArray("\x04\x10\x27\x01\x00\x05\x00\x00\x00\xC8"
                                                 "abcd\x00\x00",
                                                 16)},
        {"deep_known.FM", deepKnown()},
    };
    for (const auto& [name, bytes] : files) {
        QFile f(QDir::cleanPath(test::fixturePath(QStringLiteral("../fuzz/corpus/fuzz_res_reader/") + name)));
        // Opening for writing replaces an existing file but does not create a missing directory.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write(bytes);
    }
}
