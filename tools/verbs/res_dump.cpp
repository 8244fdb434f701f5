// zentra-dev res-dump FILE: lists a resource file's version byte, kind word and item tree.
// The file is only read: the tool holds no save permission and the stream it reads
// belongs to no file, so nothing is ever written back.

#include "storage/res_dump.h"
#include "tools/dev_verb.h"

#include <QFile>

namespace {

int resDump(const QStringList& args)
{
    using namespace zentra::dev;
    if (args.size() != 1) {
        err(QStringLiteral("usage: zentra-dev res-dump FILE"));
        return 2;
    }
    const QString& path = args.first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("res-dump: cannot open \"%1\": %2").arg(path, file.errorString()));
        return 1;
    }
    const zentra::ResDump dump = zentra::DumpResource(file.readAll());
    for (const QString& line : dump.lines)
        out(line);
    if (!dump.error.isEmpty()) {
        err(QStringLiteral("res-dump: \"%1\": %2").arg(path, dump.error));
        return 1;
    }
    return 0;
}

zentra::dev::VerbRegistration reg({
    QStringLiteral("res-dump"),
    QStringLiteral("FILE"),
    QStringLiteral("list a resource file: version byte, kind word, records (hex and text) and "
                   "nested objects"),
    resDump,
});

}  // namespace
