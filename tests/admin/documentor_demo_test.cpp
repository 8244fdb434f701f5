// The Documentor in the demo, in process and offscreen on the real widgets: opened from
// the developers' command, its "Compile!" clicked on the menu bar generates the demo's help
// (form pages with the form's picture, tool bars, buttons and fields), compiles it with
// chmcmd when that is installed, and shows the start page in the help browser; F1's
// keyword lands on its page; with a desktop viewer on the path "View Help File" hands it the
// compiled file. The catalogue is cut to the customers' actions first: every form page
// waits 800 ms for its form. Pictures of the window, the browser and a form's page picture
// go to the test output folder.

#include "admin/docs/documentor_window.h"
#include "application/appl.h"
#include "core/context/zthread.h"
#include "storage/tables/table_builtins.h"
#include "tests/support/demo_run.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace zentra {
namespace {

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

TEST(DocumentorInTheDemo, CompileGeneratesTheHelpAndShowsItsStartPage)
{
    test::RunDemo("Documentor-Demo-Pw", [](TDAppl& appl, test::DemoRun& run) {
        // The customer list (which opens the customer form), the customer on pages, the
        // customer card and the customer notes.
        ExecuteSQL("DELETE FROM OV_ACTMAP WHERE OV_ACTMAP NOT IN (1, 78, 79, 80)", appl.MainContext);
        appl.Services.RunScript(QStringLiteral("call OpenDocumentor()"), *appl.MainContext, nullptr);
        QWidget* window = topLevelNamed("DocumentorForm");
        ASSERT_NE(window, nullptr);
        auto* bar = window->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        QAction* compile = nullptr;
        for (QAction* action : bar->actions())
            if (action->text() == u"Compile!")
                compile = action;
        ASSERT_NE(compile, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(compile).center());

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
        QFile page(out.filePath("CUSTOMER_P.FM.htm"));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QByteArray html = page.readAll();
        EXPECT_TRUE(html.contains("<IMG SRC=\"BF_CUSTOMER_P.FM.bmp\" USEMAP=\"#test\" BORDER=0 WIDTH="))
            << html.toStdString();
        const QImage picture(out.filePath("BF_CUSTOMER_P.FM.bmp"));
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

        if (!QStandardPaths::findExecutable("chmcmd").isEmpty()) {
            EXPECT_TRUE(out.exists(project + ".chm")) << log.toStdString();
            EXPECT_FALSE(log.contains("Help Compiler Failed")) << log.toStdString();
        } else
            EXPECT_TRUE(log.contains("No help compiler (chmcmd) is installed")) << log.toStdString();

        auto* browser = qobject_cast<QTextBrowser*>(topLevelNamed("HelpBrowser"));
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->source().toLocalFile().endsWith(project + "start.htm"));
        EXPECT_TRUE(browser->toPlainText().contains("This help file was created automatically by zentra Documentor"));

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

}  // namespace
}  // namespace zentra
