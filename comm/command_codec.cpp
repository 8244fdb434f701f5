#include "comm/command_codec.h"

#include "comm/compressed_frame.h"
#include "platform/base/codepage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace zentra {

namespace {

constexpr qsizetype kFieldWidth = 10;
constexpr qsizetype kPlainPrefix = 50;      // "standard1" keeps this many bytes uncompressed
constexpr qsizetype kHeaderWindow = 101;    // both ";" of a typed header lie within it
constexpr qsizetype kStoredFrameField = 4;  // a stored frame's length field: four zero bytes

// Two decimal digits at a time: a large message holds two of these fields per parameter,
// and writing and reading them was most of the protocol's own work beside the compressor.
constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// Writes the digits of `magnitude` backwards, ending just before `end`; returns where they start.
char* writeDigitsBefore(char* end, quint64 magnitude)
{
    while (magnitude >= 100) {
        const unsigned pair = unsigned(magnitude % 100);
        magnitude /= 100;
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * pair, 2);
    }
    if (magnitude >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * magnitude, 2);
    } else {
        *--end = char('0' + magnitude);
    }
    return end;
}

// A number right-aligned in its ten-character field, written in place; wider numbers take
// the room they need.
char* writeField(char* out, qint64 value)
{
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    if (value >= 0 && magnitude < 10000000000ULL) {  // fits: every length and start of a message
        std::memset(out, ' ', kFieldWidth);
        writeDigitsBefore(out + kFieldWidth, magnitude);
        return out + kFieldWidth;
    }
    char digits[24];
    char* const end = digits + sizeof digits;
    char* first = writeDigitsBefore(end, magnitude);
    if (value < 0)
        *--first = '-';
    const qsizetype n = end - first;
    for (qsizetype pad = kFieldWidth - n; pad > 0; --pad)
        *out++ = ' ';
    std::memcpy(out, first, size_t(n));
    return out + n;
}

void appendField(QByteArray& out, qint64 value)
{
    char field[32];
    out.append(field, writeField(field, value) - field);
}

// A ten-character number field: leading blanks, an optional sign, then digits only.
bool parseNumber(const char* text, qsizetype size, qint64& value)
{
    qsizetype i = 0;
    while (i < size && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == size)
        return false;
    qint64 result = 0;
    for (; i < size; ++i) {
        const unsigned digit = unsigned(quint8(text[i])) - unsigned('0');
        if (digit > 9)
            return false;
        result = result * 10 + digit;
    }
    value = negative ? -result : result;
    return true;
}

// The common field, eight or fewer digits after blanks, read eight bytes at once: the
// parameter table of a large message is two of these per parameter. Anything else (a sign,
// nine or ten digits, a malformed field) takes the byte-wise reading above.
bool parseField(const char* field, qint64& value)
{
    if (field[0] != ' ' || field[1] != ' ')
        return parseNumber(field, kFieldWidth, value);
    quint64 word;
    std::memcpy(&word, field + 2, 8);  // the field's first byte is the word's lowest
    constexpr quint64 kBlanks = 0x2020202020202020ULL, kZeros = 0x3030303030303030ULL;
    constexpr quint64 kHigh = 0x8080808080808080ULL, kLow = 0x7F7F7F7F7F7F7F7FULL;
    const quint64 other = word ^ kBlanks;
    const quint64 nonBlank = (((other & kLow) + kLow) | other) & kHigh;  // top bit of each non-blank byte
    if (!nonBlank)
        return parseNumber(field, kFieldWidth, value);
    const int blanks = std::countr_zero(nonBlank) / 8;
    const quint64 leading = blanks ? (quint64(1) << (8 * blanks)) - 1 : 0;
    quint64 digits = (word & ~leading) | (kZeros & leading);  // the blanks read as zeros
    if ((digits & 0xF0F0F0F0F0F0F0F0ULL) != kZeros
        || ((digits + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) != kZeros)
        return parseNumber(field, kFieldWidth, value);
    digits -= kZeros;
    digits = digits * 10 + (digits >> 8);
    digits = (((digits & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)))
              + (((digits >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32))))
             >> 32;
    value = qint64(digits);
    return true;
}

QString shown(const char* text, qsizetype size)
{
    return cp1253::decode(text, size).replace(QChar(0), QChar(0xFFFD));
}

// Reads the fixed-width fields of a body in order, refusing to run past the message.
class BodyReader {
public:
    BodyReader(const QByteArray& message, qsizetype pos) : m_message(message), m_pos(pos) {}

