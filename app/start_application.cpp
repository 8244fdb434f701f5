#include "app/start_application.h"

#include "core/appl.h"
#include "platform/base/exception.h"
#include "storage/appl_file.h"
#include "storage/project_transfer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSaveFile>
#include <QUrl>

namespace zentra {

void RegisterApplicationServices(TDAppl& appl)
{
    ApplServices& s = appl.Services;
    s.RunMessageLoop = [] { return QApplication::exec(); };
    s.EndApplication = [] { QCoreApplication::quit(); };
    s.OpenWithShell = [](const QString& target) { QDesktopServices::openUrl(QUrl::fromUserInput(target)); };
    s.ReadApplicationFile = [](const QString& path, ApplSettings& settings) { LoadApplicationFile(path, settings); };
    s.WriteApplicationFile = [](const QString& path, const ApplSettings& settings) {
        SaveApplicationFile(path, settings);
    };
    // A server file of the resource folder, through the transfer the remote layer
    // registers; an empty answer leaves the local copy as it was.
    s.CopyFileFromServer = [](TZThread& context, const QString& name, const QString& target) {
        const std::shared_ptr<ResourceFileTransfer> transfer = GetProjectResourceServices().Transfer;
        if (!transfer)
            throw Exception(QStringLiteral("No file transfer to the server is available."));
        const QByteArray bytes = transfer->Fetch(context, QStringLiteral("Resource"), name);
        if (bytes.isEmpty())
            throw Exception(QStringLiteral("The server sent no \"%1\".").arg(name));
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw EFCreateError(target, file.errorString());
    };
}

int StartApplication(const QStringList& arguments)
{
    TDAppl appl;
    RegisterApplicationServices(appl);
    return appl.Start(arguments);
}

}  // namespace zentra
