/*
 * Checks the command codec against byte strings written by hand and against itself: commands are
 * encoded untyped, as standard0 or as standard1, then decoded and compared. The text holds an
 * optional header, a ten-byte payload length, two flag digits, the payload, a ten-byte count, and
 * a ten-byte start and length per parameter. In standard1, whatever follows byte fifty travels in
 * a frame led by a four-byte size. Malformed input mostly goes through expectRejected, which also
 * checks that the target command is untouched. Later tests call the frame builder and opener
 * directly, and a replaced operator new measures one decode's requests.
 */
#include "comm/command_codec.h"
#include "comm/compressed_frame.h"

#include <ucl/ucl.h>

#include <QList>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <utility>
#include <vector>

using namespace zentra;

namespace {

// The largest single operator-new request made on this thread while watched: the codec's
// tables are std::vectors, so a table sized from an untrusted count shows up here.
thread_local bool g_watchAllocations = false;
// Keeps a maximum, not a sum, so it has to be set back to zero before each watched stretch. Being
// per thread, it ignores what other threads request meanwhile.
thread_local std::size_t g_largestAllocation = 0;

}  // namespace

// Replaces the allocator of the whole test program, which is why it stands outside the unnamed
// namespace. The default array form calls this one, so it is counted too. The memory comes from
// malloc, so both operator delete overloads below have to hand it back with free.
void* operator new(std::size_t size)
{
    if (g_watchAllocations && size > g_largestAllocation)
        g_largestAllocation = size;
    // malloc(0) may return null, which would be taken for exhausted memory here; asking for one
    // byte gives a zero-size request a real pointer.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Appends the parameters in list order through the command's own functions, so payload, starts and
// lengths are built as a real caller builds them. The size is passed explicitly, which keeps zero
// bytes inside a parameter.
TCommand commandOf(const QList<QByteArray>& parameters, int kind = -1)
{
    TCommand command = NewCommand(kind);
    for (const QByteArray& p : parameters)
        AddCommandBytes(command, p.constData(), qint32(p.size()));
    return command;
}

// Parameters are numbered from 1 to count inclusive; index 0 is not a parameter. The result is an
// ordinary list, so its entry 0 is parameter 1.
QList<QByteArray> parametersOf(const TCommand& command)
{
    QList<QByteArray> result;
    for (qint32 i = 1; i <= command.count; ++i)
        result << GetCommandBytes(command, i);
    return result;
}

// Builds the size field of a frame byte by byte, so the result does not depend on the byte order
// of the machine: 5004 is 0x138C and gives 8C 13 00 00.
QByteArray littleEndian32(quint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(v >> (8 * i));
    return out;
}

// Decoding must fail with a format error and leave the target command as it was.
void expectRejected(const QByteArray& message, const char* why)
{
    // The target starts with contents that no tested message carries, and the flags start at 7, a
    // value outside 0 and 1. A decoder that wrote its results before it had checked the whole
    // message would overwrite them and be noticed.
    TCommand target = commandOf({"keep"});
    target.encodingType = QStringLiteral("standard0");
    int reply = 7, queue = 7;
    EXPECT_THROW(DecodeCommand(message, target, reply, queue), ECommandFormatError) << why;
    EXPECT_EQ(parametersOf(target), QList<QByteArray>{"keep"}) << why;
    EXPECT_EQ(target.encodingType, QStringLiteral("standard0")) << why;
    EXPECT_EQ(reply, 7) << why;
}

}  // namespace

TEST(CommandCodec, ExactBytesOfTheBody)
{
    TCommand command = commandOf({"ab", "", "xyz"});
    // Starts count from 1 within the payload "abxyz": "ab" is 1 for 2 bytes, "" is 3 for 0 bytes
    // and "xyz" is 3 for 3 bytes. An empty parameter therefore shares its start with the one after
    // it. The two digits after the payload length are the reply and the queue flag, in that order.
    EXPECT_EQ(EncodeCommand(kEncodingStandard0, QStringLiteral("ACC"), command, 1, 0),
              QByteArray("standard0;ACC;"
                         "         5"
                         "10"
                         "abxyz"
                         "         3"
                         "         1         2"
                         "         3         0"
                         "         3         3"));
    // Encoding also writes to the command it is given: the encoding and the application name used
    // are recorded in it. Tests that encode one command several times see the values of the last
    // call.
    EXPECT_EQ(command.encodingType, kEncodingStandard0);
    EXPECT_EQ(command.applicationName, QStringLiteral("ACC"));

    // Untyped text begins directly with the body: ten bytes of length, two flags, then the
    // payload, of which four bytes fit in the sixteen compared here.
    EXPECT_EQ(EncodeCommand(kEncodingUntyped, QStringLiteral("ACC"), command, 0, 0).left(16),
              QByteArray("         500abxy"));
    // An untyped message has no place for a name, so the "ACC" passed in is dropped and the name
    // recorded by the earlier call is cleared.
    EXPECT_EQ(command.applicationName, QString());
}

