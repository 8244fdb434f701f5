#pragma once
// The services the resource openers need from other layers: the file transfer to and
// from the application's server (the remote layer implements it), the document-key
// lookup of the data layer and the resource file of the form opened last. They belong to
// the installed application (TZServer::State), which is given them as it is added by
// whoever wires the process (app/); without one, fetches fail, sends do nothing, the key
// is empty and an empty file name names no file.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace zentra {

class TZThread;

class ResourceFileTransfer {
public:
    virtual ~ResourceFileTransfer() = default;
    // The server's copy of the plain file name `fileName` of the folder kind
    // ("Resource"), asked through the session `context`; `value1` and `value2` are the
    // kind's extra values (for "Documents" the document key and the backup number, else
    // empty). Empty when the server answered "error", the file is empty or the request
    // failed.
    virtual QByteArray Fetch(TZThread& context, const QString& folderKind, const QString& fileName,
                             const QString& value1, const QString& value2) = 0;
    // Stores `bytes` on the server as the file `fileName` of the folder kind, under the
    // document key (may be empty). Failures are logged by the sender, never raised.
    virtual void Send(TZThread& context, const QString& folderKind, const QString& fileName, const QByteArray& bytes,
                      const QString& documentKey) = 0;
};

struct ProjectResourceServices {
    std::shared_ptr<ResourceFileTransfer> Transfer;
    // The first column of the first row of a query on the session, or empty.
    std::function<QString(const QString& sql, TZThread& context)> SelectFrom;
    // The resource file of the form opened last, or empty.
    std::function<QString(TZThread& context)> LastFormResourceFile;
};

// The services of the session's installed application; none without one.
ProjectResourceServices ProjectResourceServicesOf(const TZThread& session);

}  // namespace zentra
