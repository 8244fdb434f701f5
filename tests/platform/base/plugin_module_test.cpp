// Modules are found beside the executable (the build puts the fixtures there), opened once,
// and a module that is missing, not ours or of another version stops with a message that
// names it, what it is for and, when missing, where it was looked for.

#include "platform/base/plugin_module.h"

#include "platform/base/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace zentra;

TEST(PluginModule, OpensAModuleBesideTheExecutableOnce)
{
    void* first = LoadModule("test_fixture", "testing", 7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*static_cast<int*>(first), 7);
    EXPECT_EQ(LoadModule("test_fixture", "testing", 7), first);
}

TEST(PluginModule, LooksBesideTheProgramThenWhereItIsInstalled)
{
    const QString beside = QFileInfo(QFileInfo("/proc/self/exe").canonicalFilePath()).absolutePath();
    const QStringList folders = ModuleFolders();
    ASSERT_GE(folders.size(), 2);
    EXPECT_EQ(folders[0], beside);
    EXPECT_EQ(folders[1], QDir::cleanPath(beside + "/../lib/zentra"));
}

TEST(PluginModule, SaysWhyAModuleCannotBeUsed)
{
    struct Case {
        const char* name;
        int version;
        QStringList said;
    } cases[] = {
        {"absent", 1, {"The module for testing (libzentra_absent.so) is not installed", ModuleFolders().join(", ")}},
        {"test_not_a_module", 1, {"libzentra_test_not_a_module.so", "is not a module of this program"}},
        {"test_fixture2", 8, {"libzentra_test_fixture2.so", "belongs to another version of the program"}},
    };
    for (const Case& c : cases) {
        try {
            LoadModule(c.name, "testing", c.version);
            ADD_FAILURE() << c.name << " was opened";
        } catch (const Exception& e) {
            for (const QString& part : c.said)
                EXPECT_TRUE(e.message().contains(part)) << e.what();
        }
    }
}
