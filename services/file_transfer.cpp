#include "services/file_transfer.h"

#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "documents/document_folders.h"
#include "documents/document_store.h"
#include "documents/store_queries.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/folder_index.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "remote/appl_remote_settings.h"
#include "services/document_permissions.h"
#include "services/service_ports.h"
#include "services/upload_quota.h"
#include "storage/query/service_queries.h"
#include "storage/resources/path_macros.h"
#include "storage/resources/project_folders.h"
#include "storage/resources/project_transfer.h"
#include "storage/sql/session_transaction.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

namespace zentra {

namespace {

// Where the bytes of "SendFile" stand: action parameter 8, command parameter 7 + 8.
constexpr qint32 kSentBytesParameter = 15;

// Appends the whole file as the command's next parameter, read straight into the
// command's payload. Raises when the file cannot be read whole.
void appendFile(TCommand& command, QFile& file, qint64 size)
{
    if (size < 0 || qint64(command.payloadLength) + size > std::numeric_limits<qint32>::max())
        throw Exception(QStringLiteral("The file %1 is too large to send").arg(file.fileName()));
    if (qsizetype(command.count) + 1 >= command.capacity() - 1) {
        command.starts.resize(size_t(command.count) + 100);
        command.lengths.resize(size_t(command.count) + 100);
    }
    const qsizetype offset = command.payload.size();
    command.payload.resize(offset + size);
    char* target = command.payload.data() + offset;
    for (qint64 done = 0; done < size;) {
        const qint64 read = file.read(target + done, size - done);
        if (read <= 0) {
            command.payload.resize(offset);
            throw Exception(
                QStringLiteral("The file %1 could not be read: %2").arg(file.fileName(), file.errorString()));
        }
        done += read;
    }
    const qint32 index = command.count + 1;
    command.starts[size_t(index)] = command.payloadLength + 1;
    command.lengths[size_t(index)] = qint32(size);
    command.payloadLength += qint32(size);
    command.count = index;
}

// The bytes of parameter i, in place: no copy.
std::pair<const char*, qint64> parameterBytes(const TCommand& command, qint32 i)
{
    const qint32 length = GetCommandLength(command, i);
    if (length <= 0)
        return {nullptr, 0};
    const qsizetype start = qsizetype(command.starts[size_t(i)]) - 1;
    if (start < 0 || start + length > command.payload.size())
        return {nullptr, 0};
    return {command.payload.constData() + start, length};
}

// The bytes in a temporary file beside `path`, which takes its place only at Commit: a
// write that fails half-way, or whose record is not updated, leaves the old file as it
// was. Synced at Commit unless told to leave that to the caller. Failures name no path:
// the reply goes to another computer.
class PendingFile {
public:
    PendingFile(const QString& path, const char* bytes, qint64 size, DocumentSync sync = DocumentSync::Now)
        : m_path(path)
    {
        if (sync == DocumentSync::Now) {
            m_saved.emplace(path);
            if (!m_saved->open(QIODevice::WriteOnly) || m_saved->write(bytes, size) != size)
                fail(m_saved->errorString());
            return;
        }
        m_plain.emplace(path + QStringLiteral(".part"));
        if (!m_plain->open(QIODevice::WriteOnly) || m_plain->write(bytes, size) != size)
            fail(m_plain->errorString());
        m_plain->close();
    }
    ~PendingFile()
    {
        if (m_plain)
            m_plain->remove();
    }
    void Commit()
    {
        if (m_saved) {
            if (!m_saved->commit())
                fail(m_saved->errorString());
            return;
        }
        std::error_code error;
        std::filesystem::rename(m_plain->fileName().toStdString(), m_path.toStdString(), error);
        if (error)
            fail(QString::fromStdString(error.message()));
        m_plain.reset();
    }

private:
    [[noreturn]] void fail(const QString& why)
    {
        LogTrace(QStringLiteral("The file %1 could not be written: %2").arg(m_path, why));
        throw Exception(QStringLiteral("The file could not be stored"));
    }
    QString m_path;
    std::optional<QSaveFile> m_saved;
    std::optional<QFile> m_plain;
};

void writeWhole(const QString& path, const char* bytes, qint64 size)
{
    PendingFile file(path, bytes, size);
    file.Commit();
}

// A document key or backup number as a folder takes it: plain digits only, no sign, no
// blank, short enough to be a key.
bool isDocumentKey(const QString& text)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

struct TransferLimits {
    qint64 maxBytes = kDefaultFileTransferMaxBytes;
    qint64 dailyUploadBytes = kDefaultDailyUploadBytes;
};

TransferLimits limitsOf(const TZServer& application)
{
    TransferLimits limits;
    if (ProcessContext* process = ProcessContext::Instance()) {
        const SettingsReader read(*process, application.RegistryKeyName);
        read.number("FILE_TRANSFER_MAX_BYTES", limits.maxBytes);
        read.number("FILE_UPLOAD_DAILY_BYTES", limits.dailyUploadBytes);
    }
    return limits;
}

qint64 maxBytes(const TZServer& application)
{
    return limitsOf(application).maxBytes;
}

// The "Temp" folder of a request: a user of the network has his own (TEMP/USERS/<his key>);
// TEMP itself holds the server's own files (outgoing mail, staged attachments, office
// merges), served to the hosting instance's own calls alone. Empty for a user without a key.
QString tempFolderOf(const QString& resources, const TActionCall& call)
{
    if (!call.identity)
        return JoinPath(resources, QStringLiteral("TEMP"));
    const QString key = call.identity->userKey.trimmed();
    return isDocumentKey(key) ? JoinPath(resources, QStringLiteral("TEMP/USERS/") + key) : QString();
}

// The folder of a kind; empty for a kind that is refused. `documentKey` and `backup` must
// be numbers where the kind uses them.
QString folderOf(const TZServer& application, const TActionCall& call, const QString& kind, const QString& documentKey,
                 const QString& backup, bool sending)
{
    const QString& resources = application.ResourceFolder;
    if (kind == u"Resource")
        return resources;
    if (kind == u"Agents")
        return JoinPath(resources, QStringLiteral("AGENTS"));
    if (kind == u"Temp")
        return tempFolderOf(resources, call);
    if (kind == u"Documents" || (!sending && kind == u"Mail_MHT")) {
        if (application.DocumentsFolder.isEmpty())
            return {};
        if (!sending && kind == u"Documents" && !backup.isEmpty())
            return isDocumentKey(backup)
                       ? JoinPath(application.DocumentsFolder, QStringLiteral("OrvoDocumentsBackups/DOC") + backup)
                       : QString();
        return isDocumentKey(documentKey)
                   ? JoinPath(application.DocumentsFolder, QStringLiteral("OrvoDocuments/DOC") + documentKey)
                   : QString();
    }
    if (sending && kind == u"Mailoutbox")
        return JoinPath(resources, QStringLiteral("MAILOUTBOX"));
    if (sending && kind == u"Maildraft")
        return JoinPath(resources, QStringLiteral("MAILDRAFT"));
    if (sending && kind.startsWith(u"Import"))
        return JoinPath(resources, QStringLiteral("IMPORTS"));
    return {};
}

// The file `name` of `folder` as a real path; empty when it lies outside the folder (a
// link leading out) or the folder does not exist.
QString confinedPath(const QString& folder, const QString& name)
{
    const QString realFolder = QFileInfo(ResolvePath(folder)).canonicalFilePath();
    if (realFolder.isEmpty())
        return {};
    const QString path = ResolvePath(JoinPath(folder, name));
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QDir(realFolder).filePath(info.fileName());
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(realFolder + u'/') || real.mid(realFolder.size() + 1).contains(u'/'))
        return {};
    return real;
}

CommandReply errorFile(const QString& why)
{
    LogTrace(QStringLiteral("GetFile: ") + why);
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("error"));
    return reply;
}

