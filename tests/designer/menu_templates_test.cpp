// The menu designer's command templates: the first free report or form name of the
// resources folder, written into the exact call text.

#include "designer/menu_designer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zentra::design;

TEST(MenuTemplates, TheFirstFreeNameOfTheFolderGoesIntoTheCall)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // ASSERT_TRUE leaves just the lambda, so a file that cannot be made marks the test failed
    // without ending it.
    const auto touch = [&](const char* name) {
        QFile f(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // The gap at 3 must be filled rather than 5 taken after the highest number. With form2 alone
    // present, the browser gets form1, so the two kinds of name are counted apart.
    touch("report1.rt");
    touch("report2.rt");
    touch("report4.rt");
    touch("form2.fm");
    struct Case {
        const char* choice;
        const char* command;
    };
    const Case cases[] = {
        {"Open a Report", R"(call OpenFormTop("ptReport","report3.rt"))"},
        {"Open a data Browser", R"(call OpenFormTop("ptBrowse","form1.fm","QRY.DATA"))"},
        {"Open a simple Form", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuTemplateCommand(c.choice, folder.path()), QString::fromLatin1(c.command)) << c.choice;
    EXPECT_EQ(MenuCommandTemplates(), (QStringList{"Open a Report", "Open a data Browser", "Open a simple Form"}));
}

TEST(MenuTemplates, AFolderWithEveryNameTakenGivesAnEmptyName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Numbers 1 to 1000 are all taken, and the expected result is no name at all rather than
    // report1001. The call text around the empty name stays whole.
    for (int n = 1; n <= 1000; ++n) {
        QFile f(QDir(folder.path()).filePath(QStringLiteral("report%1.rt").arg(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(MenuTemplateCommand("Open a Report", folder.path()), R"(call OpenFormTop("ptReport",""))");
}