    qint64 number(const char* what)
    {
        need(kFieldWidth, what);
        const char* field = m_message.constData() + m_pos;
        m_pos += kFieldWidth;
        return fieldAt(field, what);
    }

    // A field whose bytes are known to be there.
    static qint64 fieldAt(const char* field, const char* what)
    {
        qint64 value = 0;
        if (!parseField(field, value))
            throw ECommandFormatError::malformed(
                QStringLiteral("%1 field \"%2\" is not a number").arg(what, shown(field, kFieldWidth)));
        return value;
    }

    int digit(const char* what)
    {
        need(1, what);
        const char c = m_message.at(m_pos++);
        if (c < '0' || c > '9')
            throw ECommandFormatError::malformed(QStringLiteral("%1 \"%2\" is not a digit").arg(what, shown(&c, 1)));
        return c - '0';
    }

    // Steps over `size` bytes, which must be there; returns where they start.
    qsizetype skip(qsizetype size, const char* what)
    {
        need(size, what);
        const qsizetype at = m_pos;
        m_pos += size;
        return at;
    }

    qsizetype remaining() const { return m_message.size() - m_pos; }

    void need(qsizetype size, const char* what) const
    {
        if (remaining() < size)
            throw ECommandFormatError::malformed(QStringLiteral("message ends inside the %1 (%2 bytes needed, %3 left)")
                                                     .arg(QLatin1String(what))
                                                     .arg(size)
                                                     .arg(remaining()));
    }

private:
    const QByteArray& m_message;
    qsizetype m_pos;
};

void checkTables(const TCommand& command)
{
    if (command.count < 0 || (command.count > 0 && qsizetype(command.count) >= command.capacity())
        || command.lengths.size() != command.starts.size())
        throw ECommandFormatError::unencodable(
            QStringLiteral("the command's tables do not hold its %1 parameters").arg(command.count));
}

// `owned`, when given, is `message` itself, no longer needed by the caller: the payload is
// then cut out of it in place rather than copied.
void readBody(const QByteArray& message, qsizetype bodyStart, TCommand& out, int& replyFlag, int& queueFlag,
              QByteArray* owned = nullptr)
{
    BodyReader reader(message, bodyStart);
    const qint64 payloadLength = reader.number("payload length");
    if (payloadLength < 0 || payloadLength > kMaxCommandMessageSize)
        throw ECommandFormatError::malformed(QStringLiteral("payload length %1 out of range").arg(payloadLength));
    const int reply = reader.digit("reply flag");
    const int queue = reader.digit("queue flag");
    // Check the whole payload is there before copying it.
    reader.need(payloadLength + kFieldWidth, "payload");
    const qsizetype payloadAt = reader.skip(payloadLength, "payload");
    out.payloadLength = qint32(payloadLength);

    const qint64 count = reader.number("parameter count");
    if (count < 0 || count > kMaxCommandParameters)
        throw ECommandFormatError::malformed(QStringLiteral("parameter count %1 out of range").arg(count));
    // Each parameter takes 20 bytes of table: a count the message cannot hold is refused
    // before its tables are allocated.
    const char* table = message.constData() + reader.skip(count * 2 * kFieldWidth, "parameter table");
    out.count = qint32(count);
    out.starts.assign(size_t(count) + 1, 0);
    out.lengths.assign(size_t(count) + 1, 0);
    for (qint64 i = 1; i <= count; ++i, table += 2 * kFieldWidth) {
        const qint64 start = BodyReader::fieldAt(table, "parameter start");
        const qint64 length = BodyReader::fieldAt(table + kFieldWidth, "parameter length");
        if (start < 1 || length < 0 || start - 1 + length > payloadLength)
            throw ECommandFormatError::malformed(
                QStringLiteral("parameter %1 (start %2, length %3) lies outside the payload of %4 bytes")
                    .arg(i)
                    .arg(start)
                    .arg(length)
                    .arg(payloadLength));
        out.starts[size_t(i)] = qint32(start);
        out.lengths[size_t(i)] = qint32(length);
    }
    if (owned) {
        owned->truncate(payloadAt + payloadLength);
        owned->remove(0, payloadAt);
        out.payload = std::move(*owned);
    } else {
        out.payload = message.mid(payloadAt, payloadLength);
    }
    replyFlag = reply;
    queueFlag = queue;
}

