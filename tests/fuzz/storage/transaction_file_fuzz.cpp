// Fuzz target of the transaction-file replay: a file, as it lies in the backup folder,
// split into its statement blocks, and each block taken through the parameter parser and
// the Access-to-SQLite translation that a replayed statement passes before the session's
// database runs it. A statement refused with EDatabaseError is the expected outcome of a
// bad block; a crash, a hang or any other exception is a fault. (Running the statements
// is the file's purpose; the database engine is not what is fuzzed here.)

#include "platform/base/codepage.h"
#include "platform/db/access_translator.h"
#include "platform/db/db_error.h"
#include "platform/db/parameters.h"
#include "storage/sql/transaction_file_replay.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zentra;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    qsizetype lines = 0;
    db::TranslationContext context;
    for (const QStringList& block : ReadTransactionBlocks(file)) {
        lines += block.size();
        try {
            const db::ParsedSql parsed = db::parseParameters(block.join(u'\n'));
            (void)db::translateAccessSql(parsed.sql, context);
        } catch (const db::EDatabaseError&) {
        }
    }
    // Every line of a block is a line of the file.
    if (lines > bytes.count('\n') + 1)
        __builtin_trap();
    return 0;
}