TZServer& applicationOf(const TActionCall& call)
{
    if (!call.session || !call.session->Application)
        throw Exception(QStringLiteral("The action \"%1\" needs a session").arg(call.action));
    return *call.session->Application;
}

// Resource and agent files are the application's code: from the network only developers
// and administrators store them.
bool maySend(const TActionCall& call, const QString& kind)
{
    if (!call.identity || (kind != u"Resource" && kind != u"Agents"))
        return true;
    return call.identity->isAdmin || call.identity->isDeveloper;
}

// Master data change the whole application: from the network only administrators
// import them.
bool mayImport(const TActionCall& call, const QString& kind)
{
    return !call.identity || !kind.startsWith(u"Import") || call.identity->isAdmin;
}

// An uploaded "Import_<sheet>" file imported in the upload's transaction, then removed
// whatever came of it: the sheet lives on in the database or in the client's copy.
void importSheet(TZThread& session, const QString& kind, const QString& path)
{
    struct RemoveFile {
        QString path;
        ~RemoveFile() { QFile::remove(path); }
    } removeAfter{path};
    const ServicePorts* ports = ProcessPort<ServicePorts>();
    if (!ports || !ports->ImportMasterDataSheet) {
        LogTrace(QStringLiteral("SendFile: the master-data import is not available"));
        throw Exception(QStringLiteral("This server does not import master data"));
    }
    const int rows = ports->ImportMasterDataSheet(session, path, kind.section(u'_', 1, 1));
    LogTrace(QStringLiteral("SendFile: %1 rows of %2 imported").arg(rows).arg(kind));
}