// Appends the body. With `frameAt` at 0 or more, the stored frame's length field (four zero
// bytes) goes in at that offset of `body` as it is written, so a large payload is copied
// once rather than moved again behind it; returns whether it went in.
bool appendBody(QByteArray& body, const TCommand& command, int replyFlag, int queueFlag, qsizetype frameAt = -1)
{
    checkTables(command);
    body.reserve(body.size() + 2 * kFieldWidth + 2 + command.payload.size() + qsizetype(command.count) * 2 * kFieldWidth
                 + 4);
    appendField(body, command.payload.size());
    body.append(char('0' + replyFlag));
    body.append(char('0' + queueFlag));
    bool framed = false;
    if (frameAt >= 0 && body.size() > frameAt) {
        body.insert(frameAt, 4, '\0');  // within the few bytes before the payload
        framed = true;
    }
    const qsizetype before = frameAt - body.size();
    if (frameAt >= 0 && !framed && before < command.payload.size()) {
        body.append(command.payload.constData(), before);
        body.append(4, '\0');
        body.append(command.payload.constData() + before, command.payload.size() - before);
        framed = true;
    } else {
        body.append(command.payload);
    }
    appendField(body, command.count);
    // The table is written straight into the buffer, with room for the eleven characters
    // of the most negative 32-bit number in each field.
    const qsizetype tableAt = body.size();
    body.resize(tableAt + qsizetype(command.count) * 2 * (kFieldWidth + 1));
    char* const begin = body.data();
    char* out = begin + tableAt;
    for (qint32 i = 1; i <= command.count; ++i) {
        out = writeField(out, command.starts[size_t(i)]);
        out = writeField(out, command.lengths[size_t(i)]);
    }
    body.truncate(out - begin);
    return framed;
}

// The checks every encoding makes of what it is given, and the typed header ("" for
// untyped) it begins with.
QByteArray checkedHeader(const QString& encoding, const QString& application, const TCommand& command, int replyFlag,
                         int queueFlag)
{
    if (replyFlag < 0 || replyFlag > 9 || queueFlag < 0 || queueFlag > 9)
        throw ECommandFormatError::unencodable(
            QStringLiteral("flags %1 and %2 are not single digits").arg(replyFlag).arg(queueFlag));
    const bool untyped = encoding == kEncodingUntyped;
    if (!untyped && encoding != kEncodingStandard0 && encoding != kEncodingStandard1)
        throw ECommandFormatError::unencodable(QStringLiteral("unknown encoding \"%1\"").arg(encoding));

    // A receiver tells an untyped message by its leading payload length being above 0.
    if (untyped && command.payload.isEmpty())
        throw ECommandFormatError::unencodable(QStringLiteral("an empty payload cannot travel untyped"));
    QByteArray header;
    if (!untyped) {
        const QByteArray name = cp1253::encode(application);
        if (name.contains(';'))
            throw ECommandFormatError::unencodable(
                QStringLiteral("application name \"%1\" holds \";\"").arg(application));
        header = cp1253::encode(encoding) + ';' + name + ';';
        // The receiver finds the header before it decompresses anything.
        const qsizetype window = encoding == kEncodingStandard1 ? kPlainPrefix : kHeaderWindow;
        if (header.size() > window)
            throw ECommandFormatError::unencodable(
                QStringLiteral("application name \"%1\" is too long for a \"%2\" header").arg(application, encoding));
    }
    return header;
}

}  // namespace

TCommunicationData EncodeCommand(const QString& encoding, const QString& application, TCommand& command, int replyFlag,
                                 int queueFlag, qsizetype compressFrom)
{
    const bool untyped = encoding == kEncodingUntyped;
    const QByteArray header = checkedHeader(encoding, application, command, replyFlag, queueFlag);
    // A rest that cannot reach the size compression starts from is stored: its frame is
    // made while the body is written.
    const qsizetype longest =
        header.size() + 2 * kFieldWidth + 2 + command.payload.size() + qsizetype(command.count) * 2 * (kFieldWidth + 1);
    const bool stored = encoding == kEncodingStandard1 && longest - kPlainPrefix < compressFrom;
    QByteArray text = header;
    const bool framed = appendBody(text, command, replyFlag, queueFlag, stored ? kPlainPrefix : -1);
    command.encodingType = encoding;
    command.applicationName = untyped ? QString() : application;
    if (framed || untyped || encoding == kEncodingStandard0 || text.size() <= kPlainPrefix)
        return text;
    const qsizetype restSize = text.size() - kPlainPrefix;
    if (restSize < compressFrom) {
        // Stored: the frame's length field (0) goes in front of the rest where it lies.
        text.insert(kPlainPrefix, 4, '\0');
        return text;
    }
    QByteArray message;
    message.reserve(kPlainPrefix + 4 + restSize / 2);
    message.append(text.constData(), kPlainPrefix);
    AppendCompressedFrame(message, text.constData() + kPlainPrefix, restSize, compressFrom);
    return message;
}

