/*
 * Opens, creates, fetches and publishes resource files, keeping the local copies in one folder per
 * server. The readers choose between that folder and the resource folder, and for the former ask
 * the session's record first: an unrecorded file is requested from the transfer service and
 * recorded once it has arrived. The record is a pair of parallel lists, file and server, so the
 * same name from two servers stays apart. An exception from a fetch is logged and turned into
 * false, so a reader goes on with the local file if there is one.
 */
#include "storage/resources/project_resources.h"

#include "core/config/resource_flags.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "storage/resources/project_folders.h"
#include "storage/resources/project_session.h"
#include "storage/resources/project_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zentra {

namespace {

const QString kResourceKind = QStringLiteral("Resource");

void logError(const QString& message)
{
    LogError(EInOutError(message));
}

// Resource files travel on the station's own login, the main session of the session's
// application: the server grants transfers to the station, whichever user's session asks
// (and a colleague holding the station has no login of their own there). An application
// without a main session (a bare process) transfers on the session it was given.
TZThread& StationSession(TZThread& context)
{
    TZServer* application = context.Application;
    return application && application->ServerContext ? *application->ServerContext : context;
}

EInOutError refusedName(const QString& name)
{
    return EInOutError(QStringLiteral("The resource name \"%1\" leaves its folder").arg(name));
}

// "<resources>\<server>\<name>" for a name given without a full path.
QString serverCopyPath(const QString& name, const TZThread& context)
{
    if (!IsConfinedRelativePath(name))
        throw refusedName(name);
    return JoinStoredPath(ServerCopyFolderOf(context), name);
}

// The folder of the local copies is made when its first file is.
void makeParentFolder(const QString& path)
{
    QDir().mkpath(QFileInfo(ResolvePath(path)).absolutePath());
}

bool liesIn(const QString& path, const QString& folder)
{
    // Only the direct parent counts: "<folder>\x" lies in the folder, "<folder>\a\x" does not.
    // Both sides are resolved and cleaned first, so that two spellings of one folder compare
    // equal.
    const QString parent = QFileInfo(ResolvePath(path)).absolutePath();
    return QDir::cleanPath(parent) == QDir::cleanPath(QFileInfo(ResolvePath(folder)).absoluteFilePath());
}

// Writes the server's copy of `bare` to `target`; true when the whole file was written.
bool copyFromServer(TZThread& context, const QString& bare, const QString& target)
{
    const std::shared_ptr<ResourceFileTransfer> transfer = ProjectResourceServicesOf(context).Transfer;
    if (!transfer)
        return false;
    QByteArray bytes;
    try {
        bytes = transfer->Fetch(context, kResourceKind, bare, {}, {});
    } catch (const std::exception& e) {
        LogError(e);
        return false;
    }
    // An empty answer counts as no file; writing it would replace a usable local copy with
    // nothing.
    if (bytes.isEmpty())
        return false;
    makeParentFolder(target);
    // QSaveFile writes to a temporary file and puts it in place of the target only at commit. When
    // the write falls short, commit is not reached and the former copy stays.
    QSaveFile file(ResolvePath(target));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Fetches the file once per session: a failed fetch is not recorded, so the next open
// tries again.
void fetchOnFirstUse(const QString& bare, TZThread& context)
{
    const QString server = ServerAddressOf(context);
    if (!IsResourceFetched(bare, server, context) && FetchResourceFile(bare, server, context))
        MarkResourceFetched(bare, server, context);
}

bool specialForOpen(const QString& bare)
{
    const QString upper = bare.toUpper();
    return upper == QLatin1String("ZENTRA.APL") || upper == QLatin1String("FIRST.TH")
           || upper == QLatin1String("OV_DATASYS.DB");
}

bool specialForExists(const QString& bare)
{
    // Compared exactly, unlike specialForOpen, and without the third name: "first.th" counts as
    // special there but not here.
    return bare == QLatin1String("ZENTRA.APL") || bare == QLatin1String("FIRST.TH");
}

QString quoted(QString text)
{
    // Doubles each single quote for use inside an SQL text literal: "it's.frm" becomes
    // "it''s.frm". The text is taken by value, so the caller's string stays as it was.
    return text.replace(QLatin1Char('\''), QLatin1String("''"));
}

}  // namespace

std::unique_ptr<TRes> OpenResourceFile(const QString& name, bool fullPath, bool& created, TZThread& context)
{
    created = false;
    QString path = fullPath ? name : serverCopyPath(name, context);
    const QString bare = BareFileName(path);
    if (!IsPlainFileName(bare))
        throw refusedName(name);

    bool inServerCopy = false;
    if (ResourcesFromFolder() || specialForOpen(bare)) {
        // The path is built anew from the bare name, so the folder of a full path is dropped:
        // "D:\temp\first.th" opens "<resources>\first.th".
        path = JoinStoredPath(ResourceFolderOf(context), bare);
    } else if (!fullPath || liesIn(path, ServerCopyFolderOf(context))) {
        inServerCopy = true;
        // A full path elsewhere (My Edits, TEMP, a document) is not the server's file:
        // fetching the same bare name into the local copies would only cost a request.
        fetchOnFirstUse(bare, context);
    }

    // Tested after the fetch, so a file the server has just delivered is not reported as created.
    if (!QFileInfo::exists(ResolvePath(path))) {
        if (inServerCopy)
            makeParentFolder(path);
        QFile file(ResolvePath(path));
        // NewOnly makes the opening fail when someone else has created the file since the test
        // above; plain WriteOnly would cut its content to nothing.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw EFCreateError(path, file.errorString());
        file.close();
        created = true;
    }
    std::unique_ptr<TRes> res = TRes::OpenFile(path);  // Handle 1, Version 2
    NoteOpenResourceHandle(res->Handle);
    return res;
}

bool ResourceFileExists(QString& name, TZThread& context)
{
    if (name.isEmpty())
        return false;
    const QString bare = BareFileName(name);
    if (!IsPlainFileName(bare))
        return false;

    QString path;
    if (ResourcesFromFolder() || specialForExists(bare)) {
        path = JoinStoredPath(ResourceFolderOf(context), bare);
    } else {
        fetchOnFirstUse(bare, context);
        path = JoinStoredPath(ServerCopyFolderOf(context), bare);
    }

    // From here on the caller holds the bare name even when the answer is false. The returns above
    // leave the name as it was given.
    name = bare;
    const QString real = ResolvePath(path);
    if (!QFileInfo(real).isFile())
        return false;
    QFile file(real);
    // Opening the file tests the access rights, which its mere presence does not show.
    // ExistingOnly keeps ReadWrite from creating a file that has vanished since the test above.
    const QIODevice::OpenMode mode =
        ProjectSessionOf(context).Developer ? QIODevice::ReadWrite | QIODevice::ExistingOnly : QIODevice::ReadOnly;
    return file.open(mode);
}

std::unique_ptr<TRes> CreateResourceFile(const QString& name, bool fullPath, TZThread& context)
{
    const QString path = fullPath ? name : serverCopyPath(name, context);
    const QString bare = BareFileName(path);
    if (!IsPlainFileName(bare))
        throw refusedName(name);
    // A full path gets no folder made for it; that is left to the caller.
    if (!fullPath)
        makeParentFolder(path);
    std::unique_ptr<TRes> res = TRes::CreateFile(path);
    MarkResourceFetched(bare, ServerAddressOf(context), context);
    return res;
}

QString ProjectFolderToRead(const QStringList& names, TZThread& context)
{
    const QString resources = ResourceFolderOf(context);
    const TZServer* application = context.Application;
    // Before the login (the login dialog's own form) the server serves nothing, and a
    // session that names no server has none to ask: the installation's files are what
    // there is.
    if (ResourcesFromFolder() || !application || application->HostedHere || names.isEmpty() || context.UserKey.isEmpty()
        || ServerAddressOf(context).isEmpty())
        return resources;
    for (const QString& name : names)
        if (IsPlainFileName(name))
            fetchOnFirstUse(name, context);
    // The first name alone decides the folder; the others are fetched so that they lie beside it.
    // A copy kept from an earlier session counts as well, even when this session's fetch failed.
    // The list has a first name here because an empty one has already returned.
    const QString copies = ServerCopyFolderOf(context);
    return QFileInfo::exists(ResolvePath(JoinStoredPath(copies, names.first()))) ? copies : resources;
}

QString ProjectFileToRead(const QString& name, TZThread& context)
{
    if (!IsPlainFileName(name))
        return ResolvePath(JoinStoredPath(ResourceFolderOf(context), name));
    // The folder is settled for each file by itself, so within one session one file may come from
    // the local copies and another from the installation.
    return ResolvePath(JoinStoredPath(ProjectFolderToRead({name}, context), name));
}

bool IsResourceFetched(const QString& file, const QString& server, const TZThread& context)
{
    const QString bare = BareFileName(file);
    const ProjectSession& session = ProjectSessionOf(context);
    // Entry i of both lists describes one file, so name and server have to match at the same
    // index.
    for (int i = 0; i < session.FetchedCount(); ++i)
        if (session.FetchedFiles[i] == bare && session.FetchedServers[i] == server)
            return true;
    return false;
}

void MarkResourceFetched(const QString& file, const QString& server, const TZThread& context)
{
    ProjectSession& session = ProjectSessionOf(context);
    // Both lists must grow together, or every later entry would pair a file with the wrong server.
    session.FetchedFiles.append(BareFileName(file));
    session.FetchedServers.append(server);
}

bool FetchResourceFile(const QString& file, const QString& server, TZThread& context)
{
    const QString bare = BareFileName(file);
    // The server is tested like the file, since it becomes a folder name in the target path.
    if (!IsPlainFileName(bare) || !IsPlainFileName(server))
        return false;
    const QString target = JoinStoredPath(JoinStoredPath(ResourceFolderOf(context), server), bare);
    // Answering true without a transfer also lets fetchOnFirstUse record the file, so later opens
    // skip this test and the developer's changes are not overwritten.
    if (ProjectSessionOf(context).Developer && QFileInfo::exists(ResolvePath(target)))
        return true;
    // The server's name decides only where the copy is put; the request itself carries the bare
    // file name.
    return copyFromServer(context, bare, target);
}

void ForgetResourceFile(const QString& file, const QString& server, TZThread& context)
{
    const QString bare = BareFileName(file);
    ProjectSession& session = ProjectSessionOf(context);
    for (int i = 0; i < session.FetchedCount(); ++i) {
        if (session.FetchedFiles[i] != bare || session.FetchedServers[i] != server)
            continue;
        // The same index leaves both lists, which keeps the remaining pairs aligned. The loop ends
        // with this entry, so the shifted indexes do not matter.
        session.FetchedFiles.removeAt(i);
        session.FetchedServers.removeAt(i);
        if (IsPlainFileName(bare) && IsPlainFileName(server))
            QFile::remove(ResolvePath(JoinStoredPath(JoinStoredPath(ResourceFolderOf(context), server), bare)));
        return;
    }
}

void RefreshResourceFolder(const QString& folder, TZThread& context)
{
    if (!IsPlainFileName(folder)) {
        logError(QStringLiteral("The resource folder \"%1\" cannot be refreshed").arg(folder));
        return;
    }
    const QString stored = JoinStoredPath(ResourceFolderOf(context), folder);
    // The names are listed before the first transfer, so files written during the loop do not
    // change what it walks over.
    const QStringList files = QDir(ResolvePath(stored)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // Only the transfers run on this session; the record is still looked up and extended under the
    // caller's context.
    TZThread& transferContext = StationSession(context);
    for (const QString& file : files) {
        if (!IsResourceFetched(file, folder, context))
            MarkResourceFetched(file, folder, context);
        // Goes past both the record and the developer's exception in FetchResourceFile, so a
        // developer's local copy is replaced too. When the transfer fails, the old copy stays.
        copyFromServer(transferContext, file, JoinStoredPath(stored, file));
    }
}

void SaveResourceToServer(const QString& file, const QString& folder, TZThread& context)
{
    const ProjectResourceServices services = ProjectResourceServicesOf(context);
    QString name = file;
    if (name.isEmpty() && services.LastFormResourceFile)
        name = services.LastFormResourceFile(context);
    const QString bare = BareFileName(name);
    const QString server = folder.isEmpty() ? ServerAddressOf(context) : folder;
    if (!IsPlainFileName(bare) || !IsPlainFileName(server)) {
        logError(QStringLiteral("The resource file \"%1\" of \"%2\" cannot be sent").arg(name, server));
        return;
    }

    TZThread& station = StationSession(context);
    // Documents are looked up by their stored macro form: for "main.frm" the query compares with
    // "[RESOURCE]\main.frm". Without a SelectFrom service the key stays empty and the sending goes
    // on.
    const QString storedName = QStringLiteral("[RESOURCE]\\") + bare;
    QString documentKey;
    if (services.SelectFrom)
        documentKey = services.SelectFrom(
            QStringLiteral("SELECT OV_DOC FROM OV_DOC WHERE (STORED_FILE_NAME='%1')").arg(quoted(storedName)), station);

    const QString path = JoinStoredPath(JoinStoredPath(ResourceFolderOf(context), server), bare);
    QFile source(ResolvePath(path));
    if (!source.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, source.errorString()));
        return;
    }
    const QByteArray bytes = source.readAll();
    // readAll returns what it got before an error, so without this test part of a file could be
    // sent as the whole.
    if (source.error() != QFileDevice::NoError) {
        logError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, source.errorString()));
        return;
    }
    if (!services.Transfer)
        return;
    // The caller gets no result: an exception from Send ends in the log, and the local file stays
    // as it is.
    try {
        services.Transfer->Send(station, kResourceKind, bare, bytes, documentKey);
    } catch (const std::exception& e) {
        LogError(e);
    }
}

}  // namespace zentra