// An uploaded outgoing-mail file handed to the mail layer, which sends or stores it with the
// uploader's rights; the file stays for a retry when the mail server did not take it.
QString handOutgoingMail(TActionCall& call, const QString& path, const QString& documentKey)
{
    const ServicePorts* ports = ProcessPort<ServicePorts>();
    if (!ports || !ports->SendUploadedMail) {
        LogTrace(QStringLiteral("SendFile: the mail sender is not available"));
        throw Exception(QStringLiteral("This server does not send mail"));
    }
    return ports->SendUploadedMail(*call.session, path, documentKey, call.identity);
}

// Script sources are the application's code, and the agents' folder holds their code and
// their processes' saved state (procedure lines, variables): from the network only
// developers and administrators read them (the scripts a client runs come with its
// installation).
bool mayFetch(const TActionCall& call, const QString& kind, const QString& name)
{
    if (!call.identity)
        return true;
    const bool code =
        kind == u"Agents" || (kind == u"Resource" && name.endsWith(QLatin1String(".CD"), Qt::CaseInsensitive));
    return !code || call.identity->isAdmin || call.identity->isDeveloper;
}

bool isNewDocument(const QString& documentKey)
{
    return documentKey.isEmpty() || documentKey == u"0";
}

void makeFolder(const QString& folder)
{
    const QString resolved = QDir::cleanPath(ResolvePath(folder));
    const bool existed = QFileInfo::exists(resolved);
    if (!QDir().mkpath(resolved)) {
        LogTrace(QStringLiteral("The folder %1 could not be made").arg(folder));
        throw Exception(QStringLiteral("The folder of the file could not be made"));
    }
    // Told, the documents' folder keeps its listing: else each new document's folder made the
    // next one list the thousands before it again.
    if (!existed)
        NoteEntryCreated(resolved);
}