TEST(CommandCodec, EmptyCommandHasCountFieldOfNineBlanksAndZero)
{
    // The zeros run together in the expected text: nine blanks and "0" are the payload length,
    // "00" the two flags, and the next nine blanks and "0" the count. That makes 10 + 2 + 10 = 22
    // bytes, the shortest body there is.
    TCommand command = NewCommand(-1);
    EXPECT_EQ(EncodeCommand(kEncodingStandard0, QStringLiteral("A"), command, 0, 0),
              QByteArray("standard0;A;         000         0"));
    // Untyped, an empty payload reads as 0 and so as a typed message: it cannot travel.
    EXPECT_THROW(EncodeCommand(kEncodingUntyped, QString(), command, 0, 0), ECommandFormatError);
    expectRejected("         000         0", "empty untyped");
}

TEST(CommandCodec, Standard1FrameStartsAfterFiftyBytes)
{
    TCommand command = NewCommand(-1);
    // Header "standard1;" + name + ";" and an empty body of 22 bytes: 33 + name length.
    const QString name17(17, QLatin1Char('N'));
    // 10 bytes of "standard1;", 17 of name, 1 for ";" and 22 of body make exactly 50. Nothing is
    // left for a frame, so none is written, not even an empty size field.
    const QByteArray fifty = EncodeCommand(kEncodingStandard1, name17, command, 0, 0);
    EXPECT_EQ(fifty, "standard1;" + QByteArray(17, 'N') + ";         000         0");
    EXPECT_EQ(fifty.size(), 50);

    const QString name18(18, QLatin1Char('N'));
    const QByteArray fiftyOne = EncodeCommand(kEncodingStandard1, name18, command, 0, 0);
    const QByteArray plain = "standard1;" + QByteArray(18, 'N') + ";         000         0";
    ASSERT_EQ(plain.size(), 51);
    // One byte of rest: compression cannot shrink it, so it is stored raw behind N = 0.
    EXPECT_EQ(fiftyOne, plain.left(50) + littleEndian32(0) + "0");

    // Both sides of the boundary have to decode alike: the message that ends at byte fifty has no
    // frame, while the other has a frame that holds the last digit of the count.
    for (const QByteArray& message : {fifty, fiftyOne}) {
        TCommand decoded;
        int reply = -1, queue = -1;
        DecodeCommand(message, decoded, reply, queue);
        EXPECT_EQ(decoded.encodingType, kEncodingStandard1);
        EXPECT_EQ(decoded.count, 0);
        EXPECT_EQ(reply, 0);
    }
}

TEST(CommandCodec, Standard1CompressesTheRest)
{
    TCommand command = commandOf({QByteArray(5000, 'a'), "tail"});
    // The payload length is 5000 + 4 = 5004, written in clear because it lies within the first
    // fifty bytes. The size bound of 500 shows that the run of equal bytes was compressed.
    const QByteArray message = EncodeCommand(kEncodingStandard1, QStringLiteral("SHOP"), command, 1, 0);
    EXPECT_LT(message.size(), 500);
    EXPECT_TRUE(message.startsWith("standard1;SHOP;      5004"));
    const QByteArray standard0 = EncodeCommand(kEncodingStandard0, QStringLiteral("SHOP"), command, 1, 0);
    // "standard0" and "standard1" are both nine characters long, so exchanging them moves no other
    // byte. The frame's size field has to give the length of this plain rest, not that of the
    // compressed stream.
    const QByteArray rest = ("standard1" + standard0.mid(9)).mid(50);
    EXPECT_EQ(message.mid(50, 4), littleEndian32(quint32(rest.size())));
}

TEST(CommandCodec, AStoredRestHasItsZeroLengthFieldAtByteFifty)
{
    // Names that end the header early and late, payloads that end before byte fifty, cross
    // it or run far past it: a stored message is the plain one with four zero bytes at 50.
    for (const int nameLength : {1, 20, 38}) {
        for (const qsizetype payload : {0, 3, 20, 40, 5000}) {
            SCOPED_TRACE(testing::Message() << "name " << nameLength << ", payload " << payload);
            const QString name(nameLength, u'N');
            TCommand command = commandOf({QByteArray(payload, 'p'), "tail"});
            // The last argument is the size from which compressing is tried. 1 << 30 lies far
            // above any message here, so each rest is stored as it is.
            const QByteArray message = EncodeCommand(kEncodingStandard1, name, command, 1, 0, 1 << 30);
            const QByteArray standard0 = EncodeCommand(kEncodingStandard0, name, command, 1, 0);
            // The smallest text here, a name of 1 and an empty first parameter, has 12 bytes of
            // header and 66 of body, 78 in all. Each combination thus runs past byte fifty and
            // gets the four zero bytes.
            QByteArray expected = "standard1" + standard0.mid(9);
            if (expected.size() > 50)
                expected.insert(50, 4, '\0');
            EXPECT_EQ(message, expected);
            TCommand decoded;
            int reply = 0, queue = 0;
            DecodeCommand(message, decoded, reply, queue);
            EXPECT_EQ(decoded.payload, command.payload);
        }
    }
}