TCommandMessage EncodeCommandMessage(const QString& encoding, const QString& application, TCommand command,
                                     int replyFlag, int queueFlag, qsizetype compressFrom)
{
    const QByteArray header = checkedHeader(encoding, application, command, replyFlag, queueFlag);
    checkTables(command);
    // Runs need every table field ten characters wide, which any start or length of a
    // payload is; only then does the message's size follow from the command's.
    bool tenWide = true;
    for (qint32 i = 1; i <= command.count && tenWide; ++i)
        tenWide = command.starts[size_t(i)] >= 0 && command.lengths[size_t(i)] >= 0;
    const qsizetype textSize =
        header.size() + 2 * kFieldWidth + 2 + command.payload.size() + qsizetype(command.count) * 2 * kFieldWidth;
    const bool standard1 = encoding == kEncodingStandard1;
    TCommandMessage message;
    if (!tenWide || (standard1 && textSize - kPlainPrefix >= compressFrom) || textSize <= kRunsFrom) {
        message.m_whole = EncodeCommand(encoding, application, command, replyFlag, queueFlag, compressFrom);
        return message;
    }
    QByteArray head = header;
    appendField(head, command.payload.size());
    head.append(char('0' + replyFlag));
    head.append(char('0' + queueFlag));
    message.m_head = head;
    appendField(message.m_countField, command.count);
    message.m_framed = standard1;  // textSize is above kPlainPrefix here
    command.encodingType = encoding;
    command.applicationName = encoding == kEncodingUntyped ? QString() : application;
    message.m_command = std::make_shared<const TCommand>(std::move(command));
    return message;
}

qsizetype TCommandMessage::textSize() const
{
    return m_head.size() + m_command->payload.size() + m_countField.size()
           + qsizetype(m_command->count) * 2 * kFieldWidth;
}

qsizetype TCommandMessage::Size() const
{
    if (!m_command)
        return m_whole.size();
    return textSize() + (m_framed ? kStoredFrameField : 0);
}

bool TCommandMessage::writeText(qsizetype from, qsizetype to, const Writer& write) const
{
    // The text is the head, the payload, the count and the table, one after another.
    const auto part = [&](const char* data, qsizetype size) {
        const qsizetype begin = std::max<qsizetype>(from, 0), end = std::min(to, size);
        from -= size;
        to -= size;
        return begin >= end || write(data + begin, end - begin);
    };
    const TCommand& command = *m_command;
    if (!part(m_head.constData(), m_head.size()) || !part(command.payload.constData(), command.payload.size())
        || !part(m_countField.constData(), m_countField.size()))
        return false;
    // The table, written a block of entries at a time.
    constexpr qsizetype kEntry = 2 * kFieldWidth, kEntriesPerBlock = 1024;
    char block[kEntry * kEntriesPerBlock];
    const qsizetype tableSize = qsizetype(command.count) * kEntry;
    for (qsizetype at = std::max<qsizetype>(from, 0) / kEntry * kEntry; at < std::min(to, tableSize);) {
        const qsizetype first = at / kEntry;
        const qsizetype entries = std::min<qsizetype>(kEntriesPerBlock, command.count - first);
        char* out = block;
        for (qsizetype i = first + 1; i <= first + entries; ++i) {
            out = writeField(out, command.starts[size_t(i)]);
            out = writeField(out, command.lengths[size_t(i)]);
        }
        const qsizetype begin = std::max(from, at) - at, end = std::min(to, at + entries * kEntry) - at;
        if (!write(block + begin, end - begin))
            return false;
        at += entries * kEntry;
    }
    return true;
}

bool TCommandMessage::WriteFrom(qsizetype offset, const Writer& write) const
{
    if (!m_command) {
        return offset >= m_whole.size() || write(m_whole.constData() + offset, m_whole.size() - offset);
    }
    const qsizetype size = textSize();
    if (!m_framed)
        return writeText(offset, size, write);
    // The stored frame's length field (0) stands after the text's first kPlainPrefix bytes.
    static constexpr char kZeros[kStoredFrameField] = {};
    if (offset < kPlainPrefix && !writeText(offset, kPlainPrefix, write))
        return false;
    const qsizetype zerosFrom = std::max<qsizetype>(offset - kPlainPrefix, 0);
    if (zerosFrom < kStoredFrameField && !write(kZeros + zerosFrom, kStoredFrameField - zerosFrom))
        return false;
    return writeText(std::max<qsizetype>(offset - kStoredFrameField, kPlainPrefix), size, write);
}

