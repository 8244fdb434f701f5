// zentra-dev cmd-decode: reads one command message from standard input and prints its
// encoding, application, flags and parameters, one line each.

#include "comm/command_codec.h"
#include "tools/dev_verb.h"

#include <cstdio>

namespace {

// A parameter on one line: control bytes and the backslash written as escapes.
QString printable(const QString& text)
{
    // A tab comes out as \x09 and a backslash doubled, so a line break inside a parameter cannot
    // split its output line and an escape cannot be mistaken for plain text.
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            result += QStringLiteral("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            result += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

QByteArray readStandardInput()
{
    QByteArray data;
    char buffer[65536];
    size_t n = 0;
    // The block's counted length is appended, not a C string, so zero bytes inside a message are
    // kept.
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        data.append(buffer, qsizetype(n));
    return data;
}

// Returns 2 when given arguments, 1 when the message cannot be decoded and 0 once it is printed.
int decodeCommand(const QStringList& args)
{
    using namespace zentra;
    if (!args.isEmpty()) {
        dev::err(QStringLiteral("usage: zentra-dev cmd-decode < MESSAGE"));
        return 2;
    }
    const QByteArray data = readStandardInput();
    TCommand command;
    int reply = 0, queue = 0;
    try {
        // Decoding finishes before the first line is printed, so a message that raises here leaves
        // standard output empty.
        DecodeCommand(data, command, reply, queue);
    } catch (const Exception& e) {
        dev::err(QStringLiteral("cmd-decode: %1").arg(e.message()));
        return 1;
    }
    dev::out(QStringLiteral("encoding: %1").arg(command.encodingType));
    dev::out(QStringLiteral("application: %1").arg(command.applicationName));
    dev::out(QStringLiteral("reply flag: %1").arg(reply));
    dev::out(QStringLiteral("queue flag: %1").arg(queue));
    dev::out(QStringLiteral("parameters: %1").arg(command.count));
    // Parameters are numbered from 1 up to and including the count; a count of 0 prints none.
    for (qint32 i = 1; i <= command.count; ++i)
        dev::out(QStringLiteral("%1: %2").arg(i).arg(printable(GetCommandString(command, i))));
    return 0;
}

zentra::dev::VerbRegistration reg({
    QStringLiteral("cmd-decode"),
    QString(),
    QStringLiteral("read a command message from standard input and print its header and parameters"),
    decodeCommand,
});

}  // namespace
