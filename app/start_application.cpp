#include "app/start_application.h"

#include "core/appl.h"
#include "storage/appl_file.h"

#include <QApplication>
#include <QDesktopServices>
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
}

int StartApplication(const QStringList& arguments)
{
    TDAppl appl;
    RegisterApplicationServices(appl);
    return appl.Start(arguments);
}

}  // namespace zentra
