#include "comm/command.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/kept_text.h"

#include <QRandomGenerator>
#include <QtGlobal>

#include <limits>

namespace zentra {

namespace {

// A failed append changes nothing and goes on: the Qt warning log says what failed, the
// failure's message, ", erro" and the count at the time.
void reportAppendFailure(const QString& text)
{
    qWarning("%s", qUtf8Printable(text));
}

// Undoes the parameters recorded since it was made unless kept: bytes that could not be
// appended leave no parameter behind.
class RecordedParameters {
public:
    explicit RecordedParameters(TCommand& command)
        : m_command(command), m_count(command.count), m_payloadLength(command.payloadLength)
    {}
    ~RecordedParameters()
    {
        if (!m_kept) {
            m_command.count = m_count;
            m_command.payloadLength = m_payloadLength;
        }
    }
    void keep() { m_kept = true; }

private:
    TCommand& m_command;
    const qint32 m_count;
    const qint32 m_payloadLength;
    bool m_kept = false;
};

void appendParameter(TCommand& command, const char* data, qint32 length)
{
    try {
        if (length > 0 && !data)
            throw Exception(QStringLiteral("Invalid parameter length %1").arg(length));
        RecordedParameters recorded(command);
        RecordParameters(command, &length, 1);
        command.payload.append(data, length);
        recorded.keep();
    } catch (const std::exception& e) {
        reportAppendFailure(QStringLiteral("%1, erro%2").arg(ExceptionMessage(e)).arg(command.count));
    }
}

bool hasSlot(const TCommand& command, qint32 i)
{
    return i >= 0 && qsizetype(i) < command.capacity();
}

// The part of parameter i that lies inside the payload, as an offset and a length.
bool clippedRange(const TCommand& command, qint32 i, qsizetype& offset, qsizetype& length)
{
    if (!hasSlot(command, i) || command.lengths[size_t(i)] <= 0)
        return false;
    const qint64 start = command.starts[size_t(i)];
    if (start < 1 || start > command.payload.size())
        return false;
    offset = qsizetype(start - 1);
    length = qMin<qsizetype>(command.lengths[size_t(i)], command.payload.size() - offset);
    return true;
}

}  // namespace

TCommand NewCommand(int kind)
{
    TCommand command;
    if (kind >= 0) {
        const QByteArray number = QByteArray::number(QRandomGenerator::global()->bounded(1000, 9999));
        command.payload = number;
        command.payloadLength = qint32(number.size());
        command.count = 1;
        command.starts = {0, 1};
        command.lengths = {0, qint32(number.size())};
    }
    return command;
}

void AddCommandString(TCommand& command, const QString& text)
{
    // Most of an action's thousand parameters are empty: they take no encoding.
    if (text.isEmpty()) {
        appendParameter(command, nullptr, 0);
        return;
    }
    // A text the code page cannot hold whole travels escaped; GetCommandString reads it
    // back as it was.
    const QByteArray bytes = cp1253::encodeKept(text);
    appendParameter(command, bytes.constData(), qint32(bytes.size()));
}

void AddCommandBytes(TCommand& command, const char* data, qint32 length)
{
    appendParameter(command, data, length);
}

void AddCommandRun(TCommand& command, const char* data, const qint32* lengths, qint32 count)
{
    try {
        if (count < 0)
            throw Exception(QStringLiteral("Invalid run of %1 parameters").arg(count));
        RecordedParameters recorded(command);
        const qint64 total = RecordParameters(command, lengths, count);
        if (total > 0 && !data)
            throw Exception(QStringLiteral("Invalid run of %1 parameters").arg(count));
        command.payload.append(data, qsizetype(total));
        recorded.keep();
    } catch (const std::exception& e) {
        reportAppendFailure(QStringLiteral("%1, erro%2").arg(ExceptionMessage(e)).arg(command.count));
    }
}

qint64 RecordParameters(TCommand& command, const qint32* lengths, qint32 count)
{
    qint64 total = 0;
    for (qint32 i = 0; i < count; ++i) {
        if (lengths[i] < 0)
            throw Exception(QStringLiteral("Invalid parameter length %1").arg(lengths[i]));
        total += lengths[i];
    }
    if (qint64(command.payloadLength) + total > std::numeric_limits<qint32>::max()
        || qint64(command.count) + count > std::numeric_limits<qint32>::max() - 101)
        throw Exception(QStringLiteral("Command too large"));
    // The tables grow by 100 slots once the next parameter would reach their last slot (a
    // run grows them as far as its parameters one at a time would).
    if (qsizetype(command.count) + count >= command.capacity() - 1) {
        command.starts.resize(size_t(command.count) + size_t(count) + 99);
        command.lengths.resize(size_t(command.count) + size_t(count) + 99);
    }
    for (qint32 i = 0; i < count; ++i) {
        const qint32 index = command.count + 1;
        command.starts[size_t(index)] = command.payloadLength + 1;
        command.lengths[size_t(index)] = lengths[i];
        command.payloadLength += lengths[i];
        command.count = index;
    }
    return total;
}

QByteArray GetCommandBytes(const TCommand& command, qint32 i)
{
    qsizetype offset = 0, length = 0;
    if (!clippedRange(command, i, offset, length))
        return {};
    return command.payload.mid(offset, length);
}

QString GetCommandString(const TCommand& command, qint32 i)
{
    qsizetype offset = 0, length = 0;
    if (!clippedRange(command, i, offset, length))
        return {};
    return cp1253::decodeKept(command.payload.constData() + offset, length);
}

char* GetCommandPointer(TCommand& command, qint32 i)
{
    qsizetype offset = 0, length = 0;
    if (!clippedRange(command, i, offset, length))
        return nullptr;
    return command.payload.data() + offset;  // data() detaches a shared payload first
}

qint32 GetCommandLength(const TCommand& command, qint32 i)
{
    return hasSlot(command, i) ? command.lengths[size_t(i)] : -1;
}

}  // namespace zentra
