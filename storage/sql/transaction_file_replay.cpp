/*
 * Splits a transaction file into statement blocks and runs them in file order on one session, each
 * through a query of its own. The whole file is read and split before the first statement runs.
 */
#include "storage/sql/transaction_file_replay.h"

#include "core/context/zthread.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "storage/query/zquery.h"

#include <QFile>

namespace zentra {

QList<QStringList> ReadTransactionBlocks(QIODevice& file)
{
    QList<QStringList> blocks;
    bool inBlock = false;
    QStringList current;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        // Strips line ends only. Other trailing characters stay, so "<query " with a blank after
        // it does not open a block.
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        const QString line = cp1253::decode(raw);
        if (!inBlock) {
            inBlock = line == QLatin1String("<query");
            continue;
        }
        if (line == QLatin1String("/>")) {
            blocks << current;
            current.clear();
            inBlock = false;
            continue;
        }
        // Inside a block a further "<query" line is kept as statement text; blocks do not nest.
        current << line;
    }
    if (inBlock)
        blocks << current;
    return blocks;
}

void RunTransactionFile(const QString& backupFolder, TZThread& session)
{
    LogTrace(QStringLiteral("RUN TRANSACTION FILE : START"));
    QFile file(backupFolder + QStringLiteral("/zentra.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("Cannot open the transaction file %1: %2").arg(file.fileName(), file.errorString()));
    for (const QStringList& block : ReadTransactionBlocks(file)) {
        // Markers with no line between them give an empty block, which has nothing to execute.
        if (block.isEmpty())
            continue;
        TZQuery query(&session);
        query.UseClientMode();
        query.SQL = block;
        try {
            query.Execute();
        } catch (const std::exception&) {
            // The replay goes on with the next statement; the query logged this one.
        }
        // Reached after a failed statement as well, since the handler above does not rethrow.
        query.Close();
    }
}

}  // namespace zentra
