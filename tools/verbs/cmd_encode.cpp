// zentra-dev cmd-encode ENCODING APP [PARAM...]: writes the bytes of a command message
// holding the given parameters (code page 1253) to standard output, reply and queue flags 0.

#include "comm/command_codec.h"
#include "platform/base/codepage.h"
#include "tools/dev_verb.h"

#include <cstdio>

namespace {

int encodeCommand(const QStringList& args)
{
    using namespace zentra;
    if (args.size() < 2) {
        dev::err(QStringLiteral("usage: zentra-dev cmd-encode ENCODING APP [PARAM...]"));
        return 2;
    }
    // Parameters travel escaped where code page 1253 cannot hold them and read back whole;
    // the application's name is the header's plain bytes: say which characters it loses
    // rather than send "?" in their place unnoticed.
    const QString outside = cp1253::unencodable(args[1]);
    if (!outside.isEmpty())
        dev::err(QStringLiteral("cmd-encode: warning: APP \"%1\" holds characters outside code page 1253, "
                                "sent as \"?\": %2")
                     .arg(args[1], outside));
    TCommand command = NewCommand(-1);
    for (qsizetype i = 2; i < args.size(); ++i)
        AddCommandString(command, args[i]);
    try {
        const TCommunicationData bytes = EncodeCommand(args[0], args[1], command, 0, 0);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const Exception& e) {
        dev::err(QStringLiteral("cmd-encode: %1").arg(e.message()));
        return 1;
    }
}

zentra::dev::VerbRegistration reg({
    QStringLiteral("cmd-encode"),
    QStringLiteral("ENCODING APP [PARAM...]"),
    QStringLiteral("write a command message (untyped, standard0 or standard1) to standard output"),
    encodeCommand,
});

}  // namespace