// The row is updated before the file takes its place, and both happen or neither: a
// failing update leaves the old file, a failing rename rolls the update back with the
// caller's transaction.
QString storeDocumentFile(TZThread& session, const QString& folder, const QString& name, QString documentKey,
                          const char* bytes, qint64 size, const QString& ownerUserKey,
                          DocumentSync sync = DocumentSync::Now)
{
    if (isNewDocument(documentKey)) {
        ExecuteStatement(&session, QStringLiteral("INSERT INTO OV_DOC (FILE_NAME) VALUES (:F)"), {name});
        documentKey = LastInsertedKey(&session);
        if (!isDocumentKey(documentKey))
            throw Exception(QStringLiteral("The new document has no key"));
        // The uploader owns what he uploads, and may grant it to others.
        GrantDocumentOwner(session, documentKey, ownerUserKey);
    }
    const QString documentFolder = JoinPath(folder, QStringLiteral("OrvoDocuments/DOC") + documentKey);
    makeFolder(documentFolder);
    const QString path = confinedPath(documentFolder, name);
    if (path.isEmpty())
        throw Exception(QStringLiteral("\"%1\" is not a file of its folder").arg(name));
    PendingFile file(path, bytes, size, sync);
    // The row names the file as every stored path does (backslashes, folder macros), so
    // the store finds it again by the same text it writes itself.
    const QString storedFolder =
        JoinStoredPath(JoinStoredPath(folder, QStringLiteral("OrvoDocuments")), QStringLiteral("DOC") + documentKey);
    ExecuteStatement(&session,
                     QStringLiteral("UPDATE OV_DOC SET STORED_FILE_NAME = :S, FILE_NAME = :F, DDIR = :D, "
                                    "ISEDITED = '', EDITING_USER = '' WHERE (OV_DOC = :K)"),
                     {CollapsePathMacros(JoinStoredPath(storedFolder, name), session), name,
                      CollapsePathMacros(storedFolder, session), documentKey});
    file.Commit();
    return documentKey;
}

QString storeDocument(TActionCall& call, const QString& folder, const QString& name, const QString& documentKey,
                      const char* bytes, qint64 size)
{
    return storeDocumentFile(*call.session, folder, name, documentKey, bytes, size,
                             isNewDocument(documentKey) ? CallerUserKey(call) : QString());
}

std::shared_ptr<TCommand> okReply(const QString& documentKey)
{
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("ok"));
    AddCommandString(*reply, documentKey);
    return reply;
}

// The bytes of the file at `path` (empty: outside its folder) as GetFile's reply.
CommandReply fileReply(const TActionCall& call, const TZServer& application, const QString& kind, const QString& name,
                       const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return errorFile(QStringLiteral("\"%1\" is not a file of its folder").arg(name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return errorFile(QStringLiteral("\"%1\" cannot be opened").arg(name));
    const qint64 size = file.size();
    if (size == 0) {
        file.close();
        if (kind == u"Resource" && maySend(call, kind))
            QFile::remove(path);  // an emptied resource is of no use to anybody
        return errorFile(QStringLiteral("\"%1\" is empty").arg(name));
    }
    if (size > maxBytes(application))
        return errorFile(QStringLiteral("\"%1\" is larger than the transfer allows").arg(name));
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    try {
        appendFile(*reply, file, size);
    } catch (const std::exception& e) {
        LogError(e);  // the path stays in the server's log
        return errorFile(QStringLiteral("\"%1\" could not be read").arg(name));
    }
    return reply;
}

// "Path": a document's own file. The file is the one the document's row names, and only
// while it lies in one of the document's own folders inside the documents folder (the row
// is text a user may have written); the name sent must be that file's name, and the
// caller needs the read right on the document.
CommandReply documentFileByPath(const TActionCall& call, const TZServer& application, const QString& name,
                                const QString& documentKey)
{
    if (!isDocumentKey(documentKey))
        return errorFile(QStringLiteral("a path is fetched only with its document's key"));
    if (call.identity) {
        if (const QString refusal =
                DocumentAccessRefusal(*call.session, documentKey, *call.identity, DocumentAccess::Read);
            !refusal.isEmpty())
            return errorFile(refusal);
    }
    QString why;
    const QString path = DocumentOwnFile(*call.session, documentKey, why);
    if (path.isEmpty())
        return errorFile(why);
    const QString fileName = QFileInfo(path).fileName();
    if (BareFileName(name).compare(fileName, Qt::CaseInsensitive) != 0)
        return errorFile(QStringLiteral("\"%1\" is not the file of document %2").arg(name, documentKey));
    return fileReply(call, application, QStringLiteral("Path"), fileName, path);
}

}  // namespace

QString FileNameRefusal(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("No file is named");
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u':'))
        return QStringLiteral("\"%1\" is not a plain file name").arg(name);
    if (name == u"." || name == u"..")
        return QStringLiteral("\"%1\" names no file").arg(name);
    for (const QChar c : name)
        if (c.unicode() < 0x20)
            return QStringLiteral("A file name holds no control characters");
    return {};
}

