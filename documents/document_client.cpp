/*
 * Moves document files between the user's My Edits folder and the server. Apart from mail links,
 * which carry their own key and name, an operation first asks the server agent through
 * SendDocumentAction which file and key apply, and then moves the bytes through the session's file
 * transfer. Names are checked as plain file names before they become paths in My Edits. Fetched
 * bytes reach the disk through writeWhole, and EnterDocumentFile removes a local file only after
 * its upload. Refusals and file errors raise; some calls end quietly when the server has nothing
 * to give.
 */
#include "documents/document_client.h"

#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/local_ip.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "storage/resources/project_folders.h"
#include "storage/resources/project_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>

namespace zentra {

namespace {

// The transfer is the one the session's application was given; a process without one (a
// headless tool) cannot reach the server's documents.
ResourceFileTransfer& transfer(const TZThread& session)
{
    // The local pointer is gone on return, so the reference is good only while the session's
    // services keep the transfer alive.
    const std::shared_ptr<ResourceFileTransfer> transfer = ProjectResourceServicesOf(session).Transfer;
    if (!transfer)
        throw Exception(QStringLiteral("This process has no file transfer to a server"));
    return *transfer;
}

// Writes the bytes into the file as a whole or not at all: they go to a temporary file
// beside it, which takes the file's name once written, so a reader or a program that dies
// half-way finds the old file or the new one, never a part. The copy is not flushed to the
// disk, a wait of milliseconds a file: it is a working copy of a file the server keeps.
void writeWhole(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    // The result needs no check here: if the folder could not be made, opening the temporary file
    // fails and raises.
    QDir().mkpath(target.path());
    // The temporary file is made in the target's own folder because a rename replaces a file in
    // one step only within a single file system. For "img1.jpg" the template is
    // ".img1.jpg.XXXXXX", and the X's are replaced to make the name unique.
    QTemporaryFile file(target.dir().filePath(u'.' + target.fileName() + QStringLiteral(".XXXXXX")));
    std::error_code error;
    // The flush hands buffered bytes to the system before the file takes its final name. The
    // permissions are set because a temporary file starts out readable by its owner only.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                | QFileDevice::ReadOther))
        throw Exception(QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
    // The standard library's rename is used because QFile::rename refuses a target that already
    // exists, and replacing an older copy is the point here.
    std::filesystem::rename(QFile::encodeName(file.fileName()).toStdString(), QFile::encodeName(path).toStdString(),
                            error);
    if (error)
        throw Exception(
            QStringLiteral("The file %1 cannot be written: %2").arg(path, QString::fromStdString(error.message())));
    // Both throws above leave auto-remove on, so a failed write takes its temporary file with it.
    file.setAutoRemove(false);  // it is the file now
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The file %1 cannot be read: %2").arg(file.fileName(), file.errorString()));
    return file.readAll();
}

// Whether the resolved file lies in one of the user's own folders, where a copy made for
// an upload may be removed afterwards.
bool inUsersFolders(const QString& path, const TZThread& session)
{
    // The canonical path has links resolved, so a link inside My Edits counts as lying where it
    // points. A missing file has an empty canonical path and gives false.
    const QString file = QFileInfo(path).canonicalFilePath();
    for (const QString& folder : {MyEditsFolderOf(session), ResourceFolderOf(session)}) {
        const QString base = QFileInfo(ResolvePath(folder)).canonicalFilePath();
        // The added slash keeps a neighbour out: with base "/u/edits", "/u/edits2/a" does not
        // match. A folder that is not set or does not exist matches nothing.
        if (!folder.isEmpty() && !base.isEmpty() && file.startsWith(base + u'/'))
            return true;
    }
    return false;
}

// Only joins the path; callers check the name with IsPlainFileName first, as a name with folders
// in it could lead out of My Edits.
QString myEditsFile(const TZThread& session, const QString& name)
{
    return QDir(ResolvePath(MyEditsFolderOf(session))).filePath(name);
}

// Limits the work for one mail body, since each link can cost a transfer.
constexpr int kMostDocLinks = 100;

}  // namespace

QStringList SendDocumentAction(TZThread& session, const QString& action, const QStringList& parameters)
{
    const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), action, parameters, QString(),
                                                session.SessionKey, true, false, session);
    // No reply gives an empty list and not an error, so callers test the size or read with
    // value(0).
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
    // The second text is the stored file and the third the new key. With "31" as key and a stored
    // path ending in "img1.jpg", the result is "31;img1.jpg".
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
    // A copy found here is returned without any request to the server, so it may be older than the
    // stored file.
    if (!given.isEmpty() && IsPlainFileName(given) && QFileInfo::exists(QDir(edits).filePath(given)))
        return given;  // the working copy there is the user's: nobody is asked
    const QStringList reply = SendDocumentAction(session, QStringLiteral("get_document"), {documentKey, QString()});
    const QString name = BareFileName(reply.value(0));
    if (!IsPlainFileName(name))
        return {};
    const QByteArray bytes =
        transfer(session).Fetch(session, QStringLiteral("Documents"), name, documentKey, QString());
    // A file without bytes counts as not sent: nothing is written and the name returned is empty.
    if (bytes.isEmpty())
        return {};
    writeWhole(QDir(edits).filePath(name), bytes);
    return name;
}

