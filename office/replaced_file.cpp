/*
 * Hands a writer an empty file with a unique name beside the target, then moves that file to the
 * target's name.
 */
#include "office/replaced_file.h"

#include "office/office_error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace zentra::office {

void WriteReplacing(const QString& path, const std::function<void(const QString& temporary)>& write)
{
    const QFileInfo info(path);
    QString temporary;
    {
        QTemporaryFile placeholder(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                   + QStringLiteral(".XXXXXX"));
        // The file must outlive this object, because only its name is passed on to `write`.
        placeholder.setAutoRemove(false);
        if (!placeholder.open())
            Fail(info.fileName(), QStringLiteral("cannot be written (%1)").arg(placeholder.errorString()));
        temporary = placeholder.fileName();
    }
    try {
        write(temporary);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    // QFile::rename refuses to overwrite an existing file, so the old one has to go first.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        Fail(info.fileName(), QStringLiteral("cannot be replaced"));
    }
}

}  // namespace zentra::office