QByteArray TCommandMessage::Bytes() const
{
    if (!m_command)
        return m_whole;
    QByteArray bytes;
    bytes.reserve(Size());
    WriteFrom(0, [&](const char* data, qsizetype size) {
        bytes.append(data, size);
        return true;
    });
    return bytes;
}

void DecodeCommand(const TCommunicationData& data, TCommand& command, int& replyFlag, int& queueFlag, qsizetype maxSize)
{
    maxSize = qBound<qsizetype>(kPlainPrefix, maxSize, kMaxCommandMessageSize);
    if (data.size() > maxSize)
        throw ECommandFormatError::malformed(
            QStringLiteral("message of %1 bytes exceeds the limit of %2").arg(data.size()).arg(maxSize));

    TCommand decoded;
    qint64 lead = -1;
    if (!parseNumber(data.constData(), qMin(data.size(), kFieldWidth), lead))
        lead = -1;
    int reply = 0, queue = 0;
    if (lead > 0) {
        decoded.encodingType = kEncodingUntyped;
        readBody(data, 0, decoded, reply, queue);
    } else {
        const QByteArrayView header = QByteArrayView(data).first(qMin(data.size(), kHeaderWindow));
        const qsizetype first = header.indexOf(';');
        if (first < 0)
            throw ECommandFormatError::malformed(QStringLiteral("no encoding name at the start of the message"));
        const qsizetype second = header.indexOf(';', first + 1);
        if (second < 0)
            throw ECommandFormatError::malformed(QStringLiteral("no application name after the encoding name"));
        decoded.encodingType = cp1253::decode(data.constData(), first);
        decoded.applicationName = cp1253::decode(data.constData() + first + 1, second - first - 1);
        const qsizetype bodyStart = second + 1;
        if (decoded.encodingType == kEncodingStandard0) {
            readBody(data, bodyStart, decoded, reply, queue);
        } else if (decoded.encodingType == kEncodingStandard1) {
            if (second >= kPlainPrefix)
                throw ECommandFormatError::malformed(QStringLiteral("application name runs into the compressed part"));
            QByteArray text = data.left(kPlainPrefix);
            if (data.size() > kPlainPrefix)
                AppendOpenedFrame(text, data.constData() + kPlainPrefix, data.size() - kPlainPrefix,
                                  maxSize - kPlainPrefix);
            readBody(text, bodyStart, decoded, reply, queue, &text);
        } else {
            throw ECommandFormatError::malformed(
                QStringLiteral("unknown encoding \"%1\"").arg(shown(data.constData(), first)));
        }
    }
    command = std::move(decoded);
    replyFlag = reply;
    queueFlag = queue;
}

void DecodeCommand(TCommunicationData&& data, TCommand& command, int& replyFlag, int& queueFlag, qsizetype maxSize)
{
    const qsizetype frameAt = kPlainPrefix;
    const bool stored = data.size() > frameAt + kStoredFrameField
                        && data.startsWith(kEncodingStandard1.toLatin1() + ';')
                        && std::memcmp(data.constData() + frameAt, "\0\0\0\0", kStoredFrameField) == 0;
    if (!stored || data.size() > qBound<qsizetype>(kPlainPrefix, maxSize, kMaxCommandMessageSize))
        return DecodeCommand(std::as_const(data), command, replyFlag, queueFlag, maxSize);
    // The frame's length field goes: the plain part moves up over it, and the message then
    // starts four bytes later (which moves no byte of the rest).
    char* const bytes = data.data();
    std::memmove(bytes + kStoredFrameField, bytes, size_t(frameAt));
    data.remove(0, kStoredFrameField);
    const qsizetype first = kEncodingStandard1.size();
    const qsizetype second = QByteArrayView(data).first(qMin(data.size(), kHeaderWindow)).indexOf(';', first + 1);
    if (second < 0)
        throw ECommandFormatError::malformed(QStringLiteral("no application name after the encoding name"));
    if (second >= kPlainPrefix)
        throw ECommandFormatError::malformed(QStringLiteral("application name runs into the compressed part"));
    TCommand decoded;
    decoded.encodingType = kEncodingStandard1;
    decoded.applicationName = cp1253::decode(data.constData() + first + 1, second - first - 1);
    int reply = 0, queue = 0;
    readBody(data, second + 1, decoded, reply, queue, &data);
    command = std::move(decoded);
    replyFlag = reply;
    queueFlag = queue;
}

}  // namespace zentra
