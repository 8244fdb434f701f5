// The Documentor in the demo, in process and offscreen on the real widgets: opened from
// the developers' command, its "Compile!" clicked on the menu bar generates the demo's help
// (form pages with the form's picture, tool bars, buttons and fields), compiles it with
// chmcmd when that is installed, and shows the start page in the help browser; F1's
// keyword lands on its page; with a desktop viewer on the path "View Help File" hands it the
// compiled file. The catalogue is cut to the customers' actions first: every form page
// waits 800 ms for its form. Pictures of the window, the browser and a form's page picture
// go to the test output folder.

#include "admin/docs/documentor_window.h"
#include "agents/agent_execute.h"
#include "application/appl.h"
#include "application/appl_commands.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "platform/base/registry.h"
#include "platform/ui/application.h"
#include "remote/appl_remote.h"
#include "services/login_services.h"
#include "storage/tables/table_builtins.h"
#include "tests/support/demo_run.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

#include <signal.h>

namespace zentra {
namespace {

// Turns the event loop until `done` holds or two minutes pass; whether it holds.
bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(120000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

QAction* menuAction(QMenuBar& bar, const QString& text)
{
    for (QAction* action : bar.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : "<missing " + path + ">";
}

QWidget* topLevelNamed(const char* name)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name) && widget->isVisible())
            return widget;
    return nullptr;
}

// Opens the Documentor as the control panel's entry does; its window, or null.
QWidget* openDocumentor(TDAppl& appl)
{
    appl.Services.RunScript(QStringLiteral("call OpenDocumentor()"), *appl.MainContext, nullptr);
    return topLevelNamed("DocumentorForm");
}

TEST(DocumentorInTheDemo, CompileGeneratesTheHelpAndShowsItsStartPage)
{
    test::RunDemo("Documentor-Demo-Pw", [](TDAppl& appl, test::DemoRun& run) {
        // The customer list (which opens the customer form), the customer on pages, the
        // customer card and the customer notes.
        ExecuteSQL("DELETE FROM OV_ACTMAP WHERE OV_ACTMAP NOT IN (1, 78, 79, 80)", appl.MainContext);
        QWidget* window = openDocumentor(appl);
        ASSERT_NE(window, nullptr);
        auto* bar = window->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        QAction* compile = nullptr;
        for (QAction* action : bar->actions())
            if (action->text() == u"Compile!")
                compile = action;
        ASSERT_NE(compile, nullptr);
        // The user has the customer list open himself: the Documentor pictures a copy of its
        // own and leaves his window alone.
        appl.Services.RunScript(
            QStringLiteral("call OpenFormTop(\"ptBrowse\",\"CUSTOMER_B.FM;CP=Customers\",\"WORK.CUSTOMER\")"),
            *appl.MainContext, nullptr);
        TDForm* usersList = appl.Services.FindFormByResName("CUSTOMER_B.FM");
        ASSERT_NE(usersList, nullptr);
        const qsizetype shownBefore = run.person->shown.size();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(compile).center());
        // The compile runs beside the event loop: its end is waited for.
        ASSERT_TRUE(waitUntil([&] { return compile->isEnabled(); }));
        EXPECT_EQ(appl.Services.FindFormByResName("CUSTOMER_B.FM"), usersList);
        int customerLists = 0;
        for (int i = 0; i < Screen()->FormCount(); ++i)
            if (auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i)); form && form->ResourceName() == "CUSTOMER_B.FM")
                ++customerLists;
        EXPECT_EQ(customerLists, 1);
        // Nothing stopped the run with a box: what it could not do is in its log.
        EXPECT_EQ(run.person->shown.mid(shownBefore), QStringList());

