#include "app/start_application.h"

#include "core/appl.h"
#include "core/gui_mode.h"
#include "core/zserver.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>

namespace zentra {

namespace {

void report(const QString& text)
{
    std::fprintf(stderr, "zentra: %s\n", text.toLocal8Bit().constData());
}

// The client's screens as far as they exist yet: the main window, maximised, and the
// message loop. Login, menus and the rest of the session start-up come with the session
// layer.
int OpenApplicationForms(TDAppl& appl)
{
    if (!IsGuiMode())
        return 0;
    QMainWindow mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Divudodu / "));
    mainWindow.showMaximized();
    return QApplication::exec();
}

}  // namespace

int StartApplication(const QStringList& arguments)
{
    TDAppl appl;
    if (arguments.isEmpty())
        return 0;
    const QString& first = arguments.first();
    if (first == QLatin1String("__SERVER") || first == QLatin1String("INSTALL_CLIENT")
        || first == QLatin1String("INSTALL_DEMO_CLIENT") || first == QLatin1String("INSTALL_SERVER")) {
        report(QStringLiteral("the start \"%1\" is not available in this version").arg(first));
        return 2;
    }
    appl.LoadApplications(first);
    if (appl.ServerCount() == 0) {
        report(QStringLiteral("\"%1\" is not an installed application").arg(first));
        return 1;
    }
    appl.MainContext = appl.Server(0)->MainContext.get();
    appl.Initialize();
    appl.ClientRole = true;
    return OpenApplicationForms(appl);
}

}  // namespace zentra
