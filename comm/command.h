#pragma once
// TCommand: the message every exchange between two instances travels as. An ordered list
// of parameters (each a string or a run of bytes) kept over one shared payload, with two
// index tables saying where each parameter starts and how long it is. Parameters are
// numbered from 1; slot 0 of the tables never holds one.

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace zentra {

// Parameters of an agent action: 1001 texts, 0 to 1000.
inline constexpr int kActionParameterCount = 1001;

class TCommand {
public:
    // "untyped", "standard0" or "standard1"; set by the encoder and the decoder.
    QString encodingType;
    // Name of the target application; set by the encoder, read back by the decoder.
    QString applicationName;
    // All parameters concatenated in order, with no separators.
    QByteArray payload;
    qint32 count = 0;
    // starts[i]: 1-based position of parameter i in the payload; lengths[i]: its length.
    // Both tables always have the same number of slots.
    std::vector<qint32> starts;
    std::vector<qint32> lengths;
    // Running length of the payload; the next parameter starts at payloadLength + 1.
    qint32 payloadLength = 0;

    qsizetype capacity() const { return qsizetype(starts.size()); }
};

// A negative kind makes an empty command. Any other kind makes a command whose parameter 1
// is a random four-digit message number (1000 to 9998); its content begins at parameter 2.
TCommand NewCommand(int kind);

// Append the next parameter: a text as code page 1253 bytes, or bytes as they are.
// Appending never raises: a failure is reported through the append-failure handler and
// the command keeps the state it had.
void AddCommandString(TCommand& command, const QString& text);
void AddCommandBytes(TCommand& command, const char* data, qint32 length);
// Appends `count` parameters at once, whose bytes lie one after another at `data`, the
// i-th of them lengths[i] long: many values leave in one copy.
void AddCommandRun(TCommand& command, const char* data, const qint32* lengths, qint32 count);

// Records `count` parameters, the i-th lengths[i] long, whose bytes the caller has written or
// writes into the payload right after the last parameter's; returns their total length.
// Throws, changing nothing, on a negative length or a command that would grow too large.
qint64 RecordParameters(TCommand& command, const qint32* lengths, qint32 count);

// Parameter i as a text (code page 1253) or as bytes; empty when i names no slot. A
// parameter that would run past the end of the payload yields only the part inside it.
QString GetCommandString(const TCommand& command, qint32 i);
QByteArray GetCommandBytes(const TCommand& command, qint32 i);

// Address of parameter i's first byte inside the command's own payload, or nullptr when
// the parameter is empty, i names no slot or its start lies beyond the payload. Valid until
// the payload next changes. Read no more than the payload holds from it.
char* GetCommandPointer(TCommand& command, qint32 i);

// Length of parameter i, or -1 when i names no slot.
qint32 GetCommandLength(const TCommand& command, qint32 i);

}  // namespace zentra