        const QDir out(run.resources + "/Documentor");
        const QStringList projects = out.entryList({"*.hhp"}, QDir::Files);
        ASSERT_EQ(projects.size(), 1) << out.path().toStdString();
        const QString project = projects.first().chopped(4);
        const QString log = window->findChild<QPlainTextEdit*>()->toPlainText();
        EXPECT_TRUE(log.startsWith("zentra installation scanning starts\n")) << log.toStdString();
        EXPECT_TRUE(log.contains("zentra installation scanning endded successfuly")) << log.toStdString();
        EXPECT_FALSE(log.contains("Check for errors")) << log.toStdString();

        // Every form of the passes has its page; the customer card, reached from the
        // customer list, opens and has its picture.
        EXPECT_TRUE(out.exists("CUSTOMER_B.FM.htm"));
        // The customer list opens on the table its command names, and is pictured.
        EXPECT_TRUE(readText(out.filePath("CUSTOMER_B.FM.htm")).contains("<IMG SRC=\"BF_CUSTOMER_B.FM.png\""))
            << readText(out.filePath("CUSTOMER_B.FM.htm")).toStdString();
        QFile page(out.filePath("CUSTOMER_P.FM.htm"));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QByteArray html = page.readAll();
        EXPECT_TRUE(html.contains("<IMG SRC=\"BF_CUSTOMER_P.FM.png\" USEMAP=\"#test\" BORDER=0 WIDTH="))
            << html.toStdString();
        const QImage picture(out.filePath("BF_CUSTOMER_P.FM.png"));
        ASSERT_FALSE(picture.isNull());
        EXPECT_GT(picture.width(), 100);
        EXPECT_NE(picture.pixel(2, 2), picture.pixel(picture.width() / 2, picture.height() / 2));
        EXPECT_TRUE(out.exists("T_CUSTOMER.htm"));

        // The customer card's page, but for the picture's size, as the golden has it: its
        // picture, title, sections, the fields with their columns and its script.
        QString card = readText(out.filePath("CUSTOMER_S.FM.htm"));
        card.replace(QRegularExpression("WIDTH=\\d+ HEIGHT=\\d+"), "WIDTH=w HEIGHT=h");
        EXPECT_EQ(card, readText(QString(ADMIN_GOLDEN_DIR) + "/CUSTOMER_S.FM.htm"));
        QFile kept(test::outputFolder() + "/CUSTOMER_S.FM.htm");  // to compare with the golden
        if (kept.open(QIODevice::WriteOnly))
            kept.write(card.toLatin1());

        // The start page links every page, by its section, and every link finds its page.
        const QString start = readText(out.filePath(project + "start.htm"));
        QStringList targets;
        for (const QRegularExpressionMatch& link : QRegularExpression("HREF=\"([^\"]+)\"").globalMatch(start))
            targets << link.captured(1);
        for (const char* page : {"CUSTOMER_B.FM.htm", "CUSTOMER_S.FM.htm", "T_CUSTOMER.htm"})
            EXPECT_TRUE(targets.contains(page)) << page;
        for (const QString& target : targets)
            EXPECT_TRUE(out.exists(target)) << target.toStdString();

        if (!QStandardPaths::findExecutable("chmcmd").isEmpty()) {
            EXPECT_TRUE(out.exists(project + ".chm")) << log.toStdString();
            EXPECT_FALSE(log.contains("Help Compiler Failed")) << log.toStdString();
            EXPECT_FALSE(log.contains("Duplicate anchor")) << log.toStdString();
        } else
            EXPECT_TRUE(log.contains("No help compiler (chmcmd) is installed")) << log.toStdString();