TEST(CommandCodec, ApplicationNameOfFortyCharactersDoesNotFitStandard1)
{
    TCommand command = commandOf({"p"});
    // With 39 characters the closing ";" is at offset 10 + 39 = 49, the last of the fifty plain
    // bytes. One character more moves it to offset 50, into the frame, where the name can no
    // longer be delimited before the frame is opened.
    const QString name39(39, QLatin1Char('A'));
    const QByteArray ok = EncodeCommand(kEncodingStandard1, name39, command, 1, 0);
    TCommand decoded;
    int reply = 0, queue = 0;
    DecodeCommand(ok, decoded, reply, queue);
    EXPECT_EQ(decoded.applicationName, name39);

    const QString name40(40, QLatin1Char('A'));
    EXPECT_THROW(EncodeCommand(kEncodingStandard1, name40, command, 1, 0), ECommandFormatError);
    // Such a message made by hand: its second ";" lies in the compressed part.
    const QByteArray text =
        "standard1;" + QByteArray(40, 'A') + ";" + EncodeCommand(kEncodingUntyped, QString(), command, 1, 0);
    expectRejected(text.left(50) + BuildCompressedFrame(text.mid(50)), "40-character name");
    // "standard0" carries it, and refuses a name holding ";".
    EXPECT_NO_THROW(EncodeCommand(kEncodingStandard0, name40, command, 1, 0));
    EXPECT_THROW(EncodeCommand(kEncodingStandard0, QStringLiteral("A;B"), command, 1, 0), ECommandFormatError);
    EXPECT_THROW(EncodeCommand(QStringLiteral("standard2"), QStringLiteral("A"), command, 1, 0), ECommandFormatError);
}

// A message's text is held to kMaxCommandMessageSize bytes whatever limit a receiver passes:
// a text of exactly that size decodes whole, one byte more is refused and leaves the command
// as it was. A compressed message is held to it by the text it opens to, so a small message
// cannot open to more.
TEST(CommandCodec, ATextOfTheMostBytesDecodesWholeAndOneByteMoreIsRefused)
{
    const QString application = QStringLiteral("SHOP");
    // The bytes of the text beside its one parameter ("standard0" and "standard1" are as long).
    TCommand probe = commandOf({QByteArray(1, 'p')});
    // Every field beside the payload has a fixed width, so the overhead does not grow with the
    // parameter. For "SHOP" it is 15 bytes of header, 12 of length and flags, 10 of count and 20
    // of table: 57.
    const qsizetype around = EncodeCommand(kEncodingStandard0, application, probe, 1, 0).size() - 1;
    // The third case passes a receiver limit of four times this size and still expects a refusal:
    // the argument can lower the bound but not raise it. The encoder does build a text one byte
    // too long, so the refusal tested is the decoder's.
    const qsizetype most = kMaxCommandMessageSize;
    const struct {
        const QString& encoding;
        qsizetype textBytes;
        qsizetype receiverLimit;
    } cases[] = {
        {kEncodingStandard0, most, most},         {kEncodingStandard0, most + 1, most},
        {kEncodingStandard0, most + 1, 4 * most}, {kEncodingStandard1, most, most},
        {kEncodingStandard1, most + 1, most},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoding.toStdString() << ", " << c.textBytes << " bytes, limit "
                                        << c.receiverLimit);
        const qsizetype parameterBytes = c.textBytes - around;
        QByteArray message;
        {
            // The inner block releases the parameter and the command before decoding, so their
            // large buffers are not held beside the decoded text.
            QByteArray parameter(parameterBytes, 'p');
            // A different last byte shows that the text was read to its end; with equal bytes
            // throughout, a shifted read of the right length would look the same.
            parameter.back() = 'q';
            TCommand command = commandOf({parameter});
            message = EncodeCommand(c.encoding, application, command, 1, 0);
        }
        if (c.encoding == kEncodingStandard0) {
            ASSERT_EQ(message.size(), c.textBytes);
        } else {
            // The small size proves that the transmitted length cannot be what refuses the
            // oversized case. The limit has to be applied to the size the frame opens to.
            ASSERT_LT(message.size(), 1024 * 1024);  // it opens to the whole text
        }
        TCommand target = commandOf({"keep"});
        int reply = 7, queue = 7;
        if (c.textBytes <= most) {
            DecodeCommand(message, target, reply, queue, c.receiverLimit);
            ASSERT_EQ(target.count, 1);
            const QByteArray read = GetCommandBytes(target, 1);
            EXPECT_EQ(read.size(), parameterBytes);
            EXPECT_EQ(read.front(), 'p');
            EXPECT_EQ(read.back(), 'q');
            EXPECT_EQ(reply, 1);
            continue;
        }
        EXPECT_THROW(DecodeCommand(message, target, reply, queue, c.receiverLimit), ECommandFormatError);
        EXPECT_EQ(parametersOf(target), QList<QByteArray>{"keep"});
        EXPECT_EQ(reply, 7);
    }
}

