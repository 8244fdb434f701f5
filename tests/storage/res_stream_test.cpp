/*
 * Pins down the byte layout that TRes writes and the way its readers take it back. A record is a
 * 2-byte tag, a 4-byte size and the value, low byte first; the value readers start after tag and
 * size, so the caller reads those two first and passes the size on to the string readers. The
 * middle tests cover reads at the end of the data, malformed lengths and negative counts, where
 * the position must stay predictable. The ResTrace tests attach a line collector to the
 * application and check which reads leave a trace, at which level and in which number format.
 */
#include "storage/resources/res_stream.h"

#include "platform/base/exception.h"
#include "platform/format/format_settings.h"
#include "tests/storage/appl_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace zentra;

namespace {

// Takes ints so that values above 127 can be listed without a narrowing error; each keeps its low
// 8 bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Spells out the 6 bytes before a value independently of the writers under test. For example,
// header(9, 256) gives 9, 0, 0, 1, 0, 0.
QByteArray header(quint16 tag, quint32 size)
{
    return bytes(
        {tag & 0xFF, tag >> 8, int(size & 0xFF), int((size >> 8) & 0xFF), int((size >> 16) & 0xFF), int(size >> 24)});
}

}  // namespace

TEST(ResStream, StringRecordsStoreTheirLayoutAndReadBack)
{
    const QString text300 = QString(300, QLatin1Char('x'));
    const QString greek = QStringLiteral("Καλημέρα");
    const QByteArray greekBytes = bytes({0xCA, 0xE1, 0xEB, 0xE7, 0xEC, 0xDD, 0xF1, 0xE1});
    // The two string forms count their size differently. A short string stores a length byte and
    // at most 255 characters, so 300 characters become size 256. A long string stores no length
    // byte, yet its size is still one more than its text: 301 for 300 characters, and 1 with no
    // bytes at all for an empty one.
    struct Case {
        const char* name;
        bool ansi;
        QString text;
        QByteArray expected;  // the record after its tag
        QString readBack;
    } cases[] = {
        {"empty short", false, QString(), header(9, 1).mid(2) + bytes({0}), QString()},
        {"empty long", true, QString(), header(9, 1).mid(2), QString()},
        {"300 short: cut to 255", false, text300, header(9, 256).mid(2) + bytes({255}) + QByteArray(255, 'x'),
         text300.left(255)},
        {"300 long: whole, size one more", true, text300, header(9, 301).mid(2) + QByteArray(300, 'x'), text300},
        {"code page 1253", false, greek, header(9, 9).mid(2) + bytes({8}) + greekBytes, greek},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRes res;
        c.ansi ? res.WriteAnsiString(9, c.text) : res.WriteString(9, c.text);
        ASSERT_EQ(res.Memory(), bytes({9, 0}) + c.expected);

        res.SetPosition(0);
        // Tag and size must be consumed in this order, since the string readers expect to stand on
        // the first byte after the size.
        ASSERT_EQ(res.ReadWord(), 9);
        const qint32 size = res.ReadLongint();
        EXPECT_EQ(c.ansi ? res.ReadAnsiString(size) : res.ReadString(size), c.readBack);
        EXPECT_EQ(res.Position(), res.Size());
    }
}

TEST(ResStream, NumberRecordsLayout)
{
    TRes res;
    res.Version = 1;  // WriteInt ignores the version: always 4 bytes
    res.WriteInt(7, -5);
    res.WriteLongint(8, 0x01020304);
    res.WriteByte(9, 200);
    res.WriteReal(10, {0x84, 0, 0, 0, 0, 0xA0});
    res.WriteTag(10003);
    res.WriteEndTag();
    EXPECT_EQ(res.Memory(), header(7, 4) + bytes({0xFB, 0xFF, 0xFF, 0xFF}) + header(8, 4) + bytes({4, 3, 2, 1})
                                + header(9, 1) + bytes({200}) + header(10, 6) + bytes({0x84, 0, 0, 0, 0, 0xA0})
                                + bytes({0x13, 0x27, 0, 0}));

    // ReadInt does depend on the version: left at 1, it would take only 2 of the 4 bytes written.
    res.Version = 2;
    // The positions step over the 6-byte headers. The records start at 0, 10, 20 and 27, so their
    // values start at 6, 16, 26 and 33.
    res.SetPosition(6);
    EXPECT_EQ(res.ReadInt(), -5);
    res.SetPosition(16);
    EXPECT_EQ(res.ReadLongint(), 0x01020304);
    res.SetPosition(26);
    EXPECT_EQ(res.ReadByte(), 200);
    res.SetPosition(33);
    // The first byte is the exponent, biased by 129: 0x84 gives 2^3. The last byte holds the sign
    // in its top bit and the leading fraction bits below it: 0xA0 means negative and 1.25, so the
    // value is -1.25 * 8 = -10.
    EXPECT_EQ(res.ReadReal(), -10.0);
    // WriteTag stores the bare word with no size after it, so the end tag follows immediately.
    EXPECT_EQ(res.ReadWord(), 10003);
    EXPECT_EQ(res.ReadWord(), 0);
}

