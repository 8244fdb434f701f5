// The demo application, laid out by the developers' tool, started in this process the way
// the program starts it: the dialog-free login against its own SQLite database (hosted
// here), then its main window, rendered to a picture instead of entering the message loop.
// The session ends the way closing the window ends it.

#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/posting.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"
#include "shell/main_form.h"
#include "storage/query/zquery_services.h"
#include "tests/support/demo_install.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace zentra {
namespace {

// Distinct colours of an image, up to `enough`.
int distinctColours(const QImage& image, int enough)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            seen.insert(image.pixel(x, y));
            if (seen.size() >= enough)
                return int(seen.size());
        }
    return int(seen.size());
}

// The demo user's status in the demo's database.
QString userStatus(const QString& database)
{
    db::Connection connection;
    connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database);
    connection.open();
    db::SqlDataset data;
    data.setConnection(&connection);
    data.setCommandText("SELECT USTATUS FROM OV_USER WHERE NUNAME = 'admin'");
    data.open();
    return data.eof() ? QString() : data.field(0).asString();
}

TEST(DemoMainWindow, LogsInWithoutTheDialogAndRendersItsMainWindow)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Main-Window-Pw")));

    // What the start routine wires, with the message loop replaced by the picture.
    SetGuiMode(true);
    const std::shared_ptr<void> restoreGui(nullptr, [](void*) { SetGuiMode(false); });
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);

    TZMainForm* window = nullptr;
    QImage shot;
    int loopsEntered = 0;
    appl.Services.RunMessageLoop = [&] {
        ++loopsEntered;
        window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        QCoreApplication::processEvents();  // what the window posted to itself while opening
        if (window)
            shot = window->RenderImage();
        return 0;
    };
    EXPECT_EQ(appl.Start({"DEMO"}), 0);
    ASSERT_EQ(loopsEntered, 1) << "the start ended before the main window";

    // Logged in as the demo user, on the database this process hosts.
    ASSERT_NE(appl.MainContext, nullptr);
    TZThread& context = *appl.MainContext;
    ASSERT_NE(context.Application, nullptr);
    EXPECT_TRUE(context.Application->HostedHere);
    EXPECT_EQ(appl.Login.Result, 1);
    EXPECT_TRUE(appl.Login.SelectionDone);
    EXPECT_EQ(context.UserName, "admin");
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    EXPECT_EQ(userStatus(database), "Logged In");

    // The main window, drawn: its own size, and more than one flat colour.
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(window->Caption().endsWith("/ admin")) << window->Caption().toStdString();
    EXPECT_EQ(shot.size(), QSize(window->Width(), window->Height()));
    EXPECT_GT(distinctColours(shot, 16), 8) << "the picture of the main window is blank";
    const QString file = test::outputFolder() + "/demo_main_window.png";
    EXPECT_TRUE(shot.save(file)) << file.toStdString();

    // The end of the session, as closing the window runs it.
    appl.TerminateSession(context);
    EXPECT_EQ(appl.MainForm, nullptr);
    EXPECT_EQ(userStatus(database), "Logged Out");
    appl.State<MainThreadPosts>().Close();

    // A start and an end of the demo log no error: its database holds every table they
    // read, and a service this build lacks is a trace line, not an exception entry.
    QFile log(demo.root.filePath("demo/RESOURCES/BACKUP/") + TDAppl::DailyLogFileName(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QStringList lines = QString::fromLatin1(log.readAll()).split('\n');
    QStringList errors;
    for (const QString& line : lines)
        if (line.contains(" : User :"))
            errors << line;
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

}  // namespace
}  // namespace zentra
