#include "documents/document_client.h"

#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "storage/project_folders.h"
#include "storage/project_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zentra {

namespace {

// The transfer is the one the session's application was given; a process without one (a
// headless tool) cannot reach the server's documents.
ResourceFileTransfer& transfer(const TZThread& session)
{
    const std::shared_ptr<ResourceFileTransfer> transfer = ProjectResourceServicesOf(session).Transfer;
    if (!transfer)
        throw Exception(QStringLiteral("This process has no file transfer to a server"));
    return *transfer;
}

}  // namespace

QStringList SendDocumentAction(TZThread& session, const QString& action, const QStringList& parameters)
{
    const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), action, parameters, QString(),
                                                session.SessionKey, true, false, session);
    if (!reply)
        return {};
    if (reply->count >= 3 && GetCommandString(*reply, 2) == u"error")
        throw Exception(GetCommandString(*reply, 3));
    QStringList texts;
    for (qint32 i = 1; i <= reply->count; ++i)
        texts << GetCommandString(*reply, i);
    return texts;
}

QString InsertDocumentToServer(const QString& table, const QString& recordKey, const QString& localFile,
                               const QString& description, const QString& keywords, const QString& typeDescription,
                               TZThread& session)
{
    const QString name = BareFileName(localFile);
    if (!IsPlainFileName(name))
        throw Exception(QStringLiteral("\"%1\" names no file").arg(localFile));
    const QStringList reply = SendDocumentAction(session, QStringLiteral("insert_document"),
                                                 {name, description, keywords, table, recordKey, typeDescription});
    if (reply.size() < 3 || reply[2].isEmpty())
        throw Exception(QStringLiteral("The server entered no document for %1").arg(name));
    QFile file(ResolvePath(JoinStoredPath(JoinStoredPath(ResourceFolderOf(session), QStringLiteral("TEMP")), name)));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The file %1 cannot be read: %2").arg(file.fileName(), file.errorString()));
    const QString stored = BareFileName(reply[1]);
    transfer(session).Send(session, QStringLiteral("Documents"), stored, file.readAll(), reply[2]);
    return reply[2] + u';' + stored;
}

QString DocCopyFromServer(const QString& documentKey, const QString& fileName, TZThread& session)
{
    const QString edits = ResolvePath(MyEditsFolderOf(session));
    const QString given = BareFileName(fileName);
    if (!given.isEmpty() && IsPlainFileName(given) && QFileInfo::exists(QDir(edits).filePath(given)))
        return given;  // the working copy there is the user's: nobody is asked
    const QStringList reply = SendDocumentAction(session, QStringLiteral("get_document"), {documentKey, QString()});
    const QString name = BareFileName(reply.value(0));
    if (!IsPlainFileName(name))
        return {};
    const QByteArray bytes =
        transfer(session).Fetch(session, QStringLiteral("Documents"), name, documentKey, QString());
    if (bytes.isEmpty())
        return {};
    QDir().mkpath(edits);
    QSaveFile file(QDir(edits).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("The file %1 cannot be written").arg(file.fileName()));
    return name;
}

}  // namespace zentra
