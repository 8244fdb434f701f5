#pragma once
// The resource files of a project and the server's copy of them. The master copy of
// every form, report, menu, image library, run state and schema file is on the
// application's server; this instance keeps a local copy of each in <resources>\<server>
// and fetches a file the first time a session needs it. Every loader and saver of a
// resource file goes through the three openers below.
//
// Placement:
//   any project resource file                   <resources>\<server>\<file name>
//   "ZENTRA.APL", "FIRST.TH", "OV_DATASYS.DB"   <resources>\<file name>
//   any file while help mode is on              <resources>\<file name>
//
// Names are stored paths (backslashes, any case). A name given without a full path and
// every name that comes from the server or a script must stay inside its folder: a ".."
// component or a bare name that is not a plain file name is refused.

#include "storage/resources/res_stream.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace zentra {

class TZThread;

// The whole file in memory (Handle 1, Version 2); a missing file is created empty and
// `created` set. Without `fullPath` the name lies in <resources>\<server>. The special
// names (any case) come from <resources>. Any other file placed in <resources>\<server>
// is fetched from the server when the session has not recorded it yet; a full path
// elsewhere opens that file without asking the server. Sets the application's open
// resource handle to the stream's Handle. Raises EInOutError for a refused name or an
// unreadable file, EFCreateError when the missing file cannot be created.
std::unique_ptr<TRes> OpenResourceFile(const QString& name, bool fullPath, bool& created, TZThread& context);

// Whether the resource file can be opened (read and write for a developer, read
// otherwise), fetching it first when the session has not recorded it. "ZENTRA.APL" and
// "FIRST.TH" (exactly so written) are looked for in <resources>, every other name in
// <resources>\<server>. Replaces `name` by the bare file name. False for an empty or
// refused name.
bool ResourceFileExists(QString& name, TZThread& context);

// An empty stream that replaces the file when it is written back (Version 2; Handle -1
// when the file cannot be created, and then it is never written). An existing file keeps
// its bytes until then, so a save refused for lack of the save permission loses nothing.
// Records the file as fetched, so that the server's copy does not replace it this session.
// Raises EInOutError for a refused name.
std::unique_ptr<TRes> CreateResourceFile(const QString& name, bool fullPath, TZThread& context);

// The folder from which a session reads the project files `names` (plain names, the
// first one the file wanted): on a client of a server elsewhere the local copies in
// <resources>\<server>, each fetched from the server on its first use in the session; the
// installation's own <resources> stands in when the server had no first file. The hosting
// instance (and help mode) reads <resources> itself, where the master copies are.
QString ProjectFolderToRead(const QStringList& names, TZThread& context);
// The path of one project file read so; a name with a folder part is not the project's
// and stays in <resources>.
QString ProjectFileToRead(const QString& name, TZThread& context);

// --- The session's record of fetched files (bare names, exact comparison) ---
bool IsResourceFetched(const QString& file, const QString& server, const TZThread& context);
void MarkResourceFetched(const QString& file, const QString& server, const TZThread& context);

// Fetches one file into <resources>\<server>; true when it was written. A developer's
// existing local copy counts as fetched and is kept.
bool FetchResourceFile(const QString& file, const QString& server, TZThread& context);

// Removes the file from the record and deletes its local copy, so that the next open
// fetches it again. Nothing happens when it is not recorded.
void ForgetResourceFile(const QString& file, const QString& server, TZThread& context);

// Fetches every file of <resources>\<folder> again (only files that exist locally),
// recording each; the transfer runs on the main session context.
void RefreshResourceFolder(const QString& folder, TZThread& context);

// Publishes the local file <resources>\<folder>\<file> to the server under the document
// key of "[RESOURCE]\<file>". An empty file means the resource file of the form opened
// last, an empty folder the application's server address. Failures are logged.
void SaveResourceToServer(const QString& file, const QString& folder, TZThread& context);

}  // namespace zentra
