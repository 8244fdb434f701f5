/*
 * Hands a file path or link to the opener function it is given and, when that refuses, tells the
 * user where to find it. OpenOnDesktop tries the target first, then offers a local file's folder
 * through the same opener. WhenTheDesktopHasAProgram wraps an opener so that it refuses a local
 * type without a default program, which is what brings those fallbacks up.
 */
#include "shell/desktop_open.h"

#include "shell/shared_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace zentra {

bool OpenOnDesktop(const QString& target, const DesktopOpener& open)
{
    const QUrl url = QUrl::fromUserInput(target, QDir::currentPath(), QUrl::AssumeLocalFile);
    if (open(url))
        return true;
    if (!url.isLocalFile()) {
        ShowUserMessage(
            QStringLiteral("A_USERS_MESSAGE"),
            QStringLiteral("No program on this computer opens web links. The address is:\n%1").arg(url.toString()));
        return false;
    }
    const QFileInfo file(url.toLocalFile());
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    // One arg call fills both markers in a single pass, so a path that itself holds "%1" is not
    // substituted again.
    const QString text = QStringLiteral("No program on this computer opens %1 files. The file was written to\n%2\n"
                                        "Open its folder?")
                             .arg(file.suffix().toUpper(), QDir::toNativeSeparators(file.absoluteFilePath()));
    if (!AskUserMessage(QStringLiteral("DLG_ATTENTION"), QStringLiteral("A_USERS_MESSAGE"), {text},
                        QStringLiteral("DLG_YES"), QStringLiteral("DLG_NO")))
        return false;
    if (!open(QUrl::fromLocalFile(file.absolutePath())))
        ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"),
                        QStringLiteral("No program on this computer shows folders. The folder is:\n%1").arg(folder));
    // False even when the folder opened: the result speaks of the target alone.
    return false;
}

DesktopOpener WhenTheDesktopHasAProgram(DesktopOpener open)
{
    return [open = std::move(open)](const QUrl& url) {
        const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (!url.isLocalFile() || mime.isEmpty())
            return open(url);
        const QString type = QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
        QProcess query;
        query.start(mime, {QStringLiteral("query"), QStringLiteral("default"), type});
        // Also false when the process could not start. With the second wait after the kill, the
        // caller is held for about six seconds at most.
        if (!query.waitForFinished(5000)) {
            query.kill();
            query.waitForFinished(1000);
            return open(url);  // the question went unanswered: the desktop decides
        }
        if (QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed().isEmpty())
            return false;
        return open(url);
    };
}

}  // namespace zentra