namespace {

// A stored mail's description, written by the mail sender for a reader of its document.
CommandReply storedMailDescription(TActionCall& call, const TZServer& application, const QString& name,
                                   const QString& documentKey)
{
    const ServicePorts* ports = ProcessPort<ServicePorts>();
    if (!ports || !ports->StoredMailIni || !isDocumentKey(documentKey))
        return errorFile(QStringLiteral("no mail description for \"%1\"").arg(name));
    if (call.identity)
        if (const QString refusal =
                DocumentAccessRefusal(*call.session, documentKey, *call.identity, DocumentAccess::Read);
            !refusal.isEmpty())
            return errorFile(refusal);
    try {
        return fileReply(call, application, QStringLiteral("Mail_INI"), name,
                         ports->StoredMailIni(*call.session, documentKey));
    } catch (const std::exception& e) {
        LogError(e);
        return errorFile(QStringLiteral("no mail description for \"%1\"").arg(name));
    }
}

}  // namespace

CommandReply ServerGetFile(TActionCall& call)
{
    TZServer& application = applicationOf(call);
    const QString kind = call.parameters[3];
    const QString name = call.parameters[4];
    if (kind == u"Path")
        return documentFileByPath(call, application, name, call.parameters[5]);
    if (const QString refusal = FileNameRefusal(name); !refusal.isEmpty())
        return errorFile(refusal);
    if (!mayFetch(call, kind, name))
        return errorFile(QStringLiteral("\"%1\" is code or agents' state, which only developers fetch").arg(name));
    const QString documentKey = call.parameters[5];
    const QString backup = call.parameters[6];
    if (kind == u"Mail_INI")
        return storedMailDescription(call, application, name, documentKey);
    const QString folder = folderOf(application, call, kind, documentKey, backup, false);
    if (folder.isEmpty())
        return errorFile(QStringLiteral("the folder kind \"%1\" is not served").arg(kind));
    if (call.identity && (kind == u"Documents" || kind == u"Mail_MHT")) {
        // A backup's folder is numbered as its document is.
        const QString document = backup.isEmpty() ? documentKey : backup;
        if (const QString refusal =
                DocumentAccessRefusal(*call.session, document, *call.identity, DocumentAccess::Read);
            !refusal.isEmpty())
            return errorFile(refusal);
    }
    return fileReply(call, application, kind, name, confinedPath(folder, name));
}

