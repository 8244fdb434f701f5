#include "app/start_application.h"

#include "core/appl.h"
#include "core/main_form.h"
#include "core/posting.h"
#include "core/session_pool.h"
#include "core/shared_dialogs.h"
#include "core/zthread.h"
#include "platform/base/exception.h"
#include "storage/appl_file.h"
#include "storage/param_lookup.h"
#include "storage/project_transfer.h"
#include "storage/zquery_services.h"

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
    RegisterMainForm(appl);
    s.ShowUserMessage = [](const QString& key, const QString& text) { ShowUserMessage(key, text); };
    s.OpenWithShell = [](const QString& target) { QDesktopServices::openUrl(QUrl::fromUserInput(target)); };
    s.ReadApplicationFile = [](const QString& path, ApplSettings& settings) { LoadApplicationFile(path, settings); };
    s.LookUp = [](TZThread& context, const QString& table, const QString& index, const QString& key,
                  const QString& field) { return LookUp(table, index, {key}, field, QString(), &context); };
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
    TSessionPool sessions(appl);
    RegisterApplicationServices(appl);
    RegisterSessionServices(appl, &sessions);
    // The shared dialogs translate their texts with the main session's table, once login
    // has loaded it; before that they show the codes.
    SetMainMessagesProvider([&appl]() -> TUMessagesPtr {
        const TZThread* main = appl.MainContext;
        return main && main->Translations ? main->Translations->Get() : nullptr;
    });
    const int exitCode = appl.Start(arguments);
    posting::Close();  // threads still running may no longer post to the window
    return exitCode;
}

}  // namespace zentra
