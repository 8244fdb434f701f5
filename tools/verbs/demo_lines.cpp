/*
 * Takes the root node's code and the prompt names from the demo's row descriptions, then writes
 * the setup file and one tone per prompt. Without a root code nothing is written, prompts
 * included. Unless a rewrite is asked for, files already present stay as they are.
 */
#include "tools/verbs/demo_lines.h"

#include "devices/simulated_telephony.h"
#include "platform/base/exception.h"

#include <QDir>
#include <QFile>

namespace zentra::demo {

namespace {

const char* const kSetup = "LINES_TREE_SETUP.INI";

// The root node is the first row of the node tree.
QString RootNode(const DemoDescription& demo)
{
    // A matching table without rows or without the column is passed over and the search goes on.
    for (const RowsDescription& rows : demo.rows) {
        const qsizetype code = rows.columns.indexOf(QStringLiteral("CODE"));
        if (rows.table == QLatin1String("ORVO_OPER_TREE") && code >= 0 && !rows.rows.isEmpty())
            return rows.rows.front().value(code).toString();
    }
    return {};
}

QStringList Prompts(const DemoDescription& demo)
{
    QStringList prompts;
    for (const RowsDescription& rows : demo.rows) {
        const qsizetype name = rows.columns.indexOf(QStringLiteral("FNAME"));
        if (rows.table == QLatin1String("WAV") && name >= 0)
            for (const QList<QJsonValue>& row : rows.rows)
                prompts << row.value(name).toString();
    }
    return prompts;
}

}  // namespace

QStringList WriteDemoLines(const DemoDescription& demo, const QString& resourceFolder, bool rewrite)
{
    const QDir resources(resourceFolder);
    QStringList written;
    const QString root = RootNode(demo);
    if (root.isEmpty())
        return written;  // a demo without a node tree has no line to answer
    const QString setup = resources.filePath(QLatin1String(kSetup));
    if (rewrite || !QFile::exists(setup)) {
        QFile file(setup);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(setup, file.errorString()));
        // The file is opened without QIODevice::Text, so these CRLF pairs reach the disk
        // unchanged; text mode on Windows would double the CR.
        file.write(QStringLiteral("[VALUES]\r\nLINE1=0\r\nCODE1=%1\r\nNUMBER1=2100000000\r\n").arg(root).toLatin1());
        written << QLatin1String(kSetup);
    }
    int pitch = 0;
    for (const QString& prompt : Prompts(demo)) {
        const QString path = resources.filePath(prompt);
        // Counted before the skip, so a tone depends on the prompt's place in the list, not on
        // which files exist: the third gets 330 + 110 * 3 = 660 either way.
        ++pitch;
        if (!rewrite && QFile::exists(path))
            continue;
        if (!devices::WriteToneWave(path, 600, 330 + 110 * pitch))
            throw Exception(QStringLiteral("Cannot write the prompt \"%1\"").arg(path));
        written << prompt;
    }
    return written;
}

}  // namespace zentra::demo
