/*
 * Reads and writes a cube report's script as the single record of a resource file, and copies a
 * file aside before it is replaced. WriteCubeReportFile does not make that copy itself, so a
 * caller who wants the old file kept calls BackUpFile first.
 */
#include "cube/cube_report_file.h"

#include "platform/base/exception.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zentra::cube {

QString ReadCubeReportFile(const QString& path)
{
    // A missing file is named rather than created empty: opening a report never writes.
    if (!QFileInfo(path).isFile())
        throw EInOutError(QStringLiteral("The cube report \"%1\" does not exist").arg(path));
    // Read into a stream of no file: a stream opened on the file would write it back.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("The cube report \"%1\" cannot be read: %2").arg(path, file.errorString()));
    TRes res(file.readAll());
    res.ReadVersionByte();
    res.ReadKindWord();
    // Stays empty when the file holds no record 1.
    QString script;
    ReadResObject(res, {[&](quint16 tag, qint32 size) {
                            if (tag != 1)
                                return false;
                            script = res.ReadAnsiString(size);
                            return true;
                        },
                        {}});
    return script;
}

// With no file at `path` it returns quietly and creates no folder, so a first save needs no
// special case.
void BackUpFile(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return;
    const QDir backup(file.dir().filePath(QStringLiteral("BACKUP")));
    const QString copy = backup.filePath(file.fileName());
    // QFile::copy does not overwrite, so an older copy has to be removed first. The steps run from
    // left to right, and the first one that fails raises the exception.
    if (!QDir().mkpath(backup.path()) || (QFile::exists(copy) && !QFile::remove(copy)) || !QFile::copy(path, copy))
        throw Exception(QStringLiteral("\"%1\" cannot be backed up").arg(path));
}

void WriteCubeReportFile(const QString& path, const QString& script)
{
    TRes res;
    res.WriteVersionByte(1);
    res.WriteKindWord(kScriptHolderKind);
    res.WriteAnsiString(1, script);
    res.WriteEndTag();
    res.SaveToFile(path);
}

}  // namespace zentra::cube
