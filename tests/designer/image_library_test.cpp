// The user image library file: what is written is read back, texts are cut to 255
// characters, a foreign file's other records and nested objects are passed over, and a
// file record before any key record or a file that ends early is a checked error.

#include "designer/image_library.h"
#include "platform/base/exception.h"
#include "storage/resources/res_stream.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::design;

namespace {

QByteArray bytesOf(const UserImages& library)
{
    TRes res;
    WriteUserImages(res, library);
    return res.Memory();
}

std::vector<UserImage> read(const QByteArray& bytes)
{
    TRes res(bytes);
    return ReadUserImages(res);
}

// Hand-made stream pieces, as another program may have written them.
QByteArray word(quint16 v)
{
    // The byte order is fixed as little-endian whatever the machine: 10000 is 0x2710 and becomes
    // the bytes 10 27.
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}
// A two-byte tag, a four-byte size and then the value. The size lets a reader step over a tag it
// does not know.
QByteArray record(quint16 tag, const QByteArray& value)
{
    QByteArray b = word(tag);
    QByteArray size(4, 0);
    qToLittleEndian(quint32(value.size()), size.data());
    return b + size + value;
}
// One length byte and then the text, so the text may have at most 255 bytes; an empty text is a
// single zero byte.
QByteArray shortString(const QByteArray& text)
{
    return char(text.size()) + text;
}

}  // namespace

TEST(ImageLibrary, WritesTheRecordsInOrderAndReadsThemBack)
{
    UserImages library{"PICS.UI", {{"1", "logo.png"}, {"2", ""}}};
    const QByteArray bytes = bytesOf(library);
    // The expected bytes are put together by hand, so a mistake made alike in writing and reading
    // would still show. The empty file name keeps its record, with a size of 1 for the zero length
    // byte.
    const QByteArray expected = QByteArray(1, 1) + word(10000) + record(1, shortString("1"))
                                + record(2, shortString("logo.png")) + record(1, shortString("2"))
                                + record(2, shortString("")) + word(0);
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    EXPECT_EQ(read(bytes), library.Items);
}

TEST(ImageLibrary, LongTextsAreCutTo255Characters)
{
    // 255 is the most a one-byte length can hold. The key is well past it and the file name just
    // one character past.
    const QString key(300, QChar('k'));
    const std::vector<UserImage> back = read(bytesOf({"L.UI", {{key, QString(256, QChar('f'))}}}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Key, key.left(255));
    EXPECT_EQ(back[0].FileName.size(), 255);
}

TEST(ImageLibrary, AForeignFilesOtherRecordsAndNestedObjectsArePassedOver)
{
    // Two objects, one inside the other, each closed by its own zero word. The inner zero must not
    // end the outer object, and the key record "deep" must not become an image.
    const QByteArray nested = word(10005) + record(3, "abc") + word(10006) + record(1, shortString("deep")) + word(0)
                              + record(9, "z") + word(0);
    // The nested objects stand between key A and its file name, which must still reach A. B has no
    // file record and keeps an empty name.
    const QByteArray bytes = QByteArray(1, 1) + word(10000) + record(7, "xxxx") + record(1, shortString("A")) + nested
                             + record(2, shortString("a.png")) + record(9999, "") + record(1, shortString("B"))
                             + word(0);
    const std::vector<UserImage> back = read(bytes);
    EXPECT_EQ(back, (std::vector<UserImage>{{"A", "a.png"}, {"B", ""}}));
}

TEST(ImageLibrary, BadFilesAreCheckedErrors)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QString error;
    };
    // A valid start, so that each case using it fails for its own reason. The overlong record
    // announces 16 bytes (0x10) but has two.
    const QByteArray head = QByteArray(1, 1) + word(10000);
    const Case cases[] = {
        {"a file record before any key", head + record(2, shortString("a.png")) + word(0), "Range check error"},
        {"no end tag", head + record(1, shortString("A")), "Stream read error"},
        {"a record longer than the file", head + word(5) + QByteArray("\x10\0\0\0", 4) + "ab", "Stream read error"},
        {"an empty file", QByteArray(), "Stream read error"},
    };
    for (const Case& c : cases) {
        try {
            read(c.bytes);
            ADD_FAILURE() << c.what << ": read without an error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.error) << c.what;
        }
    }
}
