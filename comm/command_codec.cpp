#include "comm/command_codec.h"

#include "comm/compressed_frame.h"
#include "platform/base/codepage.h"

namespace zentra {

namespace {

constexpr qsizetype kFieldWidth = 10;
constexpr qsizetype kPlainPrefix = 50;    // "standard1" keeps this many bytes uncompressed
constexpr qsizetype kHeaderWindow = 101;  // both ";" of a typed header lie within it

// A number right-aligned in its ten-character field, written in place (a large message
// holds two of these per parameter); wider numbers take the room they need.
char* writeField(char* out, qint64 value)
{
    char digits[24];
    int n = 0;
    quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        digits[n++] = '-';
    for (qsizetype pad = kFieldWidth - n; pad > 0; --pad)
        *out++ = ' ';
    while (n)
        *out++ = digits[--n];
    return out;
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
        if (text[i] < '0' || text[i] > '9')
            return false;
        result = result * 10 + (text[i] - '0');
    }
    value = negative ? -result : result;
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
        qint64 value = 0;
        if (!parseNumber(field, kFieldWidth, value))
            throw ECommandFormatError::malformed(
                QStringLiteral("%1 field \"%2\" is not a number").arg(what, shown(field, kFieldWidth)));
        m_pos += kFieldWidth;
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
    reader.need(count * 2 * kFieldWidth, "parameter table");
    out.count = qint32(count);
    out.starts.assign(size_t(count) + 1, 0);
    out.lengths.assign(size_t(count) + 1, 0);
    for (qint64 i = 1; i <= count; ++i) {
        const qint64 start = reader.number("parameter start");
        const qint64 length = reader.number("parameter length");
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
    if (command.count < 0 || (command.count > 0 && qsizetype(command.count) >= command.capacity())
        || command.lengths.size() != command.starts.size())
        throw ECommandFormatError::unencodable(
            QStringLiteral("the command's tables do not hold its %1 parameters").arg(command.count));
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

}  // namespace

TCommunicationData EncodeCommand(const QString& encoding, const QString& application, TCommand& command, int replyFlag,
                                 int queueFlag, qsizetype compressFrom)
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

}  // namespace zentra