TEST(ResStream, VersionOneReadsTwoByteSignedIntegers)
{
    // A version-1 integer record: size 2 stored by an old writer, then a long value.
    TRes res(header(2, 2) + bytes({0xFE, 0xFF}) + header(3, 4) + bytes({0xFE, 0xFF, 0, 0}));
    res.Version = 1;
    EXPECT_EQ(res.ReadWord(), 2);
    EXPECT_EQ(res.ReadLongint(), 2);
    EXPECT_EQ(res.ReadInt(), -2);
    // 2 bytes of tag, 4 of size and 2 of value. Reading 4 bytes for the value would have swallowed
    // the next record's tag.
    EXPECT_EQ(res.Position(), 8);
    EXPECT_EQ(res.ReadWord(), 3);
    EXPECT_EQ(res.ReadLongint(), 4);
    EXPECT_EQ(res.ReadLongint(), 0xFFFE);  // still 4 bytes in a version-1 stream
    EXPECT_EQ(res.Position(), res.Size());
}

TEST(ResStream, ReadingPastTheEndRaisesReadError)
{
    const std::function<void(TRes&)> reads[] = {
        [](TRes& r) { r.ReadInt(); },
        [](TRes& r) { r.ReadLongint(); },
        [](TRes& r) { r.ReadByte(); },
        [](TRes& r) { r.ReadWord(); },
        [](TRes& r) { r.ReadReal(); },
        [](TRes& r) { r.ReadString(2); },
        [](TRes& r) { r.ReadAnsiString(3); },
        [](TRes& r) { r.ReadVersionByte(); },
        [](TRes& r) { r.ReadKindWord(); },
        // A negative count never moves the position back.
        [](TRes& r) {
            // ReadBuffer raises on a negative count, whereas Read, tested further down, returns 0
            // for one.
            char b[4];
            r.ReadBuffer(b, -1);
        },
        // A size from a hostile file: must fail without trying to hold 2 GB.
        [](TRes& r) { r.ReadAnsiString(0x7FFFFFFF); },
        [](TRes& r) { r.ReadString(0x7FFFFFFF); },
    };
    for (const QByteArray& data : {QByteArray(), bytes({0x7F})}) {
        for (size_t i = 0; i < std::size(reads); ++i) {
            SCOPED_TRACE(testing::Message() << "read " << i << " of " << data.size() << " bytes");
            TRes res(data);
            // Both inputs are read from their very end, so even a one-byte read has nothing left,
            // also when the stream is not empty.
            res.SetPosition(data.size());
            try {
                reads[i](res);
                ADD_FAILURE() << "no read error";
            } catch (const EReadError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Stream read error"));
            }
            // A failed read consumes nothing, whatever size was asked for.
            EXPECT_EQ(res.Position(), data.size());
        }
    }
}