CommandReply ServerSendFile(TActionCall& call)
{
    TZServer& application = applicationOf(call);
    const QString kind = call.parameters[3];
    const QString name = call.parameters[5];
    const QString documentKey = call.parameters[6];
    if (const QString refusal = FileNameRefusal(name); !refusal.isEmpty())
        return ActionErrorReply(refusal);
    if (!maySend(call, kind))
        return ActionErrorReply(QStringLiteral("Only developers store files of the kind \"%1\"").arg(kind));
    if (!mayImport(call, kind))
        return ActionErrorReply(QStringLiteral("Only administrators import master data"));
    const QString folder = folderOf(application, call, kind, QStringLiteral("0"), QString(), true);
    if (folder.isEmpty())
        return ActionErrorReply(QStringLiteral("The folder kind \"%1\" is not served").arg(kind));
    if (kind == u"Documents" && !isNewDocument(documentKey)) {
        if (!isDocumentKey(documentKey))
            return ActionErrorReply(QStringLiteral("\"%1\" is not a document key").arg(documentKey));
        if (call.identity)
            if (const QString refusal =
                    DocumentAccessRefusal(*call.session, documentKey, *call.identity, DocumentAccess::Edit);
                !refusal.isEmpty())
                return ActionErrorReply(refusal);
    }

    // The bytes stay where the request brought them.
    QByteArray inProcess;
    std::pair<const char*, qint64> bytes;
    if (call.received) {
        bytes = parameterBytes(*call.received, kSentBytesParameter);
    } else {
        inProcess = cp1253::encode(call.parameters[8]);
        bytes = {inProcess.constData(), inProcess.size()};
    }
    const TransferLimits limits = limitsOf(application);
    if (bytes.second > limits.maxBytes)
        return ActionErrorReply(QStringLiteral("The file is larger than the transfer allows"));
    if (bytes.second == 0)
        return okReply(documentKey);

    // The day's quota of the user in this folder kind, given back when nothing is stored.
    const QDate today = QDate::currentDate();
    const QString user = call.identity ? call.identity->userName : QString();
    if (call.identity
        && !ServerUploadQuotas().Take(application.Name, user, kind, bytes.second, limits.dailyUploadBytes, today))
        return ActionErrorReply(QStringLiteral("The day's upload quota of the folder is used up"));
    const auto giveBack = [&] {
        if (call.identity)
            ServerUploadQuotas().GiveBack(application.Name, user, kind, bytes.second, today);
    };

    QString key = documentKey;
    try {
        TSessionTransaction transaction(call.session);
        if (kind == u"Documents") {
            key = storeDocument(call, application.DocumentsFolder, name, documentKey, bytes.first, bytes.second);
        } else {
            makeFolder(folder);
            const QString path = confinedPath(folder, name);
            if (path.isEmpty()) {
                giveBack();
                return ActionErrorReply(QStringLiteral("\"%1\" is not a file of its folder").arg(name));
            }
            writeWhole(path, bytes.first, bytes.second);
            if (kind.startsWith(u"Import"))
                importSheet(*call.session, kind, path);
            else if (kind == u"Mailoutbox" || kind == u"Maildraft")
                key = handOutgoingMail(call, path, documentKey);
            else if (kind == u"Resource")
                // A resource file is a document too, found by its name among the others.
                key = RegisterResourceDocument(name, documentKey, *call.session);
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        // The server's folders and statements stay in its log.
        LogTrace(QStringLiteral("SendFile of %1 failed").arg(name));
        LogError(e);
        giveBack();
        // An administrator's import is told which row of the sheet failed.
        if (kind.startsWith(u"Import"))
            return ActionErrorReply(QStringLiteral("The import of %1 was undone: %2").arg(name, ExceptionMessage(e)));
        return ActionErrorReply(QStringLiteral("The file %1 could not be stored").arg(name));
    }
    return okReply(key);
}

QString StoreDocumentFile(TZThread& session, const QString& name, const QString& documentKey, const QByteArray& bytes,
                          const QString& ownerUserKey, DocumentSync sync)
{
    if (const QString refusal = FileNameRefusal(name); !refusal.isEmpty())
        throw Exception(refusal);
    if (!session.Application || session.Application->DocumentsFolder.isEmpty())
        throw Exception(QStringLiteral("The application has no documents folder"));
    return storeDocumentFile(session, session.Application->DocumentsFolder, name, documentKey, bytes.constData(),
                             bytes.size(), ownerUserKey, sync);
}

void SyncDocumentFiles(TZThread& session)
{
    if (!session.Application || session.Application->DocumentsFolder.isEmpty())
        return;
    const QByteArray folder = QFile::encodeName(ResolvePath(session.Application->DocumentsFolder));
    const int handle = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    // One sync of the folder's file system for all the files written unsynced.
    if (::syncfs(handle) != 0)
        LogTrace(QStringLiteral("The documents could not be synced to the disk"));
    ::close(handle);
}

bool GetFileFromServer(TZThread& session, const QString& kind, const QString& name, const QString& localPath,
                       const QString& documentKey)
{
    const CommandReply reply = SendAgentMessage(
        QStringLiteral("SERVER_AG"), QStringLiteral("GetFile"),
        {session.SessionKey, QStringLiteral("GetFile"), QStringLiteral("synch"), kind, name, documentKey, QString()},
        QString(), session.SessionKey, true, false, session);
    if (!reply || reply->count < 2)
        return false;
    // The file's bytes or "error": compared as bytes, never turned into text.
    const auto [bytes, size] = parameterBytes(*reply, 2);
    if (!bytes || QByteArrayView(bytes, size) == "error")
        return false;
    writeWhole(localPath, bytes, size);
    return true;
}

namespace {

// The "SendFile" action's parameters as the message ForwardAgentMessage carries on (from
// its parameter 2; 1 is the message number), built here so that the file's bytes are read
// straight into it: `appendBytes` adds them as action parameter 8.
TCommand sendFileMessage(TZThread& session, const QString& kind, const QString& localName, const QString& targetName,
                         const QString& documentKey, const std::function<void(TCommand&)>& appendBytes)
{
    TCommand command = NewCommand(0);
    for (const QString& text : {session.SessionKey, QStringLiteral("SendFile"), QStringLiteral("synch"), kind,
                                localName, targetName, documentKey, session.UserName})
        AddCommandString(command, text);
    appendBytes(command);
    return command;
}

// Forwards the message to the server agent and answers the document key of an "ok";
// raises with the reason.
QString sendAndCheck(TZThread& session, TCommand message, const QString& targetName)
{
    const CommandReply reply =
        ForwardAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("SendFile"), std::move(message), QString(),
                            session.SessionKey, true, false, session);
    if (!reply)
        throw Exception(QStringLiteral("The server did not answer the transfer of %1").arg(targetName));
    if (GetCommandString(*reply, 2) != u"ok")
        throw Exception(GetCommandString(*reply, 3).isEmpty() ? QStringLiteral("The server refused %1").arg(targetName)
                                                              : GetCommandString(*reply, 3));
    return GetCommandString(*reply, 3);
}

// The project layer's fetch and send of resource files, through these actions.
class RemoteResourceTransfer final : public ResourceFileTransfer {
public:
    QByteArray Fetch(TZThread& context, const QString& folderKind, const QString& fileName, const QString& value1,
                     const QString& value2) override
    {
        try {
            const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("GetFile"),
                                                        {context.SessionKey, QStringLiteral("GetFile"),
                                                         QStringLiteral("synch"), folderKind, fileName, value1, value2},
                                                        QString(), context.SessionKey, true, false, context);
            if (!reply)
                return {};
            // The file's bytes or "error": compared as bytes, never turned into text.
            const auto [bytes, size] = parameterBytes(*reply, 2);
            if (QByteArrayView(bytes, size) == "error")
                return {};
            return QByteArray(bytes, size);
        } catch (const std::exception& e) {
            LogError(e);
            return {};
        }
    }
    void Send(TZThread& context, const QString& folderKind, const QString& fileName, const QByteArray& bytes,
              const QString& documentKey) override
    {
        try {
            sendAndCheck(
                context,
                sendFileMessage(context, folderKind, fileName, fileName, documentKey,
                                [&](TCommand& c) { AddCommandBytes(c, bytes.constData(), qint32(bytes.size())); }),
                fileName);
        } catch (const std::exception& e) {
            LogError(e);
        }
    }
};

}  // namespace

QString SendFileToServer(TZThread& session, const QString& kind, const QString& localPath, const QString& targetName,
                         const QString& documentKey)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The file %1 cannot be opened: %2").arg(localPath, file.errorString()));
    TCommand command = sendFileMessage(session, kind, QFileInfo(localPath).fileName(), targetName, documentKey,
                                       [&](TCommand& c) { appendFile(c, file, file.size()); });
    file.close();
    return sendAndCheck(session, std::move(command), targetName);
}

void RegisterFileTransfer()
{
    RegisterServerAgentHandler(QStringLiteral("GetFile"), ServerGetFile);
    RegisterServerAgentHandler(QStringLiteral("SendFile"), ServerSendFile);
}

std::shared_ptr<ResourceFileTransfer> MakeRemoteResourceTransfer()
{
    return std::make_shared<RemoteResourceTransfer>();
}

void UnregisterFileTransfer()
{
    RegisterServerAgentHandler(QStringLiteral("GetFile"), {});
    RegisterServerAgentHandler(QStringLiteral("SendFile"), {});
}

}  // namespace zentra