        auto* browser = qobject_cast<QTextBrowser*>(topLevelNamed("HelpBrowser"));
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->source().toLocalFile().endsWith(project + "start.htm"));
        EXPECT_TRUE(browser->toPlainText().contains("This help file was created automaticaly by zentra Documentor"));

        const QString folder = test::outputFolder();
        window->grab().save(folder + "/documentor_compiled.png");
        browser->grab().save(folder + "/documentor_start_page.png");
        picture.save(folder + "/documentor_form_picture.png");

        // F1's keyword: the page of that name, else the start page.
        ShowHelpKeyword(*appl.MainContext, "CUSTOMER_S.FM");
        EXPECT_TRUE(browser->source().toLocalFile().endsWith("/CUSTOMER_S.FM.htm"));
        EXPECT_TRUE(browser->toPlainText().contains("Form : CUSTOMER_S.FM"));
        ShowHelpKeyword(*appl.MainContext, "TNoSuchElement");
        EXPECT_TRUE(browser->source().toLocalFile().endsWith(project + "start.htm"));
        browser->close();

        // With a desktop viewer of compiled help on the path, "View Help File" hands it
        // the compiled file.
        if (QFile::exists(out.filePath(project + ".chm"))) {
            QTemporaryDir viewerFolder;
            const QString said = viewerFolder.filePath("opened");
            QFile viewer(viewerFolder.filePath("xchm"));
            ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
            viewer.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + said.toLocal8Bit() + ".part'\nmv '"
                         + said.toLocal8Bit() + ".part' '" + said.toLocal8Bit() + "'\n");
            viewer.close();
            viewer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            const QByteArray path = qgetenv("PATH");
            qputenv("PATH", viewerFolder.path().toLocal8Bit() + ":" + path);
            QAction* view = nullptr;
            for (QAction* action : bar->actions())
                if (action->text() == u"View Help File")
                    view = action;
            ASSERT_NE(view, nullptr);
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view).center());
            qputenv("PATH", path);
            for (int waited = 0; waited < 5000 && !QFile::exists(said); waited += 50)
                QTest::qWait(50);
            EXPECT_EQ(readText(said), out.filePath(project + ".chm") + "\n");
            EXPECT_EQ(topLevelNamed("HelpBrowser"), nullptr);
        }
        window->close();
    });
}

// The older name of the opener gives the same window, kept on top of the others.
TEST(DocumentorInTheDemo, TheDocumentorCommandOpensTheWindowOnTop)
{
    test::RunDemo("Documentor-Demo-Pw-2", [](TDAppl& appl, test::DemoRun& run) {
        appl.Services.RunScript(QStringLiteral("call Documentor()"), *appl.MainContext, nullptr);
        QWidget* window = topLevelNamed("DocumentorForm");
        ASSERT_NE(window, nullptr) << run.person->shown.join('\n').toStdString();
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        window->close();
    });
}