TEST(ResStream, MalformedShortStringsStayInsideTheirRecord)
{
    // The size passed in, not the length byte, decides how far the position moves. With length
    // byte 200 and size 5 only the 4 remaining characters are returned; with length 3 and size 300
    // the text has 3 characters, but all 300 bytes are consumed.
    struct Case {
        const char* name;
        QByteArray record;
        qint32 size;
        QString text;
    } cases[] = {
        {"length byte beyond the size", bytes({200, 'a', 'b', 'c', 'd'}), 5, QStringLiteral("abcd")},
        {"size over 256", bytes({3, 'a', 'b', 'c'}) + QByteArray(296, 'z'), 300, QStringLiteral("abc")},
        {"size 0: nothing", QByteArray(), 0, QString()},
        {"negative size: nothing", QByteArray(), -4, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two extra bytes stand for the next item, the word 0x2711 = 10001, and show whether
        // the reader stopped at the end of its record.
        TRes res(c.record + bytes({0x11, 0x27}));
        EXPECT_EQ(res.ReadString(c.size), c.text);
        EXPECT_EQ(res.Position(), c.record.size());
        EXPECT_EQ(res.ReadWord(), 10001);  // the next item is found where it should be
    }
}

// A negative count from a hostile file reads and writes nothing and never moves the
// position back, whichever reader or writer takes it.
TEST(ResStream, ANegativeCountReadsNothingAndKeepsThePosition)
{
    // The long string's size is one more than its text, so size 1 is an empty string and belongs
    // here too. The smallest qint32 is included because subtracting one from it would overflow.
    const std::function<void(TRes&)> calls[] = {
        [](TRes& r) {
            char b[8] = {};
            EXPECT_EQ(r.Read(b, -3), 0);
        },
        [](TRes& r) { EXPECT_EQ(r.ReadString(-3), QString()); },
        [](TRes& r) { EXPECT_EQ(r.ReadAnsiString(-3), QString()); },
        [](TRes& r) { EXPECT_EQ(r.ReadAnsiString(std::numeric_limits<qint32>::min()), QString()); },
        [](TRes& r) { EXPECT_EQ(r.ReadAnsiString(1), QString()); },
        [](TRes& r) { r.Write("xyz", -2); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(testing::Message() << "call " << i);
        TRes res(bytes({1, 2, 3, 4, 5}));
        // Starting in the middle leaves room to move both ways, so a step back by the negative
        // count would show.
        res.SetPosition(3);
        calls[i](res);
        EXPECT_EQ(res.Position(), 3);
        EXPECT_EQ(res.Memory(), bytes({1, 2, 3, 4, 5}));
        EXPECT_EQ(res.ReadByte(), 4);  // the next item is found where it should be
    }
}

TEST(ResStream, MemoryStreamSemantics)
{
    TRes res;
    // Moving past the end is allowed; the stream grows only when something is written there, here
    // to 3 + 2 = 5 bytes.
    res.SetPosition(3);
    res.Write("ab", 2);  // a gap is zero-filled
    EXPECT_EQ(res.Memory(), QByteArray("\0\0\0ab", 5));
    res.SetPosition(4);
    char buf[4] = {};
    // Only one byte is left after position 4, and Read reports that short count instead of
    // raising.
    EXPECT_EQ(res.Read(buf, 4), 1);
    EXPECT_EQ(buf[0], 'b');
    // The position stood at 5, beyond the new end, and is pulled back to it.
    res.SetSize(2);
    EXPECT_EQ(res.Position(), 2);
    EXPECT_EQ(res.Size(), 2);
}

// Collects the application's trace lines with tracing switched on, so that a test can compare them
// as a list.
class ResTrace : public test::ApplFixture {
protected:
    void SetUp() override
    {
        ApplFixture::SetUp();
        app.SetTraceMemo([this](const QString& line) { lines << line; });
        app.DebugLog = 5;
    }

    QStringList lines;
};

TEST_F(ResTrace, EveryPrimitiveButReadIntTracesAtLevelFive)
{
    TRes res;
    res.WriteTag(10003);
    res.WriteLongint(5, -7);
    res.WriteByte(6, 1);
    res.WriteReal(7, {0x81, 0, 0, 0, 0, 0x40});
    res.WriteString(8, QStringLiteral("Όνομα"));
    res.WriteAnsiString(9, QStringLiteral("x y"));
    res.WriteInt(10, 3);
    res.SetPosition(0);

    // Reads the tag and size of the next record and returns the size. Both reads leave trace lines
    // of their own.
    const auto size = [&res] {
        res.ReadWord();
        return res.ReadLongint();
    };
    EXPECT_EQ(res.ReadWord(), 10003);
    size();
    res.ReadLongint();
    EXPECT_EQ(size(), 1);
    res.ReadByte();
    size();
    res.ReadReal();
    res.ReadString(size());
    res.ReadAnsiString(size());
    size();
    // Taken after size(), whose own two lines would otherwise be counted against ReadInt.
    const qsizetype before = lines.size();
    EXPECT_EQ(res.ReadInt(), 3);
    EXPECT_EQ(lines.size(), before);  // ReadInt writes none

    // The seven writes above left no line, so the first one comes from the first read. The number
    // after the name is the count of bytes read, followed by the value.
    EXPECT_EQ(lines.first(), QStringLiteral("ReadWord 2=10003"));
    EXPECT_TRUE(dailyLog().contains(", msg=ReadWord 2=10003\r\n")) << dailyLog().toStdString();
    // For strings the count is the record's size: five letters and a length byte make 6, and the
    // three characters of "x y" make 4 by the long string's extra one.
    for (const char* expected :
         {"ReadLongint 4=-7", "ReadByte 1=1", "ReadReal 6=1.5", "ReadString 6=Όνομα", "ReadAnsiString 4=x y"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n" << lines.join('\n').toStdString();
}

TEST_F(ResTrace, OtherLevelsTraceNothing)
{
    TRes res(bytes({0x13, 0x27}));
    // Overrides the level 5 set in SetUp. The read itself must still return its value.
    app.DebugLog = 1;
    EXPECT_EQ(res.ReadWord(), 10003);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ResTrace, RealsFollowTheApplicationsNumberFormat)
{
    TRes res(bytes({0x81, 0, 0, 0, 0, 0x40}));  // 1.5
    FormatSettings comma = FormatSettings::invariant();
    comma.decimalSeparator = u',';
    // These settings belong to the application, not to the stream, so they affect how any later
    // real is traced.
    SetAppFormatSettings(comma);
    res.ReadReal();
    // Restored before the check, because the test above expects 1.5 with a point and would fail if
    // the comma stayed in force.
    SetAppFormatSettings(FormatSettings::invariant());
    EXPECT_EQ(lines, QStringList({"ReadReal 6=1,5"}));
}
