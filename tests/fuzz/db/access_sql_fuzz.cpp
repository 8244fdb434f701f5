// Statements written by scripts and users pass through the parameter parser and the
// Access-to-SQLite translation before any database sees them: neither may crash, hang or
// grow without bound on any text.

#include "platform/base/codepage.h"
#include "platform/db/access_translator.h"
#include "platform/db/db_error.h"
#include "platform/db/parameters.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zentra;
    const QString text = cp1253::decode(reinterpret_cast<const char*>(data), qsizetype(size));
    const db::ParsedSql parsed = db::parseParameters(text);
    db::TranslationContext context;
    context.columnsOf = [](const QString&) {
        return QList<QPair<QString, bool>>{{QStringLiteral("NAME"), false}, {QStringLiteral("BORN"), true}};
    };
    QString translated;
    try {
        translated = db::translateAccessSql(parsed.sql, context);
    } catch (const db::EDatabaseError&) {
        return 0;  // a statement refused with a clear error
    }
    // Expansion is bounded: alias substitution stops with an error past a limit of
    // max(1 Mi, 64 x input) characters, which one last substitution may overshoot.
    const qsizetype limit = std::max<qsizetype>(qsizetype(1) << 20, 64 * text.size());
    if (translated.size() > 4 * limit)
        __builtin_trap();
    return 0;
}
