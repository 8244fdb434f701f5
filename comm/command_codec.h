#pragma once
// The wire forms of a command (TCommunicationData):
//   body       = "%10d" payload length, reply flag digit, queue flag digit, payload,
//                "%10d" count, then "%10d" start and "%10d" length of every parameter
//   "untyped"  = body
//   "standard0"= "standard0;" application ";" body
//   "standard1"= the first 50 bytes of the "standard0"-like text T = "standard1;" app ";"
//                body, then the compressed frame of the rest of T (none when T has at
//                most 50 bytes); the header stays readable before decompression.

#include "comm/command.h"
#include "comm/compressed_frame.h"
#include "platform/base/exception.h"

#include <functional>
#include <memory>

namespace zentra {

using TCommunicationData = QByteArray;

inline const QString kEncodingUntyped = QStringLiteral("untyped");
inline const QString kEncodingStandard0 = QStringLiteral("standard0");
inline const QString kEncodingStandard1 = QStringLiteral("standard1");

// What the wire may make a decoder allocate at most, whatever limit its caller passes. A
// message beyond these is refused before anything of that size is allocated.
inline constexpr qsizetype kMaxCommandMessageSize = 64 * 1024 * 1024;  // decompressed
inline constexpr qint32 kMaxCommandParameters = 8 * 1024 * 1024;

// A command message that cannot be encoded or read: a field that is not a number or a
// digit, a body shorter than its fields say, a parameter table pointing outside the
// payload, a corrupt compressed frame, a size beyond the limits above.
class ECommandFormatError : public Exception {
public:
    using Exception::Exception;
    // "Malformed command message: <reason>", for what a decoder reads.
    static ECommandFormatError malformed(const QString& reason)
    {
        return ECommandFormatError(QStringLiteral("Malformed command message: %1").arg(reason));
    }
    // "Command cannot be encoded: <reason>", for what an encoder is given.
    static ECommandFormatError unencodable(const QString& reason)
    {
        return ECommandFormatError(QStringLiteral("Command cannot be encoded: %1").arg(reason));
    }
};

// Encodes `command` and stores the encoding and application name into it. Flags are 0 or
// 1. Raises ECommandFormatError for what a receiver could not read back: an unknown
// encoding, an application name holding ";" or too long for the header window (50 bytes
// for "standard1", 101 for "standard0"), an empty payload sent "untyped". A "standard1"
// rest shorter than `compressFrom` travels stored (compressed_frame.h).
TCommunicationData EncodeCommand(const QString& encoding, const QString& application, TCommand& command, int replyFlag,
                                 int queueFlag, qsizetype compressFrom = kCompressEveryFrame);

// A command's encoding as a transport sends it: the bytes EncodeCommand gives, written in
// runs from the command itself, so a reply of megabytes (a page of rows) leaves without a
// copy of its payload or a buffer holding the whole message. A message that is compressed,
// small, or whose tables hold a negative number is held whole.
class TCommandMessage {
public:
    using Writer = std::function<bool(const char* data, qsizetype size)>;

    qsizetype Size() const;
    bool IsEmpty() const { return Size() == 0; }
    // Gives `write` the bytes from `offset` on, in order, in runs; false, at once, when
    // `write` is (the connection failed).
    bool WriteFrom(qsizetype offset, const Writer& write) const;
    // The whole message.
    QByteArray Bytes() const;

private:
    friend TCommandMessage EncodeCommandMessage(const QString&, const QString&, TCommand, int, int, qsizetype);
    // The text, as EncodeCommand writes it before a frame, from `from` to `to`.
    bool writeText(qsizetype from, qsizetype to, const Writer& write) const;
    qsizetype textSize() const;

    QByteArray m_whole;
    // Otherwise: the header with the payload's length and the flags, the command's payload,
    // its count and its table, with a stored frame's length field after the first 50 bytes.
    std::shared_ptr<const TCommand> m_command;
    QByteArray m_head, m_countField;
    bool m_framed = false;
};

// From this size on a message is written in runs.
inline constexpr qsizetype kRunsFrom = 64 * 1024;

// EncodeCommand for a command handed over, checked and refused the same way.
TCommandMessage EncodeCommandMessage(const QString& encoding, const QString& application, TCommand command,
                                     int replyFlag, int queueFlag, qsizetype compressFrom = kCompressEveryFrame);

// Fills `command` from a message and returns its two flags. Raises ECommandFormatError for
// a malformed message, or one whose text (decompressed where it is compressed) would
// exceed `maxSize` bytes; the command is then left as it was. A receiver passes its own,
// lower limit for what strangers send.
void DecodeCommand(const TCommunicationData& data, TCommand& command, int& replyFlag, int& queueFlag,
                   qsizetype maxSize = kMaxCommandMessageSize);
// The same for a message handed over: a stored "standard1" frame is opened in place and
// the payload cut out of the message itself, so a reply of megabytes is not copied.
void DecodeCommand(TCommunicationData&& data, TCommand& command, int& replyFlag, int& queueFlag,
                   qsizetype maxSize = kMaxCommandMessageSize);

}  // namespace zentra
