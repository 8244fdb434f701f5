// The projects of a hosting machine side by side in one base folder: a new project's
// folders, kernel files, the platform's forms and flags; the refresh-flag files read by the
// start-up check as a table of states; the kernel copied into every project once; and names
// that are no plain names, or folders that are not the project's, never made or removed.

#include "admin/project_folders.h"
#include "admin/system_forms/system_forms.h"
#include "platform/base/exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Gives each test an empty base folder that holds only the kernel folder with three files: one
// table file, one page and one form that the platform also brings. Projects are created next to
// the kernel folder by the tests themselves.
class ProjectFoldersTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(QDir().mkpath(kernel()));
        write(kernel() + "/OV_SYS21.DAT", "tables");
        write(kernel() + "/START.HTM", "<html/>");
        write(kernel() + "/OV_HISTORY.FM", "the kernel's history form");
    }
    QString kernel() const { return base.filePath(kKernelFolder); }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The default "-" is neither YES nor NO, so a flag that falls back to it fails the comparison
    // instead of passing for a real value.
    QString flag(const QString& project, const QString& ini, const QString& missing = "-")
    {
        return RefreshFlag(base.filePath(project + "/RESOURCES/" + ini), missing);
    }

    QTemporaryDir base;
};

TEST_F(ProjectFoldersTest, ANewProjectHasItsFoldersTheKernelAndTheFlagsOfANewDatabase)
{
    const QString installed = CreateProjectFolders(base.path(), "SHOP");
    EXPECT_EQ(installed, base.filePath("SHOP"));
    for (const char* folder :
         {"RESOURCES/HTML", "RESOURCES/BACKUP", "RESOURCES/MY EDITS", "RESOURCES/TEMP", "RESOURCES/AGENTS"})
        EXPECT_TRUE(QDir(base.filePath("SHOP/" + QString(folder))).exists()) << folder;
    // The kernel lies in one flat folder, but its files are sorted on copying: the table file goes
    // to RESOURCES and the page to RESOURCES/HTML.
    EXPECT_TRUE(QFile::exists(base.filePath("SHOP/RESOURCES/OV_SYS21.DAT")));
    EXPECT_TRUE(QFile::exists(base.filePath("SHOP/RESOURCES/HTML/START.HTM")));
    // The platform's forms are there before the first start; the kernel's own stays.
    for (const QString& form : SystemFormNames())
        EXPECT_TRUE(QFile::exists(base.filePath("SHOP/RESOURCES/" + form))) << form.toStdString();
    // Both the kernel and the platform bring this form, so its content shows which of the two won;
    // looking for the file alone would not tell.
    QFile kept(base.filePath("SHOP/RESOURCES/OV_HISTORY.FM"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the kernel's history form");
    EXPECT_EQ(flag("SHOP", "NEWPROJECT.INI"), "YES");
    EXPECT_EQ(flag("SHOP", "DEVELOPER.INI"), "NO");
    // The flags just checked lead to this result: DEVELOPER.INI at NO makes the system upgrade
    // due, and NEWPROJECT.INI at YES drops the question.
    const UpgradeCheck check = CheckRefreshFlags(base.filePath("SHOP/RESOURCES"), "SHOP");
    EXPECT_EQ(check.due, DueUpgrade::System);
    EXPECT_FALSE(check.ask) << "a new project is upgraded without asking";
    // A second creation under the same name must fail rather than write into the existing project.
    EXPECT_THROW(CreateProjectFolders(base.path(), "SHOP"), Exception);
}

TEST_F(ProjectFoldersTest, TheStartUpCheckReadsTheThreeFlags)
{
    // The rows show the order of the rules. NO for the application gives the local upgrade even
    // when DEVELOPER.INI says NO too; NO in DEVELOPER.INI alone gives the system upgrade; a
    // missing file counts like YES for both. The last row shows that lower case is read the same
    // way.
    const struct {
        const char* developer;  // "" : no file
        const char* application;
        const char* newProject;
        DueUpgrade due;
        bool ask;
    } cases[] = {
        {"", "", "", DueUpgrade::None, false},        {"YES", "YES", "YES", DueUpgrade::None, false},
        {"NO", "", "", DueUpgrade::System, true},     {"NO", "YES", "YES", DueUpgrade::System, false},
        {"", "NO", "", DueUpgrade::Local, true},      {"NO", "NO", "NO", DueUpgrade::Local, true},
        {"no", "", "yes", DueUpgrade::System, false},
    };
    for (const auto& c : cases) {
        // A new folder for every row, so a flag written for one row cannot stand in for a file the
        // next row wants missing.
        QTemporaryDir resources;
        const auto put = [&](const char* file, const char* value) {
            // An empty value writes no file at all, which is a different state from a file with an
            // empty flag.
            if (*value)
                WriteRefreshFlag(resources.filePath(file), value);
        };
        put("DEVELOPER.INI", c.developer);
        put("SHOP.INI", c.application);
        put("NEWPROJECT.INI", c.newProject);
        const UpgradeCheck check = CheckRefreshFlags(resources.path(), "SHOP");
        const std::string label = std::string(c.developer) + "/" + c.application + "/" + c.newProject;
        EXPECT_EQ(check.due, c.due) << label;
        EXPECT_EQ(check.ask, c.ask) << label;
    }
}

TEST_F(ProjectFoldersTest, TheKernelGoesIntoEveryProjectOnceAndARefreshDuesOnlyTheSystemUpgrade)
{
    CreateProjectFolders(base.path(), "SHOP");
    CreateProjectFolders(base.path(), "PLANT");
    // Set to YES first, because a new project already starts with NO; only so does the NO found
    // after the copy show that the refresh wrote it.
    WriteRefreshFlag(base.filePath("SHOP/RESOURCES/DEVELOPER.INI"), "YES");
    write(kernel() + "/NEW.FM", "form");

    EXPECT_EQ(RefreshKernelIntoProjects(base.path(), {"SHOP", "PLANT"}), (QStringList{"SHOP", "PLANT"}));
    EXPECT_TRUE(QFile::exists(base.filePath("PLANT/RESOURCES/NEW.FM")));
    EXPECT_EQ(flag("SHOP", "DEVELOPER.INI"), "NO");
    // After the copy the kernel's own flag reads YES, and the second call returns an empty list
    // although the same projects are named.
    EXPECT_EQ(RefreshFlag(kernel() + "/DEVELOPER.INI", "-"), "YES");
    EXPECT_TRUE(RefreshKernelIntoProjects(base.path(), {"SHOP", "PLANT"}).isEmpty()) << "copied a second time";

    WriteRefreshFlag(base.filePath("SHOP/RESOURCES/DEVELOPER.INI"), "YES");
    // The refresh of a single project still takes effect after the kernel has gone to all
    // projects. It makes the system upgrade due again and leaves the application's flag at YES.
    RefreshKernel(base.path(), "SHOP");
    EXPECT_EQ(flag("SHOP", "DEVELOPER.INI"), "NO");
    EXPECT_EQ(flag("SHOP", "SHOP.INI"), "YES");
}

TEST_F(ProjectFoldersTest, OnlyPlainNamesAreMadeAndOnlyTheProjectsFolderIsRemoved)
{
    // The function returns the reason for a refusal, so an empty text means the name is accepted.
    // The list covers path parts, both separators, blanks and a leading hyphen, besides one
    // reserved name of ordinary letters.
    for (const char* name : {"", "..", ".", "../x", "a/b", "a\\b", "/etc", "with space", "ORVORESOURCES", "-lead"})
        EXPECT_FALSE(ProjectNameRefusal(name).isEmpty()) << name;
    for (const char* name : {"SHOP", "shop_2", "A-1"})
        EXPECT_TRUE(ProjectNameRefusal(name).isEmpty()) << name;

    CreateProjectFolders(base.path(), "SHOP");
    CreateProjectFolders(base.path(), "PLANT");
    // A link named like a project leads outside the base: refused, its target kept.
    QTemporaryDir outside;
    write(outside.filePath("precious.txt"), "keep");
    // The name LINKED is plain and passes the name rules, so the refusal has to come from looking
    // at where the folder really lies.
    ASSERT_TRUE(QFile::link(outside.path(), base.filePath("LINKED")));
    EXPECT_THROW(DeleteProjectFolder(base.path(), "LINKED"), Exception);
    EXPECT_TRUE(QFile::exists(outside.filePath("precious.txt")));
    // Here the name would lead to the parent of the base folder, while MISSING is a proper name
    // without a folder; both must throw and not pass silently.
    EXPECT_THROW(DeleteProjectFolder(base.path(), ".."), Exception);
    EXPECT_THROW(DeleteProjectFolder(base.path(), "MISSING"), Exception);

    DeleteProjectFolder(base.path(), "SHOP");
    EXPECT_FALSE(QDir(base.filePath("SHOP")).exists());
    // The neighbouring project and the kernel share the base folder with SHOP, so their survival
    // shows that the removal stayed inside the one project.
    EXPECT_TRUE(QDir(base.filePath("PLANT")).exists());
    EXPECT_TRUE(QDir(kernel()).exists());
}

}  // namespace
}  // namespace zentra
