#include "storage/resources/res_reader.h"

#include "platform/base/exception.h"
#include "storage/resources/res_stream.h"
#include "tests/storage/res_samples.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <memory>

using namespace zentra;

namespace {

// What a loader that knows records 1 (string) and 2 (integer) and objects 10003 saw.
struct Seen {
    QStringList items;
};

ResItemHandlers knownHandlers(TRes& res, Seen& seen)
{
    return {
        [&res, &seen](quint16 tag, qint32 size) {
            if (tag == 1)
                seen.items << QStringLiteral("1=") + res.ReadString(size);
            else if (tag == 2)
                seen.items << QStringLiteral("2=%1").arg(res.ReadInt());
            else
                return false;
            return true;
        },
        [&res, &seen](quint16 kind) {
            if (kind != 10003)
                return false;
            seen.items << QStringLiteral("{");
            ReadResObject(res, knownHandlers(res, seen));
            seen.items << QStringLiteral("}");
            return true;
        },
    };
}

QStringList load(TRes& res)
{
    Seen seen;
    ReadResObject(res, knownHandlers(res, seen));
    return seen.items;
}

}  // namespace

TEST(ResReader, UnknownRecordOfSizeNineIsSkippedExactly)
{
    TRes res;
    res.WriteHeader(77, 9);
    res.Write("123456789", 9);
    res.WriteInt(2, 42);
    res.WriteEndTag();
    res.SetPosition(0);
    EXPECT_EQ(load(res), QStringList({"2=42"}));
    EXPECT_EQ(res.Position(), res.Size());
}

TEST(ResReader, UnknownNestedObjectHoldingAnotherIsSkippedWhole)
{
    TRes res;
    res.WriteString(1, QStringLiteral("before"));
    res.WriteKindWord(10007);  // unknown to the loader
    res.WriteInt(2, 1);
    res.WriteKindWord(10017);
    res.WriteString(1, QStringLiteral("inner"));
    res.WriteHeader(500, 300);  // a large unknown record, skipped by its size
    res.Write(QByteArray(300, 'q').constData(), 300);
    res.WriteEndTag();
    res.WriteEndTag();
    res.WriteInt(2, 7);
    res.WriteKindWord(10003);  // known: its own loader reads it
    res.WriteString(1, QStringLiteral("field"));
    res.WriteEndTag();
    res.WriteEndTag();
    const qint64 end = res.Size();
    res.WriteInt(2, 99);  // after the end tag: not read
    res.SetPosition(0);
    EXPECT_EQ(load(res), QStringList({"1=before", "2=7", "{", "1=field", "}"}));
    EXPECT_EQ(res.Position(), end);
}

TEST(ResReader, EveryTruncationOfAValidFileRaisesReadError)
{
    const QByteArray file = test::sampleFormFile();
    for (qsizetype n = 0; n < file.size(); ++n) {
        TRes res(file.left(n));
        EXPECT_THROW(
            {
                res.ReadVersionByte();
                res.ReadKindWord();
                load(res);
            },
            EReadError)
            << "truncated to " << n << " bytes";
    }
    TRes whole(file);
    whole.ReadVersionByte();
    EXPECT_EQ(whole.ReadKindWord(), 10000);
    EXPECT_NO_THROW(load(whole));
    EXPECT_EQ(whole.Position(), whole.Size());
}

TEST(ResReader, HostileSizesAndNestingFailCleanly)
{
    TRes hugeRecord;
    hugeRecord.WriteHeader(5, 0xFFFFFFF0);  // read back as a negative size
    hugeRecord.WriteEndTag();
    hugeRecord.SetPosition(0);
    EXPECT_THROW(load(hugeRecord), EReadError);

    // Known objects nested far too deep: refused before the stack runs out.
    TRes deepKnown;
    for (int i = 0; i < 100000; ++i)
        deepKnown.WriteKindWord(10003);
    deepKnown.SetPosition(0);
    EXPECT_THROW(load(deepKnown), EReadError);

    // Unknown objects nested as deep cost no stack and are skipped.
    TRes deepUnknown;
    for (int i = 0; i < 100000; ++i)
        deepUnknown.WriteKindWord(10009);
    for (int i = 0; i <= 100000; ++i)
        deepUnknown.WriteEndTag();
    deepUnknown.SetPosition(0);
    EXPECT_NO_THROW(load(deepUnknown));
    EXPECT_EQ(deepUnknown.Position(), deepUnknown.Size());
}

TEST(ResReader, KnownObjectsLoadNestedExactlyToTheCap)
{
    // `depth` levels of ReadResObject: the outer object and depth - 1 known ones inside it.
    auto nested = [](int depth) {
        auto res = std::make_unique<TRes>();
        for (int i = 1; i < depth; ++i)
            res->WriteKindWord(10003);
        res->WriteInt(2, 5);
        for (int i = 0; i < depth; ++i)
            res->WriteEndTag();
        res->SetPosition(0);
        return res;
    };
    auto atCap = nested(kMaxResNesting);
    const QStringList items = load(*atCap);
    EXPECT_EQ(items.count(QStringLiteral("{")), kMaxResNesting - 1);
    EXPECT_TRUE(items.contains(QStringLiteral("2=5")));
    EXPECT_EQ(atCap->Position(), atCap->Size());

    auto deeper = nested(kMaxResNesting + 1);
    EXPECT_THROW(load(*deeper), EReadError);
    // The refusal leaves no depth behind: the next file on the thread loads in full.
    auto again = nested(kMaxResNesting);
    EXPECT_NO_THROW(load(*again));
}

TEST(ResReader, RandomBytesEitherLoadOrRaiseReadError)
{
    QRandomGenerator random(20261213);
    for (int round = 0; round < 2000; ++round) {
        QByteArray data(int(random.bounded(64)), Qt::Uninitialized);
        for (char& b : data)
            b = char(random.bounded(256));
        // Small tags are likelier to form records and objects than uniform noise.
        if (data.size() > 3 && round % 2)
            data[2] = char(0x27);
        TRes res(data);
        try {
            res.ReadVersionByte();
            res.ReadKindWord();
            load(res);
            EXPECT_LE(res.Position(), res.Size());
        } catch (const EReadError&) {
        }
    }
}
