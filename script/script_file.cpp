/*
 * Turns a procedure name into the path of its script file, and a path into decoded lines; each
 * answers empty when the file is not there.
 */
#include "script/script_file.h"

#include "platform/base/codepage.h"
#include "platform/base/path_resolver.h"

#include <QFile>
#include <QFileInfo>

namespace zentra {

QStringList ReadScriptFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = cp1253::decode(file.readAll());
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // A closing line end leaves an empty string after the split: "a\nb\n" gives three, and the
    // last is dropped.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString FindScriptFile(const QString& folder, const QString& name)
{
    // Procedure names are plain names: nothing that leaves the folder.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QLatin1String("..")))
        return {};
    const QString path = ResolvePath(JoinPath(folder, name + QStringLiteral(".cd")));
    return QFileInfo(path).isFile() ? path : QString();
}

}  // namespace zentra