// The compile of a large application takes minutes: the host serves its users meanwhile, a
// bar shows the compile runs, and "Cancel Compile" stops it. The help compiler here is a
// stand-in that, once started, has a second client log in to the host, then waits.
TEST(DocumentorInTheDemo, TheHostServesALoginWhileTheHelpCompilesAndTheCompileCanBeCancelled)
{
    QTemporaryDir compilerFolder;
    ASSERT_TRUE(compilerFolder.isValid());
    const QByteArray folder = compilerFolder.path().toLocal8Bit();
    const QString started = compilerFolder.filePath("started"), loggedIn = compilerFolder.filePath("client.rc");
    const QByteArray path = qgetenv("PATH");
    const std::shared_ptr<void> restorePath(nullptr, [path](void*) { qputenv("PATH", path); });
    qputenv("PATH", folder + ":" + path);

    test::RunDemo("Documentor-Demo-Pw-3", [&](TDAppl& appl, test::DemoRun& run) {
        ASSERT_TRUE(RemoteServiceStarted(appl));
        TApplRemote* remote = TApplRemote::Current();
        ASSERT_NE(remote, nullptr);
        // The logins the host executes (none while it is in maintenance).
        std::atomic<int> executed{0};
        RegisterServerAgentHandler("UserLoggedIn", [&](TActionCall& call) {
            ++executed;
            return UserLoggedIn_Ov(call, &remote->Tokens());
        });
        const std::shared_ptr<void> restoreLogin(nullptr,
                                                 [remote](void*) { RegisterLoginServices(&remote->Tokens()); });
        // The second client: the program, the host's application served at 127.0.0.1.
        const QString clientRegistry = run.demo.root.filePath("client-registry");
        {
            RegistryStore store(clientRegistry);
            RegistryKey key(store, "Software\\zentravel\\DEMO\\", true);
            key.WriteString("INSTALLED", run.demo.root.filePath("client"));
            key.WriteString("LANGUAGE", "ENGLISH");
            key.WriteString("DovaRuzirServer", "127.0.0.1");
            key.WriteString("DovaRuzirServerPort", appl.MainContext->Application->ServerPort);
            key.WriteString("ACTIVE_DIRECTORY", "YES");
            key.WriteString("NUSERNAME", "admin");
            key.Close();
        }
        {
            QFile compiler(compilerFolder.filePath("chmcmd"));
            ASSERT_TRUE(compiler.open(QIODevice::WriteOnly));
            compiler.write("#!/bin/sh\necho \"Compiling $1\"\necho $$ > '" + folder + "/started.part'\nmv '" + folder
                           + "/started.part' '" + folder + "/started'\nZENTRA_REGISTRY_ROOT='"
                           + clientRegistry.toLocal8Bit() + "' QT_QPA_PLATFORM=offscreen '" + ZENTRA_EXECUTABLE
                           + "' DEMO > '" + folder + "/client.out' 2> '" + folder + "/client.err'\necho $? > '" + folder
                           + "/client.part'\nmv '" + folder + "/client.part' '" + folder
                           + "/client.rc'\nexec sleep 90\n");
            compiler.close();
            compiler.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        ExecuteSQL("DELETE FROM OV_ACTMAP", appl.MainContext);  // a short generation
        QWidget* window = openDocumentor(appl);
        ASSERT_NE(window, nullptr);
        auto* bar = window->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        QAction* compile = menuAction(*bar, "Compile!");
        ASSERT_NE(compile, nullptr);
        ASSERT_NO_FATAL_FAILURE(test::screen::Click(bar, bar->actionGeometry(compile).center()));
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(loggedIn); })) << "the second client did not end";

        // The host checked the client's login (which brings no password, so it is refused for
        // that, not for want of an answer) while the compile ran.
        EXPECT_GE(executed.load(), 1) << "the host answered no login while the help compiled";
        QFile said(compilerFolder.filePath("client.err"));
        ASSERT_TRUE(said.open(QIODevice::ReadOnly));
        EXPECT_TRUE(said.readAll().contains("Wrong User Name or Password !"));
        auto* busy = window->findChild<QProgressBar*>();
        ASSERT_NE(busy, nullptr);
        EXPECT_TRUE(busy->isVisible());
        EXPECT_FALSE(compile->isEnabled());
        QAction* cancel = menuAction(*bar, "Cancel Compile");
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(cancel->isEnabled()) << "the compile is over before the login was answered";

        QFile pidFile(started);
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
        const pid_t compiler = pid_t(pidFile.readAll().trimmed().toInt());
        ASSERT_GT(compiler, 0);
        ASSERT_NO_FATAL_FAILURE(test::screen::Click(bar, bar->actionGeometry(cancel).center()));
        ASSERT_TRUE(waitUntil([&] { return compile->isEnabled(); })) << "the compile was not cancelled";
        EXPECT_FALSE(busy->isVisible());
        EXPECT_FALSE(cancel->isEnabled());
        EXPECT_NE(::kill(compiler, 0), 0) << "the compiler still runs";
        const QString log = window->findChild<QPlainTextEdit*>()->toPlainText();
        EXPECT_TRUE(log.contains("Compiling DEMO.hhp\n")) << log.toStdString();
        EXPECT_TRUE(log.endsWith("Help Compiler Failed : the compile was cancelled\n")) << log.toStdString();
        // A cancelled compile shows no help.
        EXPECT_EQ(topLevelNamed("HelpBrowser"), nullptr);
        window->close();
    });
}

