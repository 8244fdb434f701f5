#include "builtins/data/server_file_copy.h"

#include "builtins/forms/form_access.h"
#include "builtins/system/ini_files.h"
#include "core/config/application_folders.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/log_sink.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/resources/project_transfer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace zentra {

namespace {

// The folder of a local kind under the resource folder; empty for a kind that names none.
QString kindFolder(const QString& kind, const QString& resources)
{
    if (kind.compare(QLatin1String("Resource"), Qt::CaseInsensitive) == 0)
        return resources;
    if (kind.compare(QLatin1String("Agents"), Qt::CaseInsensitive) == 0)
        return QDir(resources).filePath(QStringLiteral("AGENTS"));
    if (kind.compare(QLatin1String("Temp"), Qt::CaseInsensitive) == 0)
        return QDir(resources).filePath(QStringLiteral("TEMP"));
    return {};
}

}  // namespace

QString LocalCopyPath(const QString& localKind, const QString& localName, const TZThread& session)
{
    static const QString builtin = QStringLiteral("CopyFileFromServer");
    if (localKind.compare(QLatin1String("Path"), Qt::CaseInsensitive) == 0)
        return ConfinedScriptPath(localName, ApplicationFolders(&session), builtin);
    const TZServer* application = session.Application;
    const QString folder = kindFolder(localKind, application ? application->ResourceFolder : QString());
    if (folder.isEmpty())
        throw EScriptError(QStringLiteral("%1: \"%2\" is no local folder kind").arg(builtin, localKind));
    // Only the file-name part counts: a name with folders still lands in the kind's folder.
    const QString name = QFileInfo(QString(localName).replace(u'\\', u'/')).fileName();
    if (name.isEmpty() || name == u"." || name == u"..")
        throw EScriptError(QStringLiteral("%1: \"%2\" is no file name").arg(builtin, localName));
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

bool CopyFileFromServer(const QString& serverKind, const QString& localKind, const QString& serverName,
                        const QString& localName, const QString& value1, const QString& value2, TZThread& session)
{
    // The server names no file outside its own folders.
    if (serverKind.compare(QLatin1String("Path"), Qt::CaseInsensitive) == 0)
        throw EScriptError(QStringLiteral("CopyFileFromServer: the server kind \"%1\" is not served").arg(serverKind));
    const QString target = LocalCopyPath(localKind, localName, session);
    const std::shared_ptr<ResourceFileTransfer> transfer = ProjectResourceServicesOf(session).Transfer;
    if (!transfer)
        throw EScriptError(QStringLiteral("CopyFileFromServer: this process has no file transfer to a server"));
    // A fetch whose bytes cannot be written is asked again, a bounded number of times: a
    // local file that can never be written still ends the call.
    for (int attempt = 0; attempt < kCopyFromServerAttempts; ++attempt) {
        QByteArray bytes;
        try {
            bytes = transfer->Fetch(session, serverKind, serverName, value1, value2);
        } catch (const std::exception& e) {
            LogTrace(QStringLiteral("CopyFileFromServer: %1").arg(QString::fromUtf8(e.what())));
            continue;
        }
        // Nothing to write, or the server's refusal (read as text up to a zero byte).
        if (bytes.isEmpty() || QByteArray(bytes.constData(), qstrnlen(bytes.constData(), bytes.size())) == "error")
            return false;
        QSaveFile file(target);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
            return true;
    }
    return false;
}

void RegisterServerFileCopy(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    // Five arguments: the local file takes the server file's name; six: its own. Any
    // other count does nothing.
    engine.commands().add(
        QStringLiteral("CopyFileFromServer"), Takes(Text, Text, Text, Text, Text).Optional({Text}),
        [](CommandCall& call) {
            if (call.count != 5 && call.count != 6)
                return;
            TZThread* session = call.session;
            if (!session)
                throw EScriptError(QStringLiteral("CopyFileFromServer: no session to ask the server through"));
            const QString& serverName = call.args.at(2);
            const bool named = call.count == 6;  // six arguments name the local file, five take the server's name
            const QString& localName = named ? call.args.at(3) : serverName;
            const int values = named ? 4 : 3;
            if (!CopyFileFromServer(call.args.at(0), call.args.at(1), serverName, localName, call.args.at(values),
                                    call.args.at(values + 1), *session))
                LogTrace(QStringLiteral("CopyFileFromServer: the server sent no \"%1\"").arg(serverName));
        });
}

}  // namespace zentra