TEST(CommandCodec, RoundTripsInEveryEncoding)
{
    QList<QByteArray> many;
    for (int i = 0; i < 1500; ++i)
        many << QByteArray::number(i * 7919);
    // The second list holds what would upset a text reader: an empty parameter, a zero byte, ";"
    // and line ends, 300 blanks like those that pad fields, and bytes above 127. Parameters are
    // cut out by start and length alone, so none of these may act as a separator. The zero byte is
    // why that literal is given its length of 6.
    const QList<QList<QByteArray>> contents = {
        {"x"},
        {"agent_execute", "", QByteArray("\0\x01\xFF;\r\n", 6), QByteArray(300, ' '), "\xCA\xE1\xEB\xE7"},
        many,
    };
    struct Flags {
        int reply, queue;
    };
    for (const QString& encoding : {kEncodingUntyped, kEncodingStandard0, kEncodingStandard1}) {
        for (const auto& parameters : contents) {
            for (Flags flags : {Flags{0, 0}, Flags{1, 0}, Flags{0, 1}}) {
                TCommand command = commandOf(parameters, 1002);
                const QByteArray message =
                    EncodeCommand(encoding, QStringLiteral("Αποθήκη"), command, flags.reply, flags.queue);
                // The decoded command starts with another kind and the flags at -1, so values left
                // over from before the call cannot pass for decoded ones.
                TCommand decoded = NewCommand(1);
                int reply = -1, queue = -1;
                DecodeCommand(message, decoded, reply, queue);
                const QString where = encoding + QStringLiteral(" with %1 parameters").arg(command.count);
                EXPECT_EQ(decoded.encodingType, encoding) << where.toStdString();
                EXPECT_EQ(decoded.applicationName,
                          encoding == kEncodingUntyped ? QString() : QStringLiteral("Αποθήκη"));
                EXPECT_EQ(decoded.count, command.count) << where.toStdString();
                EXPECT_EQ(parametersOf(decoded), parametersOf(command)) << where.toStdString();
                EXPECT_EQ(decoded.payloadLength, command.payload.size());
                // Slot 0 of the tables is unused because parameters count from 1, hence one more
                // than the count. Equality also shows that decoding reserves no spare room.
                EXPECT_EQ(decoded.capacity(), command.count + 1);
                EXPECT_EQ(reply, flags.reply);
                EXPECT_EQ(queue, flags.queue);
            }
        }
    }
}