// The scan of a large application opens its forms one by one, each given its time to paint:
// the host serves its users meanwhile, and "Cancel Compile" stops the scan too, leaving a
// whole help of the pages written so far. The catalogue names more copies of the customer
// list than the scan can picture within the longest wait for the second client (each form
// waits 800 ms), so the client's login and query are answered while the scan runs, at any
// pace of the machine.
TEST(DocumentorInTheDemo, TheHostServesALoginAndAQueryWhileTheScanRunsAndTheScanCanBeCancelled)
{
    QTemporaryDir clientFolder;
    ASSERT_TRUE(clientFolder.isValid());
    test::RunDemo("Documentor-Demo-Pw-4", [&](TDAppl& appl, test::DemoRun& run) {
        ASSERT_TRUE(RemoteServiceStarted(appl));
        constexpr int kForms = 160;  // 160 × 800 ms: more than the two minutes waited for the client
        ExecuteSQL("DELETE FROM OV_ACTMAP", appl.MainContext);
        for (int i = 1; i <= kForms; ++i) {
            const QString form = QString("SCAN%1.FM").arg(i, 3, 10, QChar('0'));
            ASSERT_TRUE(QFile::copy(run.resources + "/CUSTOMER_B.FM", run.resources + "/" + form));
            ExecuteSQL(
                QString("INSERT INTO OV_ACTMAP (OV_ACTMAP, ADESCR, ACOMMAND, SYSTEM_FLAG) VALUES (%1, 'Scan %1', "
                        "'call OpenFormTop(\"ptBrowse\",\"%2\",\"WORK.CUSTOMER\")', '0')")
                    .arg(i)
                    .arg(form),
                appl.MainContext);
        }

        // The second client: an installation of its own with the host at 127.0.0.1, logging in
        // as the administrator with his password, then reading through the host.
        const QString clientRoot = clientFolder.filePath("client");
        ASSERT_TRUE(QDir().mkpath(clientRoot + "/RESOURCES"));
        for (const char* picture : {"zentra.ico", "ZENTRA.BMP"})
            ASSERT_TRUE(QFile::copy(run.resources + "/" + picture, clientRoot + "/RESOURCES/" + picture));
        const QString clientRegistry = clientFolder.filePath("client-registry");
        {
            RegistryStore store(clientRegistry);
            RegistryKey key(store, "Software\\zentravel\\DEMO\\", true);
            key.WriteString("INSTALLED", clientRoot);
            key.WriteString("LANGUAGE", "ENGLISH");
            key.WriteString("DovaRuzirServer", "127.0.0.1");
            key.WriteString("DovaRuzirServerPort", appl.MainContext->Application->ServerPort);
            key.WriteString("ACTIVE_DIRECTORY", "NO");
            key.Close();
        }
        const QString script = clientFolder.filePath("who.cd");
        {
            QFile file(script);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("call message(GetUserName())\ncall message(SelectFrom(\"SELECT COUNT(*) FROM OV_ACTMAP\"))\n");
        }
        QProcess client;
        client.setWorkingDirectory(clientFolder.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZENTRA_REGISTRY_ROOT", clientRegistry);
        environment.insert("ZENTRA_PASSWORD", "Documentor-Demo-Pw-4");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        client.setProcessEnvironment(environment);
        const std::shared_ptr<void> stopClient(nullptr, [&client](void*) {
            client.kill();
            client.waitForFinished(10000);
        });

        QWidget* window = openDocumentor(appl);
        ASSERT_NE(window, nullptr);
        auto* bar = window->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        QAction* compile = menuAction(*bar, "Compile!");
        QAction* cancel = menuAction(*bar, "Cancel Compile");
        ASSERT_NE(compile, nullptr);
        ASSERT_NE(cancel, nullptr);
        auto* log = window->findChild<QPlainTextEdit*>();
        ASSERT_NE(log, nullptr);
        // The client starts once the scan has documented its first form.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (log->toPlainText().contains("\nSCAN001.FM\n")) {
                watch.stop();
                client.start(ZENTRA_DEV_EXECUTABLE, {"script-run", "--session", "DEMO", "--user", "admin", script});
            }
        });
        watch.start(20);
        ASSERT_NO_FATAL_FAILURE(test::screen::Click(bar, bar->actionGeometry(compile).center()));
        ASSERT_TRUE(waitUntil([&] { return !watch.isActive() && client.state() == QProcess::NotRunning; }))
            << "the second client did not end: " << log->toPlainText().toStdString();

        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        EXPECT_EQ(client.readAllStandardOutput().toStdString(), "admin\n160\n");
        EXPECT_FALSE(log->toPlainText().contains("scanning endded")) << "the scan was over before the client ended";
        // The scan goes on, form by form.
        ASSERT_TRUE(waitUntil([&] { return log->toPlainText().contains("\nSCAN001.FM\nSCAN002.FM\n"); }))
            << log->toPlainText().toStdString();
        auto* busy = window->findChild<QProgressBar*>();
        ASSERT_NE(busy, nullptr);
        EXPECT_TRUE(busy->isVisible());
        EXPECT_FALSE(compile->isEnabled());
        ASSERT_TRUE(cancel->isEnabled());

        ASSERT_NO_FATAL_FAILURE(test::screen::Click(bar, bar->actionGeometry(cancel).center()));
        ASSERT_TRUE(waitUntil([&] { return compile->isEnabled(); })) << "the scan was not cancelled";
        EXPECT_FALSE(busy->isVisible());
        EXPECT_FALSE(cancel->isEnabled());
        const QString after = log->toPlainText();
        EXPECT_TRUE(after.endsWith("\nzentra installation scanning cancelled\n")) << after.toStdString();
        EXPECT_FALSE(after.contains("Help Compiler")) << after.toStdString();
        EXPECT_EQ(topLevelNamed("HelpBrowser"), nullptr);
        // No form the scan opened stays open.
        for (int i = 0; i < Screen()->FormCount(); ++i) {
            if (auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i))) {
                EXPECT_FALSE(form->ResourceName().startsWith("SCAN")) << form->ResourceName().toStdString();
            }
        }

        // What the scan wrote is whole: every form it named has its finished page, the
        // contents and index are closed, and the start page links only pages that are there.
        const QDir out(run.resources + "/Documentor");
        const QStringList named = after.split('\n').filter(QRegularExpression("^SCAN\\d{3}\\.FM$"));
        ASSERT_GE(named.size(), 2);
        for (const QString& form : named)
            EXPECT_TRUE(readText(out.filePath(form + ".htm")).endsWith("</BODY>\r\n</HTML>\r\n")) << form.toStdString();
        EXPECT_FALSE(out.exists("SCAN160.FM.htm"));
        for (const char* file : {"DEMO.hhc", "DEMO.hhk"})
            EXPECT_TRUE(readText(out.filePath(file)).endsWith("</UL>\r\n</BODY></HTML>\r\n")) << file;
        const QString start = readText(out.filePath("DEMOstart.htm"));
        EXPECT_TRUE(start.endsWith("</BODY>\r\n</HTML>\r\n")) << start.toStdString();
        EXPECT_TRUE(start.contains("<A HREF=\"" + named.last() + ".htm\">")) << start.toStdString();
        for (const QRegularExpressionMatch& link : QRegularExpression("HREF=\"([^\"]+)\"").globalMatch(start))
            EXPECT_TRUE(out.exists(link.captured(1))) << link.captured(1).toStdString();
        window->close();
    });
}

}  // namespace
}  // namespace zentra
