// zentra-dev res-dump FILE: lists a resource file's version byte, kind word and item tree;
// with --index, the property index of a form or schema file instead.
// The file is only read: the tool holds no save permission and the stream it reads
// belongs to no file, so nothing is ever written back.

#include "storage/resources/res_dump.h"
#include "storage/resources/res_index_dump.h"
#include "tools/dev_verb.h"

#include <QFile>

namespace {

int resDump(QStringList args)
{
    using namespace zentra::dev;
    const bool index = args.removeAll(QStringLiteral("--index")) > 0;
    if (args.size() != 1) {
        err(QStringLiteral("usage: zentra-dev res-dump FILE [--index]"));
        return 2;
    }
    const QString& path = args.first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("res-dump: cannot open \"%1\": %2").arg(path, file.errorString()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    // A file that is no resource file at all gets its reason, not a listing of its bytes.
    const QString headerError = zentra::ResourceHeaderError(bytes);
    if (!headerError.isEmpty()) {
        err(QStringLiteral("res-dump: \"%1\": %2").arg(path, headerError));
        return 1;
    }
    const zentra::ResDump dump = index ? zentra::DumpPropertyIndex(bytes) : zentra::DumpResource(bytes);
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
    QStringLiteral("FILE [--index]"),
    QStringLiteral("list a resource file: version byte, kind word, records (hex and text) and "
                   "nested objects; --index: the property index of a form or schema file"),
    resDump,
});

}  // namespace