// A message written in runs is the encoder's bytes, from whatever offset the transport
// asks: around the stored frame's field after byte 50, inside the payload and the table.
TEST(CommandCodec, MessageInRunsIsTheEncodersBytesFromAnyOffset)
{
    // The 6000 values make a table of 120000 bytes, so a message is long enough for offsets deep
    // inside it. The 4000 empty parameters give no payload at all: their table starts at byte 15 +
    // 12 + 10 = 37 and itself crosses byte fifty.
    QList<QByteArray> values, empties;
    for (int i = 0; i < 6000; ++i)
        values << QByteArray::number(i * 7919) + "_ds_5";
    for (int i = 0; i < 4000; ++i)
        empties << QByteArray();
    TCommand negative = commandOf(values);
    // Only the two encoders are compared here and nothing is decoded, so a length that a decoder
    // refuses can be used. Both have to spell the negative number the same way.
    negative.lengths[7] = -1;
    struct Case {
        const char* name;
        QString encoding;
        TCommand command;
        qsizetype compressFrom;
    };
    const Case cases[] = {
        {"small, held whole", kEncodingStandard1, commandOf({"ok", "1"}, 1), kCompressNoFrame},
        {"stored page", kEncodingStandard1, commandOf(values, 1), kCompressNoFrame},
        {"stored, payload under 50 bytes", kEncodingStandard1, commandOf(empties), kCompressNoFrame},
        {"compressed", kEncodingStandard1, commandOf(values, 1), kCompressEveryFrame},
        {"standard0", kEncodingStandard0, commandOf(values, 1), kCompressEveryFrame},
        {"untyped", kEncodingUntyped, commandOf(values, 1), kCompressEveryFrame},
        {"a negative length", kEncodingStandard0, negative, kCompressNoFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EncodeCommand records encoding and name in its command, so it gets a copy and leaves the
        // case, which is const, as it is for the call in runs.
        TCommand copy = c.command;
        const QByteArray expected = EncodeCommand(c.encoding, QStringLiteral("DEMO"), copy, 0, 0, c.compressFrom);
        const TCommandMessage message =
            EncodeCommandMessage(c.encoding, QStringLiteral("DEMO"), c.command, 0, 0, c.compressFrom);
        ASSERT_EQ(message.Size(), expected.size());
        EXPECT_EQ(message.Bytes(), expected);
        const qsizetype n = expected.size();
        // Offset 49 is the last byte before the frame, 50 its first, 52 the middle of the size
        // field and 54 the first byte behind it. In an uncompressed message n - 21 begins one byte
        // before the last table entry of 20 bytes, and n - 20 * 1024 - 7 begins inside an entry of
        // the long tables. At n nothing is left and the tail has to be empty.
        for (const qsizetype offset : {qsizetype(1), qsizetype(49), qsizetype(50), qsizetype(52), qsizetype(54),
                                       qsizetype(55), n / 3, n - 20 * 1024 - 7, n - 21, n - 1, n}) {
            // The small message is 80 bytes long, so n - 20 * 1024 - 7 is negative there and is
            // skipped.
            if (offset < 0 || offset > n)
                continue;
            QByteArray tail;
            message.WriteFrom(offset, [&](const char* data, qsizetype size) {
                tail.append(data, size);
                return true;
            });
            EXPECT_EQ(tail, expected.mid(offset)) << "from " << offset;
        }
        // A writer that fails stops the writing at once.
        int calls = 0;
        // The comma expression counts the call and then returns false, so a second call after the
        // failure would show as 2.
        EXPECT_FALSE(message.WriteFrom(0, [&](const char*, qsizetype) { return ++calls, false; }));
        EXPECT_EQ(calls, 1);
    }
    TCommand refused = commandOf({"x"});
    EXPECT_THROW(EncodeCommandMessage(kEncodingStandard1, QStringLiteral("A;B"), refused, 0, 0), ECommandFormatError);
}

// A message handed over decodes as one that is only read, whatever its encoding, and a
// stored frame's payload is the message's own bytes, not a copy.
TEST(CommandCodec, MessageHandedOverDecodesInPlace)
{
    QList<QByteArray> values;
    for (int i = 0; i < 3000; ++i)
        values << QByteArray::number(i * 7919) + "_ds_5";
    struct Case {
        const char* name;
        QString encoding;
        QList<QByteArray> parameters;
        qsizetype compressFrom;
    };
    const Case cases[] = {
        {"stored", kEncodingStandard1, values, kCompressNoFrame},
        {"stored, name up to byte 49", kEncodingStandard1, values, kCompressNoFrame},
        {"compressed", kEncodingStandard1, values, kCompressEveryFrame},
        {"short", kEncodingStandard1, {"ok"}, kCompressNoFrame},
        {"standard0", kEncodingStandard0, values, kCompressNoFrame},
        {"untyped", kEncodingUntyped, values, kCompressNoFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The long name is chosen by the "49" in the case's label, so rewording that label would
        // silently drop the case. With 39 characters the closing ";" is at offset 49, directly
        // before the frame.
        const QString application = QString(c.name).contains("49") ? QString(39, u'N') : QStringLiteral("Αποθήκη");
        TCommand command = commandOf(c.parameters, 1);
        const QByteArray message = EncodeCommand(c.encoding, application, command, 1, 0, c.compressFrom);
        TCommand read, handed;
        int readReply = -1, readQueue = -1, handedReply = -1, handedQueue = -1;
        DecodeCommand(message, read, readReply, readQueue);
        // Built from pointer and size, this is a deep copy. A plain copy would share its buffer
        // with message, and the handed-over bytes would not belong to the decoder alone.
        QByteArray owned(message.constData(), message.size());
        const char* const ownedBytes = owned.constData();
        // Moving a QByteArray passes its buffer on without relocating it, so ownedBytes stays a
        // valid mark for the address check below as long as the decoded payload holds that buffer.
        DecodeCommand(std::move(owned), handed, handedReply, handedQueue);
        EXPECT_EQ(parametersOf(handed), parametersOf(read));
        EXPECT_EQ(handed.encodingType, read.encodingType);
        EXPECT_EQ(handed.applicationName, read.applicationName);
        EXPECT_EQ(handed.payloadLength, read.payloadLength);
        EXPECT_EQ(handedReply, 1);
        EXPECT_EQ(handedQueue, 0);
        // The address check is limited to stored standard1 frames with many parameters; the
        // single-parameter case and the other encodings are compared by content alone.
        if (c.compressFrom == kCompressNoFrame && c.encoding == kEncodingStandard1 && c.parameters.size() > 1) {
            EXPECT_GE(handed.payload.constData(), ownedBytes);
            EXPECT_LT(handed.payload.constData(), ownedBytes + message.size());
        }
    }
    // Refused as the message that is only read is.
    TCommand command = commandOf(values, 1);
    QByteArray broken = EncodeCommand(kEncodingStandard1, QStringLiteral("APP"), command, 1, 0, kCompressNoFrame);
    broken.replace(13, 1, "X");  // the ";" after the name gone
    TCommand out;
    int reply = 0, queue = 0;
    // The temporary selects the form that takes the message over, std::as_const the one that only
    // reads it. Both have to refuse the same bytes.
    EXPECT_THROW(DecodeCommand(QByteArray(broken), out, reply, queue), ECommandFormatError);
    EXPECT_THROW(DecodeCommand(std::as_const(broken), out, reply, queue), ECommandFormatError);
}

TEST(CommandCodec, EveryTruncationIsRejected)
{
    // The empty third parameter matters here: cuts within its table entry remove fields but no
    // payload, and have to be refused as well.
    TCommand command = commandOf({"ExecuteQuery", QByteArray(200, 'q'), "", "5"}, 1);
    for (const QString& encoding : {kEncodingUntyped, kEncodingStandard0, kEncodingStandard1}) {
        const QByteArray message = EncodeCommand(encoding, QStringLiteral("APP"), command, 1, 0);
        // Starts at 0, the empty message, and stops one byte short of the whole, so the cuts pass
        // through header, flags, payload, count and table, and in standard1 through the frame's
        // size field.
        for (qsizetype size = 0; size < message.size(); ++size) {
            TCommand target;
            int reply = 0, queue = 0;
            EXPECT_THROW(DecodeCommand(message.left(size), target, reply, queue), ECommandFormatError)
                << encoding.toStdString() << " cut to " << size << " of " << message.size();
        }
    }
}

TEST(CommandCodec, MalformedBodiesAreRejected)
{
    const QByteArray head = "standard0;APP;";
    // The rows with a payload length of -1 and -2 are built to the byte. Were -1 accepted, the
    // count would be read from 12 - 1 = 11, where exactly ten zeros remain of the 21 bytes; for -2
    // it would be read from 10, the last ten of 20 bytes. Both would end as a valid empty command,
    // so the sign itself has to be refused. In the row "parameter runs past the payload", start 2
    // with length 3 needs four bytes where there are three.
    const struct {
        QByteArray body;
        const char* why;
    } cases[] = {
        {"         3x0abc         1         1         3", "reply flag not a digit"},
        {"         3 0abc         1         1         3", "blank flag"},
        {"       abc00abc         1         1         3", "payload length not a number"},
        {"        -300abc         1         1         3", "negative payload length"},
        {"9999999999"
         "00abc         1         1         3",
         "payload length beyond the message"},
        {"         300abc9999999999", "count beyond the message"},
        {"         300abc      2000" + QByteArray(40, ' '), "count beyond the table"},
        {"         300abc        -1", "negative count"},
        {"         300abc         1         2         3", "parameter runs past the payload"},
        {"         300abc         1         0         1", "start before the payload"},
        {"         300abc         1         5         0", "start beyond the payload"},
        {"         300abc         1         1        -1", "negative length"},
        {"         300abc         1        1x         3", "start not a number"},
        // Each of these reads as a whole, valid message once its refused field is let through.
        {"        -100000000000", "payload length -1"},
        {"        -20000000000", "payload length -2"},
        {"          00         0", "payload length of blanks only"},
        {"         -00         0", "payload length of a minus only"},
        {"         +00         0", "payload length of a plus only"},
        {"         300abc          ", "count of blanks only"},
        {"         300abc         -", "count of a sign only"},
        {"         300abc         1         1         -", "length of a sign only"},
        {"         300abc         1         1          ", "length of blanks only"},
    };
    for (const auto& c : cases)
        expectRejected(head + c.body, c.why);

    // The same table with a valid start is accepted, also an empty parameter at the end.
    TCommand target;
    int reply = 0, queue = 0;
    // Start 4 with length 0 is one past the three payload bytes and is the highest start allowed;
    // start 5 with length 0 is refused above.
    DecodeCommand(head + "         300abc         2         1         3         4         0", target, reply, queue);
    EXPECT_EQ(parametersOf(target), (QList<QByteArray>{"abc", ""}));

    // These fail before the body is looked at, though the body in them is a valid empty one: the
    // name is unknown, no ";" ends it, or the second ";" comes only at offset 105.
    expectRejected("standard7;APP;         000         0", "unknown encoding");
    expectRejected("standard0APP         000         0", "no header");
    expectRejected("standard0;" + QByteArray(95, 'A') + ";         000         0", "name beyond the header window");
    expectRejected(QByteArray(), "empty message");
}

// The fields of the parameter table in every spelling a sender may use: blanks, zeros or a
// sign before the digits; a byte just outside the digits anywhere in the field is refused.
TEST(CommandCodec, TableFieldsReadInEverySpelling)
{
    const QByteArray head = "standard0;APP;         300abc         1";
    // "/" and ":" are the characters directly below "0" and above "9", so they catch a digit check
    // that is off by one. 0xb3 is "3" with the top bit set, which a check that masks that bit
    // would let through. Blanks may stand before the number but not within or after it. The
    // literal with the zero byte is split because "\0" followed by digits would be read as one
    // longer octal escape.
    const struct {
        QByteArray start, length;
        bool read;
    } cases[] = {
        {"         1", "         3", true},
        {"  00000001", "  00000003", true},
        {"0000000001", "0000000003", true},
        {" 000000001", "   0000003", true},
        {"        +1", "  +0000003", true},
        {"+000000001", "        +3", true},
        {"  0000000/", "         3", false},
        {"  000:0001", "         3", false},
        {"  /0000001", "         3", false},
        {"         1", "  00000:03", false},
        {"  1 000000", "         3", false},
        {"  1      1", "         3", false},
        {QByteArray("  \0"
                    "0000001",
                    10),
         "         3", false},
        {"         1", "        3 ", false},
        {"         1", "  \xb3\xb3\xb3\xb3\xb3\xb3\xb3\xb3", false},
    };
    for (const auto& c : cases) {
        const QByteArray message = head + c.start + c.length;
        if (!c.read) {
            // The joined label is a temporary that lives until the call returns, so it has to be
            // built inside the call. Where a field holds a zero byte, the printed label ends
            // there.
            expectRejected(message, (c.start + "|" + c.length).constData());
            continue;
        }
        TCommand target;
        int reply = 0, queue = 0;
        DecodeCommand(message, target, reply, queue);
        EXPECT_EQ(parametersOf(target), QList<QByteArray>{"abc"}) << (c.start + "|" + c.length).constData();
    }
}

// Starts and lengths of eight digits, the widest the table reads eight bytes at a time,
// come back exactly.
TEST(CommandCodec, StartsAndLengthsOfEightDigitsRoundTrip)
{
    const QByteArray large(12345678, 'a');
    // The starts add up to 1, 1 + 12345678 = 12345679, then 12345682 after the three bytes of
    // "end", and 12345682 again because the third parameter is empty. In the last entries a field
    // of eight digits thus stands beside one of a single digit and one of seven.
    TCommand command = commandOf({large, "end", "", large.left(9876543)});
    const QByteArray message = EncodeCommand(kEncodingStandard0, QStringLiteral("APP"), command, 0, 0);
    ASSERT_TRUE(message.endsWith("         1  12345678  12345679         3  12345682         0  12345682   9876543"));
    TCommand decoded;
    int reply = 0, queue = 0;
    DecodeCommand(message, decoded, reply, queue);
    ASSERT_EQ(decoded.count, 4);
    EXPECT_EQ(GetCommandLength(decoded, 1), 12345678);
    EXPECT_EQ(GetCommandBytes(decoded, 2), "end");
    EXPECT_EQ(decoded.starts[3], 12345682);
    EXPECT_EQ(GetCommandLength(decoded, 4), 9876543);
    EXPECT_EQ(GetCommandBytes(decoded, 4), large.left(9876543));
}

TEST(CommandCodec, BadCompressedFramesAreRejected)
{
    TCommand command = commandOf({QByteArray(3000, 'z'), "end"}, 1);
    const QByteArray message = EncodeCommand(kEncodingStandard1, QStringLiteral("APP"), command, 1, 0);
    const QByteArray prefix = message.left(50);
    const QByteArray stream = message.mid(54);
    // Two bytes of the size field are enough: the text has 3079 bytes, so 3029 follow byte fifty,
    // well below 65536. The masks keep a char with its top bit set, such as the low byte 0xD5
    // here, from becoming negative.
    const quint32 expanded = quint32(message.mid(50, 4).at(0) & 0xFF) | quint32(quint8(message.at(51))) << 8;

    // The size field has to match exactly what the stream opens to; one byte either way is
    // refused. The stream must also end where the message ends, so added bytes are refused even
    // when they are a complete stream themselves.
    expectRejected(prefix + littleEndian32(expanded + 1) + stream, "declared size too large");
    expectRejected(prefix + littleEndian32(expanded - 1) + stream, "declared size too small");
    expectRejected(prefix + littleEndian32(0xFFFFFFFFu) + stream, "declared size beyond the limit");
    expectRejected(prefix + littleEndian32(expanded) + stream.left(stream.size() / 2), "stream cut short");
    expectRejected(prefix + littleEndian32(expanded) + QByteArray(stream.size(), '\xFF'), "garbage stream");
    expectRejected(prefix + "\x01\x02", "frame of two bytes");
    expectRejected(message.left(50 + 3), "frame of three bytes");
    expectRejected(prefix + littleEndian32(expanded) + stream + "x", "a byte after the end of the stream");
    expectRejected(prefix + littleEndian32(expanded) + stream + stream, "a second stream after the first");

    // The unchanged message decodes, which shows that the refusals above come from the alterations
    // and not from the message they started with.
    TCommand target;
    int reply = 0, queue = 0;
    DecodeCommand(message, target, reply, queue);
    EXPECT_EQ(parametersOf(target), parametersOf(command));
}

TEST(CommandCodec, Standard1NameEndingAtByteFiftyIsRejected)
{
    // The name's ";" is byte 50, the first of the frame: it must be read as the frame's
    // declared size, never as the end of the name. The rest is made to expand to 59 bytes
    // mod 256 so the frame's first byte is ";" while the rest still decodes as a body.
    TCommand command = commandOf({QByteArray(272, 'a')});
    // The untyped body is 10 + 2 + 272 + 10 + 20 = 314 bytes, 315 with the ";" in front. 315 - 256
    // = 59, the code of ";", and the size field puts its lowest byte first. Another parameter
    // length would break this, which the assertions below would report.
    const QByteArray rest = ";" + EncodeCommand(kEncodingUntyped, QString(), command, 1, 0);
    ASSERT_EQ(rest.size() % 256, 59);
    const QByteArray frame = BuildCompressedFrame(rest);
    ASSERT_EQ(frame.at(0), ';');
    const QByteArray message = "standard1;" + QByteArray(40, 'A') + frame;
    ASSERT_EQ(message.indexOf(';', 10), 50);
    expectRejected(message, "name ending at byte 50");
}

TEST(CommandCodec, HugeParameterCountInAShortMessageAllocatesNoTable)
{
    // The message stops directly after the count, with no table at all. The decoder has to compare
    // the count with the bytes left before it sizes anything by it.
    const QByteArray message =
        "standard0;APP;         300abc" + QByteArray::number(kMaxCommandParameters).rightJustified(10, ' ');
    g_largestAllocation = 0;
    // Watching covers just the target and the decode. It has to be switched off again before the
    // result is read, and the EXPECT in between does not leave the test on failure, so the flag
    // cannot stay set for later tests.
    g_watchAllocations = true;
    TCommand target;
    int reply = 0, queue = 0;
    EXPECT_THROW(DecodeCommand(message, target, reply, queue), ECommandFormatError);
    g_watchAllocations = false;
    EXPECT_LT(g_largestAllocation, std::size_t(64 * 1024));
}

TEST(CompressedFrame, OpensWhatItBuilds)
{
    // The last argument of the opener is the most bytes the frame may open to, here 1 MiB, not the
    // size expected.
    for (const QByteArray& rest : {QByteArray("x"), QByteArray(10000, '\0'), QByteArray("abcdefgh").repeated(100)}) {
        const QByteArray frame = BuildCompressedFrame(rest);
        EXPECT_EQ(OpenCompressedFrame(frame.constData(), frame.size(), 1 << 20), rest);
    }
    // A frame too short for its size field gives an empty result instead of an exception. In a
    // command message the same three bytes are refused by the decoder.
    EXPECT_EQ(OpenCompressedFrame("\0\0\0", 3, 100), QByteArray());
    const QByteArray big = BuildCompressedFrame(QByteArray(5000, '\0'));
    EXPECT_THROW(OpenCompressedFrame(big.constData(), big.size(), 4999), ECommandFormatError);
}

TEST(CompressedFrame, OpensAStreamOfAnyLevelAndMatchOffset)
{
    // How strongly a sender compresses is its own choice: the one decompressor opens the
    // stream of every level and window, so peers that still compress at the strongest
    // setting and this side read each other.
    QByteArray rest;
    // Rows that resemble each other but differ in their numbers give matches at many distances, so
    // the two window sizes have something to act on.
    for (int n = 0; n < 3000; ++n)
        rest += "row " + QByteArray::number(n) + ";" + QByteArray::number(n % 97 * 1.25) + ";Item";
    ASSERT_EQ(ucl_init(), UCL_E_OK);
    for (const int level : {1, 4, 7, 10}) {
        for (const ucl_uint offset : {ucl_uint(4 * 1024), ucl_uint(128 * 1024)}) {
            ucl_compress_config_t config;
            // UCL takes a field with all bits set as "use the default", so after this just
            // max_offset departs from the library's own settings.
            std::memset(&config, 0xff, sizeof config);
            config.max_offset = offset;
            // Input that does not compress can grow, so the buffer is larger than the text by a
            // quarter and 256 bytes; the first four bytes are kept free for the size field.
            QByteArray frame(4 + rest.size() + rest.size() / 4 + 256, '\0');
            ucl_uint size = ucl_uint(frame.size() - 4);
            ASSERT_EQ(ucl_nrv2b_99_compress(reinterpret_cast<const ucl_bytep>(rest.constData()), ucl_uint(rest.size()),
                                            reinterpret_cast<ucl_bytep>(frame.data() + 4), &size, nullptr, level,
                                            &config, nullptr),
                      UCL_E_OK);
            frame.resize(4 + qsizetype(size));
            // The frame is put together by hand because BuildCompressedFrame does not let the
            // caller choose level or window. The field holds the size of the opened text, lowest
            // byte first.
            for (int i = 0; i < 4; ++i)
                frame[i] = char((rest.size() >> (8 * i)) & 0xFF);
            EXPECT_EQ(OpenCompressedFrame(frame.constData(), frame.size(), 1 << 20), rest)
                << "level " << level << ", offset " << offset;
        }
    }
}

TEST(CompressedFrame, FramesBuiltOnManyThreadsAtOnceOpenToTheirBytes)
{
    // The compressor's work memory is kept per thread between frames: threads compressing at
    // once, each message of another size than its last, must never share or outgrow it.
    std::vector<std::thread> threads;
    // The threads only count their mismatches and the main thread does the check. The counter is
    // captured by reference, so the joins have to come before it is read and before it goes out of
    // scope.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 12; ++i) {
                QByteArray rest;
                // Within a thread, i * 7 % 12 takes each value from 0 to 11 once, so the twelve
                // frames all differ in row count, from 1 to 4401, and jump up and down: thread 0
                // begins with 1, 2801, 801. The t * 3 shifts the order, so the threads handle
                // different sizes at the same step.
                const int rows = (i * 7 + t * 3) % 12 * 400 + 1;
                for (int n = 0; n < rows; ++n)
                    rest += "thread " + QByteArray::number(t) + " row " + QByteArray::number(n % (i + 5)) + ";";
                const QByteArray frame = BuildCompressedFrame(rest);
                if (OpenCompressedFrame(frame.constData(), frame.size(), 8 << 20) != rest)
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(CompressedFrame, BytesThatDoNotCompressAreStoredAsTheyAre)
{
    QByteArray noise(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    // A fixed seed makes the noise the same in each run. The state wraps modulo 2^32, and the top
    // byte is taken because the low bits of such a generator repeat after short periods.
    quint32 state = 12345;
    for (char& c : noise) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    QByteArray text;
    while (text.size() < noise.size())
        text += "SELECT CODE, NAME FROM ITEMS WHERE ID = " + QByteArray::number(text.size() % 9973) + "\n";
    struct Case {
        const char* what;
        QByteArray rest;
        bool stored;
    };
    // Half noise, half text: the samples show it pays to compress the whole.
    const QByteArray mixed = noise.left(noise.size() / 2) + text.left(noise.size() / 2);
    for (const Case& c : {Case{"noise", noise, true}, Case{"text", text, false}, Case{"half and half", mixed, false},
                          Case{"short noise", noise.left(1000), true}}) {
        SCOPED_TRACE(c.what);
        const QByteArray frame = BuildCompressedFrame(c.rest);
        // A size of zero marks a stored rest. It cannot be confused with a compressed one here,
        // since none of the four inputs is empty and a compressed frame carries the opened size in
        // that place.
        EXPECT_EQ(frame.left(4) == QByteArray(4, '\0'), c.stored);
        if (c.stored)
            EXPECT_EQ(frame.size(), 4 + c.rest.size());
        else
            EXPECT_LT(frame.size(), c.rest.size() * 3 / 4);
        EXPECT_EQ(OpenCompressedFrame(frame.constData(), frame.size(), 8 << 20), c.rest);
    }

    // A whole message of such bytes travels with them stored, and reads back the same.
    TCommand command = commandOf({QByteArray("SendFile"), noise});
    const TCommunicationData message = EncodeCommand(kEncodingStandard1, QStringLiteral("DEMO"), command, 1, 0);
    // Beside the noise there are 15 bytes of header, 12 of length and flags, 8 of "SendFile", 10
    // of count, 40 of table and 4 of size field: 89, well within the 200 allowed.
    EXPECT_LT(message.size(), noise.size() + 200);
    TCommand target;
    int reply = 0, queue = 0;
    DecodeCommand(message, target, reply, queue);
    EXPECT_EQ(parametersOf(target), parametersOf(command));
}
