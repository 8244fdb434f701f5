// The Documentor in the demo, in process and offscreen on the real widgets: opened from
// the developers' command, its "Compile!" clicked on the menu bar generates the demo's help
// (a form page with the form's picture), compiles it with chmcmd when that is installed,
// and shows the start page in the help browser. Pictures of the window, the browser and a
// form's page picture go to the test output folder.

#include "application/appl.h"
#include "core/context/zthread.h"
#include "tests/support/demo_run.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace zentra {
namespace {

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

        if (!QStandardPaths::findExecutable("chmcmd").isEmpty()) {
            EXPECT_TRUE(out.exists(project + ".chm")) << log.toStdString();
            EXPECT_FALSE(log.contains("Help Compiler Failed")) << log.toStdString();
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
        browser->close();
        window->close();
    });
}

}  // namespace
}  // namespace zentra
