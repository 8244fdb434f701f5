#pragma once
// Whole files between a client and its server's application folders, each in one message:
// "GetFile" answers the bytes of a server file (parameter 2, or the text "error"), and
// "SendFile" stores the bytes a client sends (reply "ok" and the document key).
//
// Folder kinds: "Resource" (the resource folder), "Agents" (its AGENTS folder), "Temp"
// (for a user of the network his own TEMP/USERS/<his key>; TEMP itself, where the server
// stages its own files, only for the hosting instance's own calls), "Documents" (the documents folder's OrvoDocuments\DOC<key>, a new
// OV_DOC row when the key is empty or "0"), and for SendFile "Mailoutbox", "Maildraft"
// and "Import_<sheet>" (MAILOUTBOX, MAILDRAFT, IMPORTS under the resource folder; the mail
// sender and the importer take them over, services/service_ports.h). GetFile "Path" reads the file
// a document's row names (the name sent must be that file's name, the key that of the
// document), and only while it lies directly in one of the document's own folders inside
// the documents folder, never in the resource folder (documents/document_folders.h).
// "Mail_INI" answers the description of a stored mail to a reader of its document (the
// mail sender writes it, services/service_ports.h); every other kind is refused. From the network, script sources
// ("Resource" files ending ".CD") and the whole "Agents" folder (agents' code and their
// processes' saved state) are fetched by developers and administrators only.
//
// Other file names are plain names: no folder part, no "..", nothing that leads out of the
// kind's folder (a link included); document keys and backup numbers are plain digits.
// Sizes are bounded by the registry value FILE_TRANSFER_MAX_BYTES of the application (64
// MB when unset), and what one user of the network sends into one folder kind in a day
// by FILE_UPLOAD_DAILY_BYTES (1 GB when unset). A file is read straight into the reply
// and written straight from the request, so it is never held twice.
//
// A user of the network reads a document only with its read right and replaces one only
// with its edit right (document_permissions.h); the uploader of a new document owns it. A document's file is written under a
// temporary name and takes its place only once its OV_DOC row is updated: a failed upload
// leaves the old file and the old row. An empty resource is removed by GetFile only for
// a caller who may store resources. Replies name no folder of the server.
//
// Request layouts (agent-message form, action parameters from 0): GetFile 3 kind, 4 name,
// 5 document key, 6 backup number; SendFile 3 kind, 4 the client's own name, 5 the target
// name, 6 document key, 7 user name, 8 the bytes (a byte run, read from the received
// command, never as text).

#include "agents/agent_execute.h"

#include <QByteArray>

#include <memory>

namespace zentra {

class ResourceFileTransfer;

inline constexpr qint64 kDefaultFileTransferMaxBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kDefaultDailyUploadBytes = 1024LL * 1024 * 1024;

CommandReply ServerGetFile(TActionCall& call);
CommandReply ServerSendFile(TActionCall& call);

// Why a name a peer sent cannot be used as a file of a folder; empty when it can.
QString FileNameRefusal(const QString& name);

// The client's side. GetFileFromServer writes the server's file to `localPath` (through a
// temporary file, renamed once whole) and tells whether it did; SendFileToServer reads
// `localPath` and answers the document key, or raises with the server's reason.
bool GetFileFromServer(TZThread& session, const QString& kind, const QString& name, const QString& localPath,
                       const QString& documentKey = {});
QString SendFileToServer(TZThread& session, const QString& kind, const QString& localPath, const QString& targetName,
                         const QString& documentKey = {});

// The server's own storing of a file as a document (what "SendFile" of the kind "Documents"
// does for a peer), inside the caller's transaction: a new document (key empty or "0")
// owned by `ownerUserKey`, or the file of an existing one replaced. Answers the key;
// raises on a name that is not a plain file name or a failed write.
// DocumentSync::Later leaves the file unsynced for a caller that stores many and syncs them
// at once with SyncDocumentFiles (what a crash loses, it can store again).
enum class DocumentSync { Now, Later };
QString StoreDocumentFile(TZThread& session, const QString& name, const QString& documentKey, const QByteArray& bytes,
                          const QString& ownerUserKey, DocumentSync sync = DocumentSync::Now);
// Brings every file written under the application's documents folder to the disk.
void SyncDocumentFiles(TZThread& session);

// Registers both handlers with the server agent.
void RegisterFileTransfer();
void UnregisterFileTransfer();
// The project layer's fetch and send of resource files through these actions, for an
// installed application served by another process (storage/resources/project_transfer.h).
std::shared_ptr<ResourceFileTransfer> MakeRemoteResourceTransfer();

}  // namespace zentra