ViewedDocument FetchDocumentForView(const QString& documentKey, const QString& secondValue, TZThread& session,
                                    const std::function<bool(const QString& local)>& overwrite)
{
    ViewedDocument viewed;
    viewed.Stored = SendDocumentAction(session, QStringLiteral("get_document"), {documentKey, secondValue}).value(0);
    const QString name = BareFileName(viewed.Stored);
    if (!IsPlainFileName(name))
        throw Exception(QStringLiteral("The document %1 has no file").arg(documentKey));
    viewed.Local = myEditsFile(session, name);
    // On refusal Local still names the existing copy, so the caller can open it. The callback is
    // not called when there is no such file.
    if (QFileInfo::exists(viewed.Local) && !overwrite(viewed.Local))
        return viewed;
    // This fetch passes the stored name with its folders under "Path", where the other transfers
    // here pass a bare name under "Documents".
    const QByteArray bytes =
        transfer(session).Fetch(session, QStringLiteral("Path"), viewed.Stored, documentKey, secondValue);
    // Raised before anything is written, so a copy already in My Edits survives an empty answer.
    if (bytes.isEmpty())
        throw Exception(QStringLiteral("The server sent no file for the document %1").arg(documentKey));
    writeWhole(viewed.Local, bytes);
    return viewed;
}

void EnterDocumentFile(const DocumentEntryRequest& request, TZThread& session)
{
    const QStringList reply = SendDocumentAction(
        session, QStringLiteral("document_entry"),
        {request.DocumentKey, request.Table, request.RecordKey, request.RelationType,
         request.SameEntry ? QStringLiteral("1") : QStringLiteral("0"),
         request.FromMyEdits ? QStringLiteral("1") : QStringLiteral("0"), session.UserName, StationIP()});
    if (reply.size() < 3 || reply[2].isEmpty())
        return;  // a document the server does not know
    const QString stored = BareFileName(reply[1]);
    if (!IsPlainFileName(stored))
        throw Exception(QStringLiteral("The document %1 names no file").arg(reply[2]));
    QString local;
    bool remove = true;
    // SameEntry is tested first and wins over FromMyEdits. It takes the working copy under the
    // stored name; FromMyEdits takes the one named by the first reply text, and with neither flag
    // that text is the path of the file itself.
    if (request.SameEntry) {
        local = myEditsFile(session, stored);
    } else if (!request.FromMyEdits) {
        local = ResolvePath(reply[0]);
        // A fourth text of "1" keeps the file. If the text is missing, value(3) is empty and the
        // file may be removed, subject to the folder test below.
        remove = reply.value(3) != u"1";
    } else {
        const QString name = BareFileName(reply[0]);
        if (!IsPlainFileName(name))
            throw Exception(QStringLiteral("The document %1 names no file").arg(reply[2]));
        local = myEditsFile(session, name);
    }
    // The upload comes before the removal: if reading or sending raises, the local file is still
    // there.
    transfer(session).Send(session, QStringLiteral("Documents"), stored, readWhole(local), reply[2]);
    if (remove && inUsersFolders(local, session))
        QFile::remove(local);
}

QList<DocLink> ResolveDocLinks(QString& body, TZThread& session)
{
    static const QString opening = QStringLiteral("doc://");
    QList<DocLink> links;
    // Links are collected before any is replaced, because a replacement changes the length of the
    // body and would shift the positions being searched.
    for (qsizetype at = body.indexOf(opening); at >= 0 && links.size() < kMostDocLinks;
         at = body.indexOf(opening, at + opening.size() + 1)) {
        const qsizetype end = body.indexOf(QStringLiteral("//"), at + opening.size());
        if (end < 0)
            break;
        links.append({body.mid(at, end + 2 - at), QString()});
    }
    QList<DocLink> resolved;
    for (DocLink& link : links) {
        const QStringList items = link.Link.split(u'/');
        const QString key = items.value(2).mid(3);
        const QString name = items.value(3);
        bool number = false;
        key.toLongLong(&number);
        if (!number || !IsPlainFileName(name))
            continue;
        const QString local = myEditsFile(session, name);
        const QByteArray bytes = transfer(session).Fetch(session, QStringLiteral("Documents"), name, key, QString());
        if (!bytes.isEmpty())
            writeWhole(local, bytes);
        link.Local = QStringLiteral("file://") + local;
        // This replaces each occurrence in the body. A link that stands there twice is handled
        // twice, and the second replace finds nothing left to change.
        body.replace(link.Link, link.Local);
        resolved.append(link);
    }
    return resolved;
}

// The match is on the exact local text, so a local link edited in the meantime stays as it is.
void RestoreDocLinks(QString& body, const QList<DocLink>& links)
{
    for (const DocLink& link : links)
        body.replace(link.Local, link.Link);
}

}  // namespace zentra
