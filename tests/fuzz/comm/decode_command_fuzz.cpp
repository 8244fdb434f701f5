// DecodeCommand on arbitrary bytes: it either refuses the message with ECommandFormatError
// or yields a command whose every parameter lies inside the payload and which encodes back
// to a message that decodes to the same command.

#include "comm/command_codec.h"

#include <cstdint>
#include <cstdlib>

using namespace zentra;

static void check(bool condition)
{
    if (!condition)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray message = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    TCommand command;
    int reply = -1, queue = -1;
    try {
        DecodeCommand(message, command, reply, queue);
    } catch (const ECommandFormatError&) {
        return 0;
    }
    check(reply >= 0 && reply <= 9 && queue >= 0 && queue <= 9);
    check(command.capacity() == qsizetype(command.count) + 1);
    for (qint32 i = 1; i <= command.count; ++i) {
        const qint64 end = qint64(command.starts[size_t(i)]) - 1 + command.lengths[size_t(i)];
        check(command.starts[size_t(i)] >= 1 && command.lengths[size_t(i)] >= 0 && end <= command.payload.size());
        check(GetCommandBytes(command, i).size() == command.lengths[size_t(i)]);
    }

    TCommand copy = command;
    const TCommunicationData again = EncodeCommand(command.encodingType, command.applicationName, copy, reply, queue);
    TCommand decoded;
    int reply2 = -1, queue2 = -1;
    DecodeCommand(again, decoded, reply2, queue2);
    check(decoded.encodingType == command.encodingType && decoded.applicationName == command.applicationName);
    check(decoded.payload == command.payload && decoded.count == command.count);
    check(decoded.starts == command.starts && decoded.lengths == command.lengths);
    check(reply2 == reply && queue2 == queue);
    return 0;
}
